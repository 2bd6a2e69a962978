/*
 * Gives the benchmarks their scratch path, memory readings, file hashes, piece lists and a
 * time-limited reference run. The reference search runs in a forked child, which sends one
 * fixed-size result back through a pipe while the parent waits, stops it if need be and reaps it.
 * Its output and the files on disk go through the same hash, so the two can be compared directly.
 */
#include "bench_support.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "search/blind_enumerator.h"

namespace rebarcut::bench {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t fnv_offset = 14695981039346656037ULL;
constexpr std::uint64_t fnv_prime = 1099511628211ULL;

// Takes the running hash, so a file hashed block by block gives the same value as its bytes hashed
// in one call.
std::uint64_t fnv(std::uint64_t hash, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        // The unsigned cast keeps bytes above 127 from being sign-extended into the upper bits of
        // the hash.
        hash = (hash ^ static_cast<unsigned char>(data[i])) * fnv_prime;
    }
    return hash;
}

// Reads exactly size bytes or fails.
bool read_all(int fd, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        // Zero means the writer closed the pipe early, which is how a child that died or failed
        // shows up here.
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

fs::path scratch_base() {
    const char* base = std::getenv("REBARCUT_BENCH_DIR");
    // An empty variable counts as unset. Only the path is returned; nothing is created here.
    return base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
}

void reset_peak_memory() {
    // "5" resets the peak resident set size (Linux 4.0 on); elsewhere the peak simply keeps
    // growing.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double peak_memory_mb() {
    // VmHWM is the peak that clear_refs resets; getrusage's ru_maxrss keeps the process's
    // all-time peak, which a case before this one may have set.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;  // in kB
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

std::uint64_t file_hash(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    std::uint64_t hash = fnv_offset;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and ends the loop, yet gcount still holds its
        // bytes, so they are hashed before the stream is tested again.
        hash = fnv(hash, buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    return hash;
}

std::optional<BlindRun> run_blind(const BarCase& bars, double limit_seconds) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipe_fds[0]);
        const auto start = std::chrono::steady_clock::now();
        const testing::BlindResult result = testing::blind_search(bars.stocks, bars.pieces);
        BlindRun run;
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.examined = result.examined;
        run.valid = result.valid;
        run.bytes = result.solution_file.size();
        run.hash = fnv(fnv_offset, result.solution_file.data(), result.solution_file.size());
        // A failed search writes nothing; the exit closes the pipe and the parent reads end of
        // file.
        const bool ok = !result.failed && ::write(pipe_fds[1], &run, sizeof run) == sizeof run;
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    pollfd ready{pipe_fds[0], POLLIN, 0};
    // The limit covers the child's whole life, while run.seconds times the search alone.
    const int timeout_ms = static_cast<int>(limit_seconds * 1000.0);
    std::optional<BlindRun> outcome;
    BlindRun run;
    if (::poll(&ready, 1, timeout_ms) == 1 &&
        read_all(pipe_fds[0], reinterpret_cast<char*>(&run), sizeof run)) {
        outcome = run;
    } else {
        ::kill(child, SIGKILL);
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A result that arrived still counts only if the child then exited normally with 0.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcome.reset();
    return outcome;
}

std::vector<double> from(double first, int count, double step) {
    std::vector<double> list;
    // Multiplying instead of adding up keeps rounding errors from growing: 1000, 3, 500 gives
    // 1000, 1500, 2000.
    for (int i = 0; i < count; ++i) list.push_back(first + i * step);
    return list;
}

std::vector<double> with_first(double first, std::vector<double> pieces) {
    pieces.insert(pieces.begin(), first);
    return pieces;
}

std::vector<double> with_last(std::vector<double> pieces, double last) {
    pieces.push_back(last);
    return pieces;
}

}  // namespace rebarcut::bench
