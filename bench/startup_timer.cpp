// Measures how long Windows programs take from process start until their window is shown and
// idle. Running inside Wine, the timer's own start-up is not part of any measurement.
//
//   startup_timer RUNS NAME=PROGRAM...
//
// The programs run in turn, one round after another (so that a slow moment of the machine falls
// on all of them alike), each round starting with the next program, after two untimed warm-up
// rounds. Prints one line per program, the seconds of every round after the median:
//   NAME MEDIAN MIN MAX ROUND1 ROUND2 ...
// and then one line per program with the median of its peak working set when idle, in MB:
//   peak NAME MEGABYTES
// A program that exits early or shows no window within 30 s is an error (exit code 1).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct Program {
    std::wstring name;
    std::wstring path;
    std::vector<double> seconds;
    std::vector<double> peakMegabytes;
};

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

// A visible top-level window of the process with a real size (not a hidden or zero-sized helper).
HWND ShownWindowOf(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            RECT r;
            if (owner != s.processId || !IsWindowVisible(window) || !GetWindowRect(window, &r) ||
                r.right <= r.left || r.bottom <= r.top)
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());  // names and paths here are ASCII
}

// Starts the program, waits for its window and idleness, then closes it. Returns the seconds
// from just before process creation until the program was shown and idle.
double TimeOneStart(Program& program) {
    std::wstring commandLine = L"\"" + program.path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const double start = Now();
    if (!CreateProcessW(program.path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot start " + Narrow(program.path) + " (error " +
                                 std::to_string(GetLastError()) + ")");
    Handle process(info.hProcess);
    Handle thread(info.hThread);

    // The program's first idle moment before its window is looked for: the look asks the server
    // about every window on the desktop, and made each millisecond while the program started, it
    // took the server from the start being timed (the more so for a program that asks the server
    // more). The idle moment, once come, stays: the time is still the later of it and the show.
    WaitForInputIdle(process.get(), 30000);
    HWND window = nullptr;
    while (!(window = ShownWindowOf(info.dwProcessId))) {
        if (WaitForSingleObject(process.get(), 1) == WAIT_OBJECT_0)
            throw std::runtime_error(Narrow(program.name) + " exited before showing a window");
        if (Now() - start > 30)
            throw std::runtime_error(Narrow(program.name) + " showed no window in 30 s");
    }
    if (WaitForInputIdle(process.get(), 30000) != 0)
        throw std::runtime_error(Narrow(program.name) + " did not become idle");
    const double elapsed = Now() - start;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process.get(), &memory, sizeof memory))
        program.peakMegabytes.push_back(memory.PeakWorkingSetSize / (1024.0 * 1024.0));

    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
    }
    Sleep(50);  // let Wine finish with the closed window before the next start
    return elapsed;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? _wtoi(argv[1]) : 0;
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        std::wstring argument = argv[i];
        const size_t equals = argument.find(L'=');
        if (equals == std::wstring::npos || equals == 0) {
            programs.clear();
            break;
        }
        programs.push_back({argument.substr(0, equals), argument.substr(equals + 1), {}, {}});
    }
    if (runs < 1 || programs.empty()) {
        std::fprintf(stderr, "usage: startup_timer RUNS NAME=PROGRAM...\n");
        return 2;
    }

    try {
        for (int round = -2; round < runs; ++round) {  // rounds before 0 warm up
            for (size_t i = 0; i < programs.size(); ++i) {
                Program& program = programs[(i + round + 2) % programs.size()];
                const double seconds = TimeOneStart(program);
                if (round >= 0) program.seconds.push_back(seconds);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_timer: %s\n", e.what());
        return 1;
    }

    for (const auto& program : programs) {
        const auto [low, high] = std::minmax_element(program.seconds.begin(), program.seconds.end());
        std::printf("%s %.4f %.4f %.4f", Narrow(program.name).c_str(), Median(program.seconds), *low, *high);
        for (const double seconds : program.seconds) std::printf(" %.4f", seconds);
        std::printf("\n");
    }
    for (const auto& program : programs) {
        if (!program.peakMegabytes.empty())
            std::printf("peak %s %.1f\n", Narrow(program.name).c_str(), Median(program.peakMegabytes));
    }
    return 0;
}
