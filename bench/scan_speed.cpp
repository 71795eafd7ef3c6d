// The speed of the scan alone: for each file, the input is loaded and pushed
// as a run would push it, then only scanner_restart and scan_input are
// timed (the rules, the reads from the include stack with their conversion,
// the substitutions, the directives, the output collected in memory); the
// file's reading and the final write are not. Beside it, a memchr loop
// counting the line feeds of the same bytes, already in memory.
//
// Usage: scan_speed RUNS FILE...  prints, a line per file:
//   FILE BYTES SCAN_MB_S MEMCHR_MB_S   (the medians of RUNS runs; MB = 10^6 bytes)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/run.h"
#include "scanner/scanner.h"
#include "source/diagnostics.h"
#include "source/include_stack.h"
#include "source/output_text.h"

namespace {

using seconds = std::chrono::duration<double>;

double median(std::vector<double> xs)
{
    std::sort(xs.begin(), xs.end());
    std::size_t n = xs.size();
    return n % 2 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
}

// One scan of path, or a negative time when the run reported an error.
double time_scan(const char *path)
{
    if (push_include_file(path) != push_result::pushed) {
        std::fprintf(stderr, "scan_speed: cannot load %s\n", path);
        std::exit(1);
    }
    start_output(nullptr, unread_input_size() * 3 / 2 + 4096);
    auto start = std::chrono::steady_clock::now();
    scanner_restart();
    scan_input();
    double t = seconds(std::chrono::steady_clock::now() - start).count();
    bool failed = error_flag;
    reset_run_state();
    return failed ? -1 : t;
}

double time_memchr(const std::string &bytes, std::size_t &lines)
{
    auto start = std::chrono::steady_clock::now();
    const char *p = bytes.data(), *end = p + bytes.size();
    std::size_t n = 0;
    while ((p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
        ++n;
        ++p;
    }
    double t = seconds(std::chrono::steady_clock::now() - start).count();
    lines = n;
    return t;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: scan_speed RUNS FILE...\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    for (int f = 2; f < argc; ++f) {
        std::ifstream in(argv[f], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> scan, search;
        std::size_t lines = 0;
        time_scan(argv[f]);  // warm-up: the buffers are made and the file is in the page cache
        for (int r = 0; r < runs; ++r) {
            double t = time_scan(argv[f]);
            if (t < 0) {
                std::fprintf(stderr, "scan_speed: %s: the run reported an error\n", argv[f]);
                return 1;
            }
            scan.push_back(t);
            search.push_back(time_memchr(bytes, lines));
        }
        if (lines == 0 && bytes.find('\n') != std::string::npos)
            return 1;  // keeps the count, and so the memchr loop, alive
        double mb = static_cast<double>(bytes.size()) / 1e6;
        std::printf("%s %zu %.1f %.1f\n", argv[f], bytes.size(), mb / median(scan), mb / median(search));
    }
    return 0;
}
