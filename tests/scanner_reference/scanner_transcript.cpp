// Scans every short string of byte classes, in every start condition, and
// prints a digest of what each scan did: its output (markers included),
// line counter and error flag. Built twice, with the scanner written as code
// and with the flex reference; the two transcripts must be the same.
//
// Each string is scanned from one frame and from a frame per byte, each
// frame a file (its removal writes a marker), so that every read shows
// where it falls: a match decided without reading comes out before the
// marker, one decided by the next byte after it. The transcript has one line
// per start condition and first two classes (with the digest of the
// strings under it); --show LINE prints that line's scans in full.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>
#include <fcntl.h>

#include "driver/run.h"
#include "driver/test_switches.h"
#include "scanner/scanner.h"
#include "source/diagnostics.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "symbols/cond_stack.h"

namespace {

// One byte of each class the rules tell apart (as a file holds it).
const std::vector<std::string> classes = {"\n", " ", "\t", "\"", "'", "#", "$", "*", "/", "\\",
                                          "_", "0", "E", "F", "I", "L", "N", "x", "\xB1", ";"};
// Text that puts the scanner in each start condition (and at a verbatim
// line's start or not).
const std::vector<std::string> openers = {"", "\"", "'", "/*", "//", "\"\"\"\n", "\"\"\"\nx", "#x "};
// Longer strings the short ones do not reach, scanned also in two frames split at every place.
const std::vector<std::string> longer = {"__FILE__", "__LINE__", "__FILE__x", "__LINE_", "x__LINE__", "_$__FILE__",
                                         "\"\"\"  \t\n", "\"\"\" \t x", "\"\"\"\"\n", "\\\\\"'", "#x/ /*\\\n",
                                         "*/\"\"\"\n\"\"\"", "N\xA4\xA2N", "\r\n\r\r\n"};
// Leads back to ordinary text from every start condition and shows on the
// way which it met.
const std::string probe = "\"\"\"N\"N'N*/N\n\"\"\"x\nN __LINE__\n";

std::unique_ptr<include_frame> file_frame(const std::string &bytes, int number)
{
    file_text file;
    file.bytes.reset(static_cast<char *>(std::malloc(bytes.size() + 1)));
    std::memcpy(file.bytes.get(), bytes.data(), bytes.size());
    file.bytes[bytes.size()] = '\0';
    file.size = bytes.size();
    return std::make_unique<include_frame>(std::make_unique<source_buffer>(std::move(file)),
                                           "f" + std::to_string(number), current_line, true);
}

// Scans opener, then the pieces, each a file of its own, then the probe.
std::string scan(const std::string &opener, const std::vector<std::string> &pieces)
{
    include_stack_reset();
    output_text.clear();
    cond_clear();
    emit_enabled = true;
    diagnostics_reset();
    include_stack.push_back(file_frame(probe, 0));
    for (std::size_t i = pieces.size(); i-- > 0;)
        include_stack.push_back(file_frame(pieces[i], static_cast<int>(i + 1)));
    if (!opener.empty())
        include_stack.push_back(file_frame(opener, 99));
    scanner_restart();
    scan_input();
    return std::string(output_text.view()) + "|" + std::to_string(current_line) + (error_flag ? "!" : "");
}

std::uint64_t digest(std::uint64_t h, const std::string &s)
{
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211u;
    return (h ^ 0xFF) * 1099511628211u;
}

// Every way the string is scanned: whole, a byte a frame, and for the
// longer ones split in two at every place.
std::vector<std::vector<std::string>> framings(const std::string &s, bool splits)
{
    std::vector<std::vector<std::string>> ways{{s}, {}};
    for (char c : s)
        ways[1].push_back(std::string(1, c));
    if (splits)
        for (std::size_t at = 1; at < s.size(); ++at)
            ways.push_back({s.substr(0, at), s.substr(at)});
    return ways;
}

}  // namespace

int main(int argc, char **argv)
{
    long show = argc == 3 && std::strcmp(argv[1], "--show") == 0 ? std::atol(argv[2]) : -1;
    // Error lines of directives go nowhere: what sets the error flag shows in the digest.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    option_define("N=R");
    long line = 0;
    auto record = [&](const std::string &label, const std::vector<std::string> &strings, bool splits) {
        std::uint64_t h = 14695981039346656037u;
        for (const std::string &s : strings)
            for (const auto &pieces : framings(s, splits)) {
                std::string out = scan(label, pieces);
                h = digest(h, out);
                if (line == show) {
                    std::string joined;
                    for (const std::string &p : pieces)
                        joined += "[" + p + "]";
                    std::printf("%s%s => %s\n", label.c_str(), joined.c_str(), out.c_str());
                }
            }
        if (show < 0)
            std::printf("%ld %016llx\n", line, static_cast<unsigned long long>(h));
        ++line;
    };
    for (const std::string &opener : openers)
        for (const std::string &a : classes)
            for (const std::string &b : classes) {
                std::vector<std::string> strings{a + b};
                if (b == classes[0])
                    strings.push_back(a);
                for (const std::string &c : classes) {
                    strings.push_back(a + b + c);
                    for (const std::string &d : classes)
                        strings.push_back(a + b + c + d);
                }
                record(opener, strings, false);
            }
    for (const std::string &opener : openers)
        record(opener, longer, true);
    include_stack_reset();
    return 0;
}
