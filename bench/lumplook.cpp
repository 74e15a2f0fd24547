// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK as a whole process, without a window, on the largest ExMy level of
// freedoom1.wad and on all levels of freedoom1.wad and freedoom2.wad (the latter
// named by LUMPLOOK_WAD), against the floor: the same ten dump files and three pictures
// removed and copied again into the same place, as LUMPLOOK replaces them. Each
// iteration spawns the built program (stdin /dev/null, so the end of input answers
// the key wait; no DISPLAY) in a scratch directory. Skipped when freedoom is not
// installed. And the overview's line drawing in-process, on 524,288 linedefs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dumps.h"
#include "graphics.h"
#include "drawing.h"
#include "overview.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const FreedoomWad = "/usr/share/games/doom/freedoom1.wad";
const char* const Freedoom2Wad = "/usr/share/games/doom/freedoom2.wad";

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

// A level, its WAD (nullptr: DOOM1.WAD, else the name LUMPLOOK_WAD gives) and the
// bytes of its ten lumps.
struct BenchLevel {
    std::string Name;
    const char* Wad;
    std::uint64_t Bytes;
};

// The levels of a WAD in directory order: ExMy, or MAPxx where mapNames.
std::vector<BenchLevel> Levels(const char* path, const char* variable, bool mapNames) {
    std::ifstream in(path, std::ios::binary);
    const std::string wad((std::istreambuf_iterator<char>(in)), {});
    std::vector<BenchLevel> levels;
    if (wad.size() < 12) return levels;
    const std::size_t count = Le32(wad, 4), directory = Le32(wad, 8);
    for (std::size_t e = 0; e + 10 < count && directory + 16 * (e + 11) <= wad.size(); ++e) {
        std::string name = wad.substr(directory + 16 * e + 8, 8);
        name = name.substr(0, name.find('\0'));
        const bool level = mapNames ? name.size() == 5 && name.compare(0, 3, "MAP") == 0
                                    : name.size() == 4 && name[0] == 'E' && name[2] == 'M';
        if (!level) continue;
        std::uint64_t bytes = 0;
        for (std::size_t l = 1; l <= 10; ++l) bytes += Le32(wad, directory + 16 * (e + l) + 4);
        levels.push_back({name, variable, bytes});
    }
    return levels;
}

// The environment of the spawned programs: this one's without a display and without
// LUMPLOOK_WAD, then variable (LUMPLOOK_WAD=...) where given.
std::vector<char*> NoDisplayEnvironment(const char* variable) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*e, "LUMPLOOK_WAD=", 13) != 0)
            env.push_back(*e);
    if (variable != nullptr) env.push_back(const_cast<char*>(variable));
    env.push_back(nullptr);
    return env;
}

