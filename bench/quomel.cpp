// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL's memory and terminal traffic, measured, never asserted.
//
// - A scripted run in-process (first start with the store's creation, the game and
//   modem menus, a save over slot 5, a load of slot 5, the farewell) under a heap
//   counter that replaces malloc and operator new in this program. Every allocation
//   made during the run is put down to the innermost caller in this program's own
//   code: setupmgr/ (QUOMEL's own code, expected 0), platform/, or elsewhere.
// - The real QUOMEL binary fed the same keys from a pipe: its peak resident memory
//   (wait4), and, where valgrind is installed, its whole-process allocation count.
// - Presenter bytes for one highlight move in the main menu, and for a redraw of the
//   main menu after an action that changed nothing (an aborted load; and a redraw
//   over an identical menu).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "console.h"
#include "keyboard.h"
#include "menus.h"
#include "slotscreens.h"
#include "store.h"
#include "widgets.h"

extern char** environ;

// ---- The heap counter -----------------------------------------------------------

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

using namespace setupmgr;

constexpr int MaxFrames = 24;
constexpr int MaxRecorded = 4096;

struct AllocationRecord {
    void* Frames[MaxFrames];
    int FrameCount;
};

// The counter's state: plain globals, no allocation of its own while counting.
struct HeapCounter {
    unsigned long Allocations;  // every malloc, calloc, realloc, memalign and operator new
    bool Recording;             // put down the call stacks of allocations
    int Recorded;
    AllocationRecord Records[MaxRecorded];
};
HeapCounter Heap;
thread_local bool InsideCounter = false;

void Count() {
    ++Heap.Allocations;
    if (!Heap.Recording || InsideCounter || Heap.Recorded >= MaxRecorded) return;
    InsideCounter = true;
    AllocationRecord& record = Heap.Records[Heap.Recorded++];
    record.FrameCount = backtrace(record.Frames, MaxFrames);
    InsideCounter = false;
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) noexcept {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
    Count();
    return __libc_realloc(block, size);
}
void free(void* block) noexcept { __libc_free(block); }
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    Count();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
}

// operator new goes through malloc above and is counted there.
void* operator new(std::size_t size) {
    void* block = malloc(size ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, std::size_t) noexcept { free(block); }
void operator delete[](void* block, std::size_t) noexcept { free(block); }

namespace {

// ---- The scripted run -------------------------------------------------------------

std::string Down() { return std::string("\0P", 2); }

// First start (the creation's pause), the game menu with two moves, the modem menu
// with one, a save over slot 5, a load of slot 5, Q.
std::string ScriptedRunKeys() {
    std::string keys = "x";
    keys += "1" + Down() + Down() + "q";
    keys += "2" + Down() + "q";
    keys += "s" + Down() + Down() + Down() + Down() + "\r";
    keys += "l" + Down() + Down() + Down() + Down() + "\r";
    keys += "q";
    return keys;
}

std::string ScratchDirectory;

bool EnterScratchDirectory() {
    if (!ScratchDirectory.empty()) return chdir(ScratchDirectory.c_str()) == 0;
    char pattern[] = "/tmp/bench-quomel-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    ScratchDirectory = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(ScratchDirectory, ignored);
    });
    return chdir(pattern) == 0;
}

// The keys are made before the count starts: only the run itself is counted.
int RunScripted(const std::string& keys) {
    std::remove("QUOMEL.CFG");
    platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    platform::ScriptKeys(keys);
    return platform::RunCatchingExit(RunQuomel);
}

// Where an allocation comes from: the innermost frame in this program's own code,
// named by the source file of its outermost (not inlined) function.
struct Attribution {
    long Setupmgr = 0;
    long Platform = 0;
    long Elsewhere = 0;
    std::string SetupmgrExample;
};

bool IsCounterFunction(const std::string& function) {
    return function == "malloc" || function == "calloc" || function == "realloc" || function == "memalign" ||
           function == "posix_memalign" || function == "aligned_alloc" || function.rfind("operator new", 0) == 0;
}

