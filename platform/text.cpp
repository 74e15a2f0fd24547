// The decimal writer of the text toolkit.
#include "text.h"

namespace platform {

DecimalText Decimal(long long value) {
    // Digits from the right, on the negative side so that the smallest number has
    // no positive counterpart to overflow into.
    char digits[20];
    int count = 0;
    long long rest = value < 0 ? value : -value;
    do {
        digits[count++] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    DecimalText text{};
    if (value < 0) text.Chars[text.Length++] = '-';
    while (count > 0) text.Chars[text.Length++] = digits[--count];
    return text;
}

}  // namespace platform
