// SPDX-License-Identifier: GPL-2.0-or-later
// fuzz_replay: runs inputs of the LUMPLOOK fuzz target once each, without libFuzzer,
// so that any build (g++, with or without sanitizers) can run the seed corpus and
// inputs the fuzzer reported.
//
//   fuzz_replay FILE|DIR ...     every file given, and every file in each directory
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_replay: cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::fprintf(stderr, "fuzz_replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Paths are made absolute first: the target moves into its scratch directory.
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code failed;
        const fs::path given = fs::absolute(argv[i], failed);
        if (fs::is_directory(given, failed)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(given, failed))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(given);
        }
        if (failed) {
            std::fprintf(stderr, "fuzz_replay: %s: %s\n", argv[i], failed.message().c_str());
            return 1;
        }
    }
    if (files.empty()) {
        std::fputs("usage: fuzz_replay FILE|DIR ...\n", stderr);
        return 2;
    }
    int unread = 0;
    for (const fs::path& file : files)
        if (!RunFile(file)) ++unread;
    std::fprintf(stderr, "fuzz_replay: %zu inputs run\n", files.size() - unread);
    return unread == 0 ? 0 : 1;
}
