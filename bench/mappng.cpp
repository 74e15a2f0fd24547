// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK's dump/map.png, measured in whole-process runs (no window, stdin
// /dev/null) in a scratch directory:
//   - freedoom1's E1M1 with map.png against the same level without it (a WAD of E1M1's
//     lumps alone, which holds no PLAYPAL or COLORMAP, so that no map.png is painted),
//     paired run by run; and each run's peak memory, whose difference is what map.png
//     costs, against the picture's own bytes;
//   - freedoom2's largest level (its ten lumps hold the most bytes);
//   - a UDMF level of 200,344 linedefs (wadbuild's grid of 316 x 316 square sectors,
//     the level page's benchmark's too), with freedoom2.wad as the IWAD.
// Skipped when freedoom is not installed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tools/wadbuild.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const Freedoom1 = "/usr/share/games/doom/freedoom1.wad";
const char* const Freedoom2 = "/usr/share/games/doom/freedoom2.wad";

struct Run {
    double Seconds = -1;  // negative: the run failed
    long PeakKiB = 0;     // the process's peak resident memory
};

// Runs LUMPLOOK on level with the variables given (NAME=value) in an environment
// without a display and without LUMPLOOK's own variables.
Run RunLumplook(const std::string& level, const std::vector<std::string>& variables) {
    static const std::string program = std::string(HANGAR_BINARY_DIR) + "/bin/LUMPLOOK";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*e, "LUMPLOOK_", 9) != 0)
            env.push_back(*e);
    for (const std::string& v : variables) env.push_back(const_cast<char*>(v.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(level.c_str()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakKiB = usage.ru_maxrss;
    return run;
}

// The pixels of dump/map.png (its header's width times height); 0 when there is none.
double PictureBytes() {
    std::ifstream in("dump/map.png", std::ios::binary);
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
    const auto be32 = [&](int at) {
        return static_cast<double>(static_cast<std::uint32_t>(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]);
    };
    return be32(16) * be32(20);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

wadbuild::Bytes BytesOf(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return wadbuild::Bytes(text.begin(), text.end());
}

// Writes e1m1.wad (freedoom1's E1M1 alone, no PLAYPAL or COLORMAP), grid.wad (the
// grid level as MAP01) and largest2.txt (the name of freedoom2's level whose ten lumps
// hold the most bytes).
bool MakeWads() {
    wadbuild::Level e1m1;
    if (!wadbuild::ReadLevel(BytesOf(Freedoom1), "E1M1", e1m1)) return false;
    wadbuild::Wad bare;
    bare.Identification = "IWAD";
    wadbuild::AddLevel(bare, "E1M1", e1m1);
    wadbuild::Wad grid;
    wadbuild::AddTextmapLevel(grid, "MAP01", wadbuild::GridTextmap(316));
    if (!wadbuild::WriteFile("e1m1.wad", wadbuild::Build(bare)) || !wadbuild::WriteFile("grid.wad", wadbuild::Build(grid)))
        return false;
    const wadbuild::Bytes wad = BytesOf(Freedoom2);
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::size_t>(wad[at] | wad[at + 1] << 8 | wad[at + 2] << 16 | static_cast<std::uint32_t>(wad[at + 3]) << 24);
    };
    const std::size_t count = le32(4), directory = le32(8);
    std::size_t most = 0;
    std::string largest;
    for (std::size_t e = 0; e + 10 < count; ++e) {
        const std::string name(reinterpret_cast<const char*>(&wad[directory + 16 * e + 8]), 5);
        if (name.compare(0, 3, "MAP") != 0) continue;
        std::size_t bytes = 0;
        for (std::size_t l = 1; l <= 10; ++l) bytes += le32(directory + 16 * (e + l) + 4);
        if (bytes > most) {
            most = bytes;
            largest = name;
        }
    }
    std::ofstream("largest2.txt") << largest << "\n";
    return !largest.empty();
}

struct Setup {
    bool Ready = false;
    std::string Error;
    fs::path Scratch;
    std::string Largest2;  // freedoom2's level whose ten lumps hold the most bytes
};

Setup& Scratch() {
    static Setup setup;
    static bool done = false;
    if (done) return setup;
    done = true;
    if (!fs::exists(Freedoom1) || !fs::exists(Freedoom2)) {
        setup.Error = "freedoom is not installed";
        return setup;
    }
    char pattern[] = "/tmp/hangar-bench-mappng-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        setup.Error = "no scratch directory";
        return setup;
    }
    setup.Scratch = pattern;
    fs::current_path(setup.Scratch);
    // The WADs are made in a child process: the peak memory a run reports is its
    // parent's at the spawn (the spawn shares the parent's memory until the exec), so
    // this process stays small and the large texts never count.
    const pid_t maker = fork();
    if (maker == 0) _exit(MakeWads() ? 0 : 1);
    int status = 0;
    if (maker < 0 || waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        setup.Error = "the WADs cannot be made";
        return setup;
    }
    std::ifstream largest("largest2.txt");
    std::getline(largest, setup.Largest2);
    setup.Ready = true;
    std::atexit([] { fs::current_path("/tmp"); fs::remove_all(Scratch().Scratch); });
    return setup;
}

// freedoom1's E1M1 with map.png and without, in turn.
void BM_MapPngE1M1WithAndWithout(benchmark::State& state) {
    if (!Scratch().Ready) {
        state.SkipWithError(Scratch().Error.c_str());
        return;
    }
    std::vector<double> with, without, ratios, extra;
    double picture = 0;
    long peakWith = 0, peakWithout = 0;
    for (auto _ : state) {
        const Run a = RunLumplook("E1M1", {std::string("LUMPLOOK_WAD=") + Freedoom1});
        picture = PictureBytes();
        const Run b = RunLumplook("E1M1", {"LUMPLOOK_WAD=e1m1.wad"});
        if (a.Seconds < 0 || b.Seconds < 0 || picture == 0 || fs::exists("dump/map.png")) {
            state.SkipWithError("a run failed, or the run without map.png wrote one");
            return;
        }
        state.SetIterationTime(a.Seconds);
        with.push_back(a.Seconds);
        without.push_back(b.Seconds);
        ratios.push_back(a.Seconds / b.Seconds);
        peakWith = a.PeakKiB;
        peakWithout = b.PeakKiB;
        extra.push_back(static_cast<double>(a.PeakKiB - b.PeakKiB) * 1024 / picture);
    }
    state.counters["with_ms"] = 1000 * Median(with);
    state.counters["without_ms"] = 1000 * Median(without);
    state.counters["ratio"] = Median(ratios);
    state.counters["picture_kib"] = picture / 1024;
    state.counters["peak_with_kib"] = static_cast<double>(peakWith);
    state.counters["peak_without_kib"] = static_cast<double>(peakWithout);
    state.counters["extra_per_picture"] = Median(extra);
}
BENCHMARK(BM_MapPngE1M1WithAndWithout)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void Single(benchmark::State& state, const std::string& level, const std::vector<std::string>& variables) {
    if (!Scratch().Ready) {
        state.SkipWithError(Scratch().Error.c_str());
        return;
    }
    std::vector<double> times;
    long peak = 0;
    double picture = 0;
    for (auto _ : state) {
        const Run run = RunLumplook(level, variables);
        picture = PictureBytes();
        if (run.Seconds < 0 || picture == 0) {
            state.SkipWithError("the run failed or wrote no map.png");
            return;
        }
        state.SetIterationTime(run.Seconds);
        times.push_back(run.Seconds);
        peak = run.PeakKiB;
    }
    state.counters["lumplook_ms"] = 1000 * Median(times);
    state.counters["picture_kib"] = picture / 1024;
    state.counters["peak_kib"] = static_cast<double>(peak);
    state.SetLabel(level);
}

void BM_MapPngFreedoom2Largest(benchmark::State& state) {
    Single(state, Scratch().Largest2, {std::string("LUMPLOOK_WAD=") + Freedoom2});
}
BENCHMARK(BM_MapPngFreedoom2Largest)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_MapPngUdmf200000Linedefs(benchmark::State& state) {
    Single(state, "MAP01", {"LUMPLOOK_WAD=grid.wad", std::string("LUMPLOOK_IWAD=") + Freedoom2});
}
BENCHMARK(BM_MapPngUdmf200000Linedefs)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
