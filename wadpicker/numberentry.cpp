// Number entry of the WAD picker. The digits typed are echoed and cannot be taken
// back; the conversions accept exactly the decimal notation and nothing around it.
#include "numberentry.h"

#include <cerrno>
#include <cstdlib>

#include "console.h"
#include "keyboard.h"

namespace wadpicker {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when the whole text is a decimal number: an optional sign, digits with an
// optional point (at least one digit in all), and an optional exponent of E or e,
// an optional sign and at least one digit. strtod alone would also take leading
// white space, "inf", "nan" and hexadecimal forms, none of which are numbers here.
bool IsDecimalNumber(const char* s, std::size_t length) {
    std::size_t i = 0;
    if (i < length && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0;
    while (i < length && IsDigit(s[i])) { ++i; ++digits; }
    if (i < length && s[i] == '.') {
        ++i;
        while (i < length && IsDigit(s[i])) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < length && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < length && (s[i] == '+' || s[i] == '-')) ++i;
        int exponentDigits = 0;
        while (i < length && IsDigit(s[i])) { ++i; ++exponentDigits; }
        if (exponentDigits == 0) return false;
    }
    return i == length;
}

}  // namespace

std::int16_t ReadNumber(std::uint8_t column, std::uint8_t row, std::int16_t largestDigitCount) {
    platform::GotoXY(column, row);
    LineText digits;
    digits.Clear();
    int count = 0;
    for (;;) {
        std::uint8_t key = platform::ReadKey();
        if (key >= '0' && key <= '9') {
            platform::WriteChar(static_cast<char>(key));
            ++count;
            digits.AppendChar(static_cast<char>(key));
        }
        // The last allowed digit ends the entry as Enter would.
        if (count == largestDigitCount) key = platform::KeyEnter;
        if (key == platform::KeyEnter) break;
    }
    return TextToInt(digits);
}

std::int16_t TextToInt(const LineText& text) {
    LineText s = StripBlanks(text);
    for (char c : s.View())
        if (c == '.' || c == ',') return 0;
    double r = TextToReal(s);
    if (!RealInRange(-32768.0, 32767.0, r)) return 0;
    return static_cast<std::int16_t>(r);  // truncates toward zero
}

double TextToReal(const LineText& text) {
    LineText s = StripBlanks(text);
    if (s.Empty()) return 0.0;
    char number[LineText::Capacity + 1];
    std::size_t length = s.Size();
    for (std::size_t i = 0; i < length; ++i) number[i] = s[i] == ',' ? '.' : s[i];
    number[length] = '\0';
    if (!IsDecimalNumber(number, length)) return 0.0;
    // The programs never change the locale, so strtod reads "." as the point.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(number, &end);
    if (errno == ERANGE || end != number + length) return 0.0;
    return value;
}

LineText StripBlanks(const LineText& text) {
    LineText result;
    result.Clear();
    for (char c : text.View())
        if (c != ' ') result.AppendChar(c);
    return result;
}

bool RealInRange(double low, double high, double value) { return low <= value && value <= high; }

}  // namespace wadpicker