// Runs argv in the current directory with stdin, stdout and stderr on /dev/null, with
// LUMPLOOK_WAD=wad in the environment where wad is given; returns the seconds it
// took, or a negative value when it failed.
double RunProcess(const std::vector<std::string>& args, const char* wad = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    static std::vector<char*> plain = NoDisplayEnvironment(nullptr);
    static const std::string second = std::string("LUMPLOOK_WAD=") + Freedoom2Wad;
    static std::vector<char*> named = NoDisplayEnvironment(second.c_str());
    std::vector<char*>& env = wad == nullptr ? plain : named;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The files a run writes into dump/: the ten dump files and the three pictures.
std::vector<std::string> RunFiles() {
    std::vector<std::string> names;
    for (const leveldump::DumpFileRow& file : leveldump::DumpFiles) names.push_back(file.FileName);
    names.push_back("overview.png");
    names.push_back("overview.svg");
    names.push_back("map.png");
    return names;
}

// The scratch directory: DOOM1.WAD linked to freedoom1.wad; each level's dump copied
// to floor/<level>/ once, the source of the floor's copies.
struct BenchSetup {
    bool Ready = false;
    std::string Error;
    BenchLevel Largest;               // freedoom1's level whose ten lumps hold the most bytes
    std::vector<BenchLevel> Levels;  // every level, freedoom1's then freedoom2's, in directory order
    fs::path Scratch;
    std::string Program;
};

BenchSetup& Setup() {
    static BenchSetup setup;
    static bool done = false;
    if (done) return setup;
    done = true;
    if (!fs::exists(FreedoomWad)) {
        setup.Error = "freedoom is not installed (no /usr/share/games/doom/freedoom1.wad)";
        return setup;
    }
    std::uint64_t largestBytes = 0;
    for (const BenchLevel& level : Levels(FreedoomWad, nullptr, false)) {
        setup.Levels.push_back(level);
        if (level.Bytes > largestBytes) {
            largestBytes = level.Bytes;
            setup.Largest = level;
        }
    }
    if (fs::exists(Freedoom2Wad))
        for (const BenchLevel& level : Levels(Freedoom2Wad, Freedoom2Wad, true)) setup.Levels.push_back(level);
    char pattern[] = "/tmp/hangar-bench-lumplook-XXXXXX";
    if (setup.Levels.empty() || mkdtemp(pattern) == nullptr) {
        setup.Error = "no level or no scratch directory";
        return setup;
    }
    setup.Scratch = pattern;
    fs::current_path(setup.Scratch);
    fs::create_symlink(FreedoomWad, "DOOM1.WAD");
    setup.Program = std::string(HANGAR_BINARY_DIR) + "/bin/LUMPLOOK";
    for (const BenchLevel& level : setup.Levels) {
        if (RunProcess({setup.Program, level.Name}, level.Wad) < 0) {
            setup.Error = "LUMPLOOK failed on " + level.Name;
            return setup;
        }
        fs::create_directories(fs::path("floor") / level.Name);
        for (const std::string& name : RunFiles())
            fs::copy_file(fs::path("dump") / name, fs::path("floor") / level.Name / name);
    }
    setup.Ready = true;
    std::atexit([] { fs::current_path("/tmp"); fs::remove_all(Setup().Scratch); });
    return setup;
}

// The floor for one level: the files of its run (RunFiles) removed from dump/, then cp of the
// same files from floor/<level>/ into dump/, timed together. The same work as
// LUMPLOOK's on the disk: new files in place of the old ones (a cp over existing files
// would truncate them and wait on their write-back instead).
double RunFloor(const std::string& level) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> copy = {"/bin/cp"};
    static const std::vector<std::string> names = RunFiles();
    for (const std::string& name : names) {
        const std::string target = "dump/" + name;
        unlink(target.c_str());
        copy.push_back("floor/" + level + "/" + name);
    }
    copy.push_back("dump/");
    const double cp = RunProcess(copy);
    if (cp < 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// LUMPLOOK on the levels, then the floor for the same levels, in one iteration, so
// that the two are measured side by side under the same load. The manual time is
// LUMPLOOK's; the counters give both and the ratio of their sums.
void PairedRuns(benchmark::State& state, const std::vector<BenchLevel>& levels, const std::string& label) {
    BenchSetup& setup = Setup();
    if (!setup.Ready) {
        state.SkipWithError(setup.Error.c_str());
        return;
    }
    std::vector<double> lumplookRuns, floorRuns;
    for (auto _ : state) {
        double lumplook = 0, floor = 0;
        for (const BenchLevel& level : levels) {
            const double l = RunProcess({setup.Program, level.Name}, level.Wad);
            const double f = RunFloor(level.Name);
            if (l < 0 || f < 0) {
                state.SkipWithError("a run failed");
                return;
            }
            lumplook += l;
            floor += f;
        }
        state.SetIterationTime(lumplook);
        lumplookRuns.push_back(lumplook);
        floorRuns.push_back(floor);
    }
    // Medians of the paired iterations: a stall of the disk in one iteration moves
    // neither figure much.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    };
    std::vector<double> ratios;
    for (std::size_t i = 0; i < lumplookRuns.size(); ++i) ratios.push_back(lumplookRuns[i] / floorRuns[i]);
    state.counters["lumplook_ms"] = 1000 * median(lumplookRuns);
    state.counters["floor_ms"] = 1000 * median(floorRuns);
    state.counters["ratio"] = median(ratios);
    state.SetLabel(label);
}

void BM_LumplookLargestLevel(benchmark::State& state) {
    PairedRuns(state, {Setup().Largest}, Setup().Largest.Name);
}
BENCHMARK(BM_LumplookLargestLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LumplookAllLevels(benchmark::State& state) {
    PairedRuns(state, Setup().Levels, std::to_string(Setup().Levels.size()) + " levels");
}
BENCHMARK(BM_LumplookAllLevels)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

// Start-up alone: the usage run (no argument), which SDL2 must not slow down.
void BM_LumplookStartup(benchmark::State& state) {
    BenchSetup& setup = Setup();
    if (!setup.Ready) {
        state.SkipWithError(setup.Error.c_str());
        return;
    }
    for (auto _ : state) {
        const double t = RunProcess({setup.Program});
        if (t < 0) {
            state.SkipWithError("LUMPLOOK failed");
            return;
        }
        state.SetIterationTime(t);
    }
}
BENCHMARK(BM_LumplookStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The overview's lines in-process: 524,288 linedefs between two vertexes at opposite
// corners of the 16-bit map, each drawn across the picture (some 500 pixels).
void BM_DrawLinedefs524288(benchmark::State& state) {
    constexpr std::uint32_t LineCount = 524288;
    static std::vector<std::uint8_t> vertexes = {0x00, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F};  // -32768, 32767
    static std::vector<std::uint8_t> linedefs(std::size_t{LineCount} * leveldump::RecordSizes[1], 0);
    for (std::uint32_t i = 0; i < LineCount; ++i) {
        std::uint8_t* r = linedefs.data() + std::size_t{i} * leveldump::RecordSizes[1];
        r[2] = 1;                                  // B: vertex 1
        r[4] = static_cast<std::uint8_t>(i % 16);  // FLAGS: the colour
    }
    leveldump::LevelTables level{};
    level.Tables[static_cast<int>(leveldump::LevelLump::Vertexes)] = {vertexes.data(), 2};
    level.Tables[static_cast<int>(leveldump::LevelLump::Linedefs)] = {linedefs.data(), LineCount};
    leveldump::LevelDrawing drawing{};
    if (!leveldump::FillDrawingFromDoomTables(drawing, level)) {
        state.SkipWithError("no memory for the drawing");
        return;
    }
    leveldump::MapView view = leveldump::StartMapView();
    leveldump::FitView(view, drawing);
    for (auto _ : state) {
        platform::EnterGraphicsScreen();
        leveldump::DrawLinedefs(view, drawing);
    }
    leveldump::ReleaseDrawing(drawing);
}
BENCHMARK(BM_DrawLinedefs524288)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
