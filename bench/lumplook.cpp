// LUMPLOOK as a whole process, without a window, on the largest ExMy level of
// freedoom1.wad, against the floor: cp of the same ten dump files. Each iteration
// spawns the built program (stdin /dev/null, so the end of input answers the key
// wait; no DISPLAY) in a scratch directory. Skipped when freedoom is not installed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const FreedoomWad = "/usr/share/games/doom/freedoom1.wad";
const char* const DumpNames[] = {"things.lev", "linedefs.lev", "sidedefs.lev", "vertexes.lev", "segs.lev",
                                 "ssector.lev", "nodes.lev", "sectors.lev", "reject.lev", "blockm.lev"};

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

// The ExMy level whose ten lumps hold the most bytes.
std::string LargestLevel() {
    std::ifstream in(FreedoomWad, std::ios::binary);
    const std::string wad((std::istreambuf_iterator<char>(in)), {});
    if (wad.size() < 12) return "";
    const std::size_t count = Le32(wad, 4), directory = Le32(wad, 8);
    std::string best;
    std::uint64_t bestBytes = 0;
    for (std::size_t e = 0; e + 10 < count && directory + 16 * (e + 11) <= wad.size(); ++e) {
        std::string name = wad.substr(directory + 16 * e + 8, 8);
        name = name.substr(0, name.find('\0'));
        if (name.size() != 4 || name[0] != 'E' || name[2] != 'M') continue;
        std::uint64_t bytes = 0;
        for (std::size_t l = 1; l <= 10; ++l) bytes += Le32(wad, directory + 16 * (e + l) + 4);
        if (bytes > bestBytes) {
            bestBytes = bytes;
            best = name;
        }
    }
    return best;
}

// The environment of the spawned programs: this one's without a display.
std::vector<char*> NoDisplayEnvironment() {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

// Runs argv in the current directory with stdin, stdout and stderr on /dev/null;
// returns the seconds it took, or a negative value when it failed.
double RunProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    static std::vector<char*> env = NoDisplayEnvironment();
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

// The scratch directory: DOOM1.WAD linked to freedoom1.wad, one run's dump copied
// to floor/ as the source of the cp runs.
struct BenchSetup {
    bool Ready = false;
    std::string Error;
    std::string Level;
    fs::path Scratch;
    std::vector<std::string> Lumplook, Copy;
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
    setup.Level = LargestLevel();
    char pattern[] = "/tmp/hangar-bench-lumplook-XXXXXX";
    if (setup.Level.empty() || mkdtemp(pattern) == nullptr) {
        setup.Error = "no level or no scratch directory";
        return setup;
    }
    setup.Scratch = pattern;
    fs::current_path(setup.Scratch);
    fs::create_symlink(FreedoomWad, "DOOM1.WAD");
    setup.Lumplook = {std::string(HANGAR_BINARY_DIR) + "/bin/LUMPLOOK", setup.Level};
    if (RunProcess(setup.Lumplook) < 0) {
        setup.Error = "LUMPLOOK failed on " + setup.Level;
        return setup;
    }
    fs::create_directory("floor");
    fs::create_directory("copy");
    setup.Copy = {"/bin/cp"};
    for (const char* name : DumpNames) {
        fs::copy_file(fs::path("dump") / name, fs::path("floor") / name);
        setup.Copy.push_back(std::string("floor/") + name);
    }
    setup.Copy.push_back("copy/");
    setup.Ready = true;
    std::atexit([] { fs::current_path("/tmp"); fs::remove_all(Setup().Scratch); });
    return setup;
}

// LUMPLOOK per iteration (the manual time); cp of its ten files in the same
// iteration for the ratio.
void BM_LumplookLargestLevel(benchmark::State& state) {
    BenchSetup& setup = Setup();
    if (!setup.Ready) {
        state.SkipWithError(setup.Error.c_str());
        return;
    }
    double lumplook = 0, copy = 0;
    for (auto _ : state) {
        const double l = RunProcess(setup.Lumplook);
        const double c = RunProcess(setup.Copy);
        if (l < 0 || c < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(l);
        lumplook += l;
        copy += c;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["lumplook_ms"] = 1000 * lumplook / n;
    state.counters["cp_floor_ms"] = 1000 * copy / n;
    state.counters["ratio"] = lumplook / copy;
    state.SetLabel(setup.Level);
}
BENCHMARK(BM_LumplookLargestLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor alone: cp of the ten dump files.
void BM_CpFloor(benchmark::State& state) {
    BenchSetup& setup = Setup();
    if (!setup.Ready) {
        state.SkipWithError(setup.Error.c_str());
        return;
    }
    for (auto _ : state) {
        const double c = RunProcess(setup.Copy);
        if (c < 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.SetIterationTime(c);
    }
}
BENCHMARK(BM_CpFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Start-up alone: the usage run (no argument), which SDL2 must not slow down.
void BM_LumplookStartup(benchmark::State& state) {
    BenchSetup& setup = Setup();
    if (!setup.Ready) {
        state.SkipWithError(setup.Error.c_str());
        return;
    }
    const std::vector<std::string> usage = {setup.Lumplook[0]};
    for (auto _ : state) {
        const double t = RunProcess(usage);
        if (t < 0) {
            state.SkipWithError("LUMPLOOK failed");
            return;
        }
        state.SetIterationTime(t);
    }
}
BENCHMARK(BM_LumplookStartup)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
