// Start-up of the utility against a bare Qt 6 main window holding a serial port
// (bare_window.cpp), on a virtual X display of its own (Xvfb, no window manager).
//
// Time: from just before the program is spawned to the X server's MapNotify of its first
// top-level window. This program is an X client that listens on the root window for the maps
// of its children, so the end point is the moment the server maps the window, not a poll.
// Memory: the program's peak resident size (VmHWM), read with the program stopped (SIGSTOP)
// at that map; and, for information, again 300 ms later, when the utility also shows its
// start-up question.
// The two programs are run alternately, Rounds times each after one warm-up run each; the
// figures are the minimum (and the median, for the spread). Last line: the two ratios.
// Everything runs on one processor, the one the bench starts on (Xvfb and the programs inherit
// it), so that both programs meet the same core and cache: spread over the processors of a
// shared machine the minimum scattered by +-10 %. Where it may (as root), the bench also raises
// its priority, so that other work on the machine disturbs the figures less.
//   bench-startup ["PROGRAM ARG..." ["REFERENCE ARG..."]]   (other programs, to try variants)
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int Rounds = 41;
constexpr auto SettleTime = std::chrono::milliseconds(300);
constexpr auto MapTimeout = std::chrono::seconds(20);

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "bench-startup: %s\n", what.c_str());
    std::exit(1);
}

struct Program
{
    std::string name;
    std::vector<std::string> argv; // program and arguments
    std::vector<double> ms;
    std::vector<double> cpuMs;     // processor time of all its threads until the map
    std::vector<double> peakMb;    // at the first map
    std::vector<double> settledMb; // SettleTime later
};

// "path arg..." split at blanks.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : line + ' ') {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

// Xvfb on a free display number, which it reports on a pipe.
pid_t startXvfb(std::string &display)
{
    int fds[2];
    if (::pipe(fds) != 0)
        die("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(fds[1]);
    const char *argv[] = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                          "1024x768x24", "-nolisten",  "tcp",      nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ) != 0)
        die("cannot start Xvfb (Debian package xvfb)");
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char buffer[32] = {};
    ssize_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer + got, sizeof buffer - 1 - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || std::memchr(buffer, '\n', got + n)) {
            got += std::max<ssize_t>(n, 0);
            break;
        }
        got += n;
    }
    ::close(fds[0]);
    const int number = std::atoi(buffer);
    if (got <= 0)
        die("Xvfb did not report its display");
    display = ":";
    display += std::to_string(number); // not ":" + ...: GCC 12 warns at -O3 (-Wrestrict)
    return pid;
}

// The caller's environment without anything that names a display, platform, session or port,
// then the bench's own: its display, the xcb platform, COM numbers that lead nowhere.
std::vector<std::string> childEnvironment(const std::string &display, const std::string &home)
{
    static const char *dropped[] = {
        "DISPLAY=",         "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "HOME=",
        "SESSION_MANAGER=", "QK4710_COM",       "XDG_CONFIG_HOME=", "QK4710_BENCH"};
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(dropped), std::end(dropped),
                         [&](const char *p) { return entry.rfind(p, 0) == 0; }))
            env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    for (int n = 1; n <= 4; ++n)
        env.push_back("QK4710_COM" + std::to_string(n) + "=/nonexistent/ttyQK" + std::to_string(n));
    return env;
}

// Peak resident size of a process in MB, from /proc.
double peakMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Processor time of all threads of a process in ms, from /proc (schedstat: ns on a CPU).
double cpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR *dir = ::opendir(tasks.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
            double onCpu = 0;
            if (stat >> onCpu)
                ns += onCpu;
        }
        ::closedir(dir);
    }
    return ns / 1e6;
}

