// Start-up of the desktop program: the time from exec to the first command
// reply the page receives, and the memory of the program and its web
// processes once the page has loaded: first their proportional share (PSS:
// each shared page divided among the processes that map it, so the sum is
// what the program really costs), then their summed resident size (which
// counts a shared page once per process). Runs the test build (which can
// report its first reply) several times, each with fresh data folders, and
// prints the medians. Needs a display: run it under `xvfb-run -a`.
//
//   xvfb-run -a ./build-release/bench_desktop_start [PROGRAM] [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double first_reply_ms;
    double first_reply_cpu_ms;
    double proportional_mb;
    double resident_mb;
};

// Every process whose ancestry reaches root (root included).
std::vector<pid_t> process_tree(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parent_of;  // (pid, ppid)
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name may hold spaces; the fields after it do not.
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid;
        rest >> state >> ppid;
        parent_of.emplace_back(static_cast<pid_t>(std::stol(name)), ppid);
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, ppid] : parent_of)
            if (ppid == tree[i]) tree.push_back(pid);
    return tree;
}

// The processor time (user and system) the process has used, in ms.
double cpu_ms(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0.0;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) rest >> field;
    unsigned long long user = 0, system = 0;
    rest >> user >> system;
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "Name:   N kB" line's value in MB from a /proc file of the process.
double proc_field_mb(pid_t pid, const char* file, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::stod(line.substr(name.size())) / 1024.0;
    return 0.0;
}

std::optional<Sample> run_once(const std::string& program, const fs::path& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch / "data");
    fs::create_directories(scratch / "cache");
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    auto started = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
        execl(program.c_str(), program.c_str(), "--report-first-reply",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // The program prints "first-reply" once the page has its first answer.
    std::string seen;
    char buffer[256];
    std::optional<double> first_reply_ms;
    double first_reply_cpu = 0.0;
    while (!first_reply_ms) {
        // A program that never answers ends the run instead of hanging it.
        pollfd ready{out[0], POLLIN, 0};
        if (poll(&ready, 1, 30000) <= 0) break;
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find("first-reply") != std::string::npos) {
            first_reply_ms =
                std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            // Processor time is what a busy machine does not inflate.
            for (pid_t pid : process_tree(child)) first_reply_cpu += cpu_ms(pid);
        }
    }
    std::optional<Sample> sample;
    if (first_reply_ms) {
        // Let the page settle before reading memory.
        sleep(2);
        double proportional = 0.0;
        double resident = 0.0;
        for (pid_t pid : process_tree(child)) {
            proportional += proc_field_mb(pid, "smaps_rollup", "Pss:");
            resident += proc_field_mb(pid, "status", "VmRSS:");
        }
        sample = Sample{*first_reply_ms, first_reply_cpu, proportional, resident};
    }
    kill(-child, SIGTERM);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    close(out[0]);
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "no display: run under xvfb-run -a\n");
        return 2;
    }
    fs::path self = fs::canonical("/proc/self/exe");
    std::string program =
        argc > 1 ? argv[1] : (self.parent_path() / "ombrevale-desktop-test").string();
    int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    fs::path scratch = fs::temp_directory_path() / ("ombrevale-bench-" + std::to_string(getpid()));

    std::vector<double> replies, cpu, proportional, resident;
    for (int i = 0; i < runs; ++i) {
        auto sample = run_once(program, scratch);
        if (!sample) {
            std::fprintf(stderr, "run %d: no first reply from %s\n", i + 1, program.c_str());
            fs::remove_all(scratch);
            return 1;
        }
        std::printf(
            "run %d: first reply %.0f ms (processor %.0f ms), proportional memory "
            "%.0f MB, summed resident %.0f MB\n",
            i + 1, sample->first_reply_ms, sample->first_reply_cpu_ms, sample->proportional_mb,
            sample->resident_mb);
        replies.push_back(sample->first_reply_ms);
        cpu.push_back(sample->first_reply_cpu_ms);
        proportional.push_back(sample->proportional_mb);
        resident.push_back(sample->resident_mb);
    }
    fs::remove_all(scratch);
    const double reply = median(replies);
    const double pss = median(proportional);
    std::printf(
        "median of %d runs: first reply %.0f ms (target < 400; processor time of "
        "the program and its web processes until then %.0f ms), "
        "proportional memory %.0f MB (target < 200), summed resident %.0f MB\n",
        runs, reply, median(cpu), pss, median(resident));
    return 0;
}