Attribution Attribute() {
    Attribution result;
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&Attribute), &self) == 0) {
        result.Elsewhere = Heap.Recorded;
        return result;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(self.dli_fbase);
    // The program's own frames of each record, as offsets into the executable.
    std::vector<std::vector<std::uintptr_t>> ownFrames(Heap.Recorded);
    std::map<std::uintptr_t, std::string> fileOf;
    for (int i = 0; i < Heap.Recorded; ++i) {
        const AllocationRecord& record = Heap.Records[i];
        for (int f = 1; f < record.FrameCount; ++f) {  // frame 0 is Count itself
            Dl_info info{};
            if (dladdr(record.Frames[f], &info) == 0 || info.dli_fbase != self.dli_fbase) continue;
            const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(record.Frames[f]) - base - 1;
            ownFrames[i].push_back(offset);
            fileOf[offset];
        }
    }
    // One addr2line for all addresses: "-a" heads each group, "-i" lists the inline
    // chain from the innermost to the outermost function.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return result;
    exe[n] = '\0';
    std::string command = std::string("addr2line -a -i -f -C -e '") + exe + "'";
    for (const auto& entry : fileOf) {
        char hex[32];
        std::snprintf(hex, sizeof hex, " 0x%lx", static_cast<unsigned long>(entry.first));
        command += hex;
    }
    std::map<std::uintptr_t, std::string> functionOf;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[4096];
        std::uintptr_t current = 0;
        bool wantFile = false;
        std::string function;
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (text.rfind("0x", 0) == 0) {
                current = std::strtoul(text.c_str(), nullptr, 16);
                wantFile = false;
                continue;
            }
            if (wantFile) {  // the last pair read is the outermost function
                fileOf[current] = text;
                functionOf[current] = function;
            } else {
                function = text;
            }
            wantFile = !wantFile;
        }
        pclose(pipe);
    }
    for (int i = 0; i < Heap.Recorded; ++i) {
        std::string file;
        for (std::uintptr_t offset : ownFrames[i]) {
            if (IsCounterFunction(functionOf[offset])) continue;  // malloc, operator new above
            const std::string& where = fileOf[offset];
            if (where.find("/setupmgr/") != std::string::npos || where.find("/platform/") != std::string::npos) {
                file = where;
                break;
            }
            if (where.find("/bench/") != std::string::npos) break;  // the bench's own setting up
        }
        if (file.find("/setupmgr/") != std::string::npos) {
            ++result.Setupmgr;
            if (result.SetupmgrExample.empty()) result.SetupmgrExample = file;
        } else if (file.find("/platform/") != std::string::npos) {
            ++result.Platform;
        } else {
            ++result.Elsewhere;
        }
    }
    return result;
}

void BM_QuomelScriptedRunHeap(benchmark::State& state) {
    if (!EnterScratchDirectory()) {
        state.SkipWithError("cannot make the scratch directory");
        return;
    }
    void* warm[4];
    backtrace(warm, 4);  // the first backtrace loads its unwinder: not during the count

    const std::string keys = ScriptedRunKeys();
    unsigned long allocations = 0;
    long runs = 0;
    for (auto _ : state) {
        Heap.Recording = runs == 0;
        Heap.Recorded = 0;
        const unsigned long before = Heap.Allocations;
        const int status = RunScripted(keys);
        allocations += Heap.Allocations - before;
        Heap.Recording = false;
        if (status != platform::NoExitStatus) {
            state.SkipWithError("the scripted run did not end at the farewell");
            return;
        }
        if (runs == 0) {
            state.PauseTiming();
            const Attribution who = Attribute();
            state.counters["setupmgr_allocs"] = static_cast<double>(who.Setupmgr);
            state.counters["platform_allocs"] = static_cast<double>(who.Platform);
            state.counters["other_allocs"] = static_cast<double>(who.Elsewhere);
            if (!who.SetupmgrExample.empty()) state.SetLabel("setupmgr allocates at " + who.SetupmgrExample);
            state.ResumeTiming();
        }
        ++runs;
    }
    state.counters["allocs_per_run"] = static_cast<double>(allocations) / static_cast<double>(runs);
}
BENCHMARK(BM_QuomelScriptedRunHeap)->Unit(benchmark::kMillisecond);

// ---- The real program fed keys from a pipe ---------------------------------------

// Runs argv with the keys on a pipe as standard input, output to /dev/null, stderr
// to errPath (or /dev/null). Gives the exit status and the peak resident set in KiB.
int RunWithPipedKeys(char* const argv[], const std::string& keys, const char* errPath, long& maxRssKiB) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath ? errPath : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (started != 0) {
        close(fds[1]);
        return -1;
    }
    const ssize_t written = write(fds[1], keys.data(), keys.size());
    close(fds[1]);  // then the end of the input: QUOMEL has ended before it at Q
    int raw = 0;
    rusage usage{};
    if (wait4(pid, &raw, 0, &usage) != pid) return -1;
    maxRssKiB = usage.ru_maxrss;
    if (written != static_cast<ssize_t>(keys.size())) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

