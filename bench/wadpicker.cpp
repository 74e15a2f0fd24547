// SPDX-License-Identifier: GPL-2.0-or-later
// wadpicker as a whole process in a directory of 10,000 entries of which 999 are
// WAD files: the time from start to the first page prompt and out (the number 1
// typed there), and through all 67 pages (Enter at each, 999 at the end marker),
// each against `ls -U` of the same directory as the floor. Keys come on standard
// input, the screen goes to /dev/null. Measured, never asserted.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

constexpr int Entries = 10000;
constexpr int WadFiles = 999;

std::string BenchDirectory;

// Makes the directory once: 999 WAD files and 9,001 other files (runsel.bat among
// them, so the picker's own output adds no entry), then enters it.
bool PrepareDirectory() {
    if (!BenchDirectory.empty()) return true;
    char pattern[] = "/tmp/bench-wadpicker-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    BenchDirectory = pattern;
    if (chdir(pattern) != 0) return false;
    for (int i = 0; i < Entries; ++i) {
        std::string name;
        if (i == 0)
            name = "runsel.bat";
        else if (i <= WadFiles)
            name = "LEVEL" + std::to_string(i) + ".WAD";
        else
            name = "demo" + std::to_string(i) + ".lmp";
        int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0) return false;
        close(fd);
    }
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(BenchDirectory, ignored);
    });
    return true;
}

bool WriteKeys(const char* path, const std::string& keys) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(keys.data(), 1, keys.size(), f) == keys.size();
    return std::fclose(f) == 0 && ok;
}

// Runs program with standard input from inputPath and output to /dev/null; gives
// the wall time in seconds and the exit status (-1 when it did not start or exit).
double RunTimed(const char* program, const char* arg, const char* inputPath, int& status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[3] = {const_cast<char*>(program), const_cast<char*>(arg), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    status = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0) {
        int raw = 0;
        if (waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) status = WEXITSTATUS(raw);
    }
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(end - start).count();
}

// Alternates a wadpicker run and an `ls -U` run each iteration; the iteration time
// is the wadpicker run, the counters give both means and their ratio.
void RunAgainstFloor(benchmark::State& state, const std::string& keys) {
    if (!PrepareDirectory()) {
        state.SkipWithError("cannot make the bench directory");
        return;
    }
    const std::string keyFile = BenchDirectory + "/../" + std::filesystem::path(BenchDirectory).filename().string() + ".keys";
    if (!WriteKeys(keyFile.c_str(), keys)) {
        state.SkipWithError("cannot write the key file");
        return;
    }
    const std::string picker = std::string(HANGAR_BINARY_DIR) + "/bin/wadpicker";
    double pickerTotal = 0, floorTotal = 0;
    long runs = 0;
    for (auto _ : state) {
        int status = 0;
        double picker_seconds = RunTimed(picker.c_str(), nullptr, keyFile.c_str(), status);
        if (status != 0) {
            static char message[80];
            std::snprintf(message, sizeof message, "wadpicker ended with status %d, not 0", status);
            state.SkipWithError(message);
            break;
        }
        int lsStatus = 0;
        double floor_seconds = RunTimed("/bin/ls", "-U", "/dev/null", lsStatus);
        if (lsStatus != 0) {
            state.SkipWithError("ls -U failed");
            break;
        }
        state.SetIterationTime(picker_seconds);
        pickerTotal += picker_seconds;
        floorTotal += floor_seconds;
        ++runs;
    }
    std::remove(keyFile.c_str());
    if (runs == 0) return;
    state.counters["wadpicker_ms"] = 1000.0 * pickerTotal / runs;
    state.counters["ls_U_ms"] = 1000.0 * floorTotal / runs;
    state.counters["ratio"] = pickerTotal / floorTotal;
}

void BM_WadpickerFirstPagePrompt(benchmark::State& state) { RunAgainstFloor(state, "1\r"); }

void BM_WadpickerAllPages(benchmark::State& state) {
    std::string keys(WadFiles / 15, '\r');  // Enter at the 66 page prompts
    keys += "999";                          // the last file, at the end marker
    RunAgainstFloor(state, keys);
}

BENCHMARK(BM_WadpickerFirstPagePrompt)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WadpickerAllPages)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