class Watcher
{
public:
    explicit Watcher(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            die("cannot connect to " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~Watcher() { xcb_disconnect(m_connection); }

    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits for the first top-level window mapped; returns when the server reported it.
    bool waitForMap(Clock::time_point deadline)
    {
        const int fd = xcb_get_file_descriptor(m_connection);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool mapped =
                    (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    reinterpret_cast<xcb_map_notify_event_t *>(event)->event == m_root &&
                    !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect;
                std::free(event);
                if (mapped)
                    return true;
            }
            if (xcb_connection_has_error(m_connection))
                die("lost the X connection");
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, int(left.count()));
        }
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

void runOnce(Program &program, Watcher &watcher, const std::vector<std::string> &env, bool record)
{
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char *> argv;
    for (const std::string &a : program.argv)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    watcher.drain();
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        die("cannot start " + program.argv.front());
    const bool mapped = watcher.waitForMap(start + MapTimeout);
    const Clock::time_point end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!mapped) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        die(program.name + " mapped no window");
    }
    ::kill(pid, SIGSTOP);
    const double atMap = peakMb(pid);
    const double cpu = cpuMs(pid);
    ::kill(pid, SIGCONT);
    std::this_thread::sleep_for(SettleTime);
    const double settled = peakMb(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (std::getenv("QK4710_BENCH_VERBOSE"))
        std::fprintf(stderr, "%s %.1f\n", program.name.c_str(),
                     std::chrono::duration<double, std::milli>(end - start).count());
    if (record) {
        program.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        program.cpuMs.push_back(cpu);
        program.peakMb.push_back(atMap);
        program.settledMb.push_back(settled);
    }
}

double minimum(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    char home[] = "/tmp/qk4710-bench-startup.XXXXXX";
    if (!::mkdtemp(home))
        die("cannot make a temporary folder");
    const std::string runtime = std::string(home) + "/runtime";
    ::mkdir(runtime.c_str(), 0700);

    const bool raised = ::setpriority(PRIO_PROCESS, 0, -15) == 0;
    const int cpu = ::sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    const bool pinned = cpu >= 0 && ::sched_setaffinity(0, sizeof one, &one) == 0;
    std::string display;
    const pid_t xvfb = startXvfb(display);
    std::vector<std::string> env = childEnvironment(display, home);
    {
        Watcher watcher(display);
        // Other programs may be named for trying variants by hand: "path arg..." each.
        Program utility{"utility", words(argc > 1 ? argv[1] : QK4710_UTILITY), {}, {}, {}, {}};
        Program bare{"bare window", words(argc > 2 ? argv[2] : QK4710_BARE_WINDOW), {}, {}, {}, {}};
        runOnce(utility, watcher, env, false); // warm-up: libraries and fonts in the cache
        runOnce(bare, watcher, env, false);
        for (int round = 0; round < Rounds; ++round) {
            // Alternated, and each round starts with the other one, so that drift hits both.
            Program &first = round % 2 ? bare : utility;
            Program &second = round % 2 ? utility : bare;
            runOnce(first, watcher, env, true);
            runOnce(second, watcher, env, true);
        }
        for (const Program *p : {&utility, &bare})
            std::printf("%-12s first window mapped: min %.1f ms, median %.1f ms (processor time "
                        "until then: min %.1f ms); peak memory at the map: min %.1f MB, %d ms "
                        "later: min %.1f MB (%d runs)\n",
                        p->name.c_str(), minimum(p->ms), median(p->ms), minimum(p->cpuMs),
                        minimum(p->peakMb), int(SettleTime.count()), minimum(p->settledMb), Rounds);
        if (!raised || !pinned)
            std::printf("(ran %s: the figures may scatter more)\n",
                        !pinned ? "on every processor" : "at normal priority");
        std::printf("(median time ratio %.2fx; processor time ratio %.2fx; memory ratio %d ms "
                    "later %.2fx)\n",
                    median(utility.ms) / median(bare.ms),
                    minimum(utility.cpuMs) / minimum(bare.cpuMs), int(SettleTime.count()),
                    minimum(utility.settledMb) / minimum(bare.settledMb));
        std::printf("startup ratio utility / bare window: time %.2fx, memory %.2fx\n",
                    minimum(utility.ms) / minimum(bare.ms),
                    minimum(utility.peakMb) / minimum(bare.peakMb));
    }
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    std::error_code ignored; // a leftover folder in /tmp is no reason to fail the run
    std::filesystem::remove_all(home, ignored);
    return 0;
}