void BM_QuomelRealRunPipedKeys(benchmark::State& state) {
    if (!EnterScratchDirectory()) {
        state.SkipWithError("cannot make the scratch directory");
        return;
    }
    std::string program = std::string(HANGAR_BINARY_DIR) + "/bin/QUOMEL";
    char* argv[] = {program.data(), nullptr};
    long peak = 0;
    for (auto _ : state) {
        std::remove("QUOMEL.CFG");
        long rss = 0;
        const int status = RunWithPipedKeys(argv, ScriptedRunKeys(), nullptr, rss);
        if (status != 0) {
            state.SkipWithError("QUOMEL did not end with status 0");
            return;
        }
        if (rss > peak) peak = rss;
    }
    state.counters["peak_rss_kib"] = static_cast<double>(peak);

    // The whole process's allocations, counted by valgrind where it is installed.
    if (access("/usr/bin/valgrind", X_OK) == 0) {
        std::remove("QUOMEL.CFG");
        std::string valgrind = "/usr/bin/valgrind";
        std::string quiet = "--tool=memcheck";
        char* vargv[] = {valgrind.data(), quiet.data(), program.data(), nullptr};
        long rss = 0;
        const std::string log = ScratchDirectory + "/valgrind.log";
        if (RunWithPipedKeys(vargv, ScriptedRunKeys(), log.c_str(), rss) == 0) {
            std::string text;
            if (FILE* f = std::fopen(log.c_str(), "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, f)) text += line;
                std::fclose(f);
            }
            const std::size_t at = text.find("total heap usage: ");
            if (at != std::string::npos) {
                std::string digits;
                for (std::size_t i = at + 18; i < text.size() && text[i] != ' '; ++i)
                    if (text[i] != ',') digits += text[i];
                state.counters["process_allocs"] = std::atof(digits.c_str());
            }
        }
    }
}
BENCHMARK(BM_QuomelRealRunPipedKeys)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Presenter bytes ----------------------------------------------------------------

constexpr std::string_view MainChoices = "    12 DLS R Q";

// The main menu drawn as MainMenu draws it, then its picker until one key.
int DrawAndPickMainMenu(int position, const std::string& keys) {
    platform::ClearScreen();
    ShowTitle(MainTitle);
    platform::WriteText("Current Configuration Name: ");
    platform::WriteText(Setup.ActiveSetup.Description.View());
    platform::WriteLineEnd();
    platform::WriteLineEnd();
    ShowMainItems();
    platform::WriteText("Choose: ");
    platform::ScriptKeys(keys);
    return PickChoice(MainChoices, 1, 1, position, true).Position;
}

void BM_QuomelPresenterBytes(benchmark::State& state) {
    if (!EnterScratchDirectory()) {
        state.SkipWithError("cannot make the scratch directory");
        return;
    }
    std::remove("QUOMEL.CFG");
    platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    platform::ScriptKeys("x");
    LoadSetup(Setup.ActiveSetup, 1);  // creates the store

    double moveBytes = 0, afterListBytes = 0, identicalBytes = 0;
    long rounds = 0;
    DrawAndPickMainMenu(0, "\r");  // the first paint
    for (auto _ : state) {
        DrawAndPickMainMenu(0, "\r");  // the highlight back on 1 (not counted)

        // The redraw over an identical menu: nothing changed, only differences go out.
        unsigned long before = platform::PresenterBytesSent();
        DrawAndPickMainMenu(0, "\r");
        const unsigned long identical = platform::PresenterBytesSent() - before;
        identicalBytes += static_cast<double>(identical);

        // The same redraw with one highlight move (Down, then Enter): the present
        // before the Enter sends the move.
        before = platform::PresenterBytesSent();
        DrawAndPickMainMenu(0, Down() + "\r");
        moveBytes += static_cast<double>(platform::PresenterBytesSent() - before - identical);

        // An aborted load: the slot list, Q, and the menu drawn again.
        ListSetups();
        platform::WriteLineEnd();
        platform::WriteText("Pick configuration to Load (Q to abort): ");
        platform::ScriptKeys("q");
        PickRow(3, SlotCount, "Q");
        before = platform::PresenterBytesSent();
        DrawAndPickMainMenu(6, "\r");
        afterListBytes += static_cast<double>(platform::PresenterBytesSent() - before);
        ++rounds;
    }
    state.counters["bytes_per_move"] = moveBytes / static_cast<double>(rounds);
    state.counters["redraw_identical_bytes"] = identicalBytes / static_cast<double>(rounds);
    state.counters["redraw_after_aborted_load_bytes"] = afterListBytes / static_cast<double>(rounds);
}
BENCHMARK(BM_QuomelPresenterBytes);

}  // namespace

BENCHMARK_MAIN();
