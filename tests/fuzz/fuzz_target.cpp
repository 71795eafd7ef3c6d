// libFuzzer target: each input becomes a small source tree that cpp_main
// preprocesses four times (the scanner fed in runs, then one byte at a
// time with the output written to its file a byte at a time, then in runs
// again, then in runs cut to a few bytes each) and the reference scanner's
// cpp_main once, and every result is checked:
//   - the result is 0 or 1; errors on standard error exactly when it is 1;
//     nothing ever on standard output (the output goes to -o);
//   - on 1 the existing output file keeps its bytes; on 0 it holds a
//     complete output that starts with the input's opening marker and has
//     CR LF line ends; no temporary file is left beside it;
//   - all four runs give the same result, output and messages, and so does
//     a fifth through the reference scanner (flex's interactive tables, in
//     a shared library of its own: see CMakeLists.txt);
//   - after each call the run's tables are empty;
//   - an input without '#', __FILE__, __LINE__, defined names, CR, 0x1A
//     and zero bytes comes out as itself, line ends made CR LF.
//
// Input layout: sections separated by a line "@@@@" (the byte sequence
// LF @@@@ LF; each section keeps its own last LF):
//   main.c, then a.h, then inc/b.h, then option lines.
// Option lines starting with -D, -U or another letter are passed on (at most
// eight); -I and -o are the harness's own: -Iinc -Imissing\ and -o<out>.
//
// Include names come from the fuzz data, and the run reads whatever they
// name, so before the files are written every name that could leave the
// tree is defused: a separator right after a name's opening quote or '<'
// (an absolute path) and the second dot of any ".." become '-'. Nothing
// else of a name can reach outside, as the calls run with the tree as the
// current directory and the -I directories are relative. Each file keeps
// only its first "include" keyword, so that a file that includes itself
// twice cannot take exponential time (one per file still reaches the full
// 512-deep nesting).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "directives/define_directive.h"
#include "directives/include_directive.h"
#include "driver/test_switches.h"
#include "sjpp.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "symbols/cond_stack.h"
#include "symbols/macro_table.h"

extern "C" void __sanitizer_set_report_fd(void *fd);

namespace {

int report_fd = 2;  // the real standard error, kept while calls capture fd 2
std::string root, work, out_dir, out_file, capture_out, capture_err;
int work_fd = -1;

[[noreturn]] void fail(const char *what, const std::string &detail = "")
{
    std::string line = std::string("sjpp fuzz check failed: ") + what + "\n" + detail + "\n";
    ssize_t ignored = ::write(report_fd, line.data(), line.size());
    (void)ignored;
    std::abort();
}

void check(bool ok, const char *what, const std::string &detail = "")
{
    if (!ok)
        fail(what, detail);
}

void put_file(const std::string &path, std::string_view bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "cannot create a file of the tree", path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        check(n > 0, "cannot write a file of the tree", path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string get_file(const std::string &path)
{
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "cannot read back a file", path);
    char block[65536];
    ssize_t n;
    while ((n = ::read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = ::opendir(dir.c_str());
    check(d != nullptr, "cannot list", dir);
    while (struct dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    ::closedir(d);
    return names;
}

bool lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool trail_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// One byte of what the directive handlers can see: a byte that stands for
// itself (not half of a two-byte character), with its place in the file.
struct seen_byte {
    std::size_t at;
    char c;
};

// The bytes of the file as the scanner meets them in a directive line:
// text-mode reading (CR LF is LF, 0x1A ends), cut at the first zero byte,
// two-byte characters left out, and backslash-line feed pairs removed.
std::vector<seen_byte> directive_view(const std::string &raw)
{
    std::vector<std::size_t> places;  // raw index of each byte text-mode reading delivers
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\x1A' || raw[i] == '\0')
            break;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        places.push_back(i);
    }
    std::vector<seen_byte> view;
    for (std::size_t k = 0; k < places.size();) {
        unsigned char b = static_cast<unsigned char>(raw[places[k]]);
        if (lead_byte(b) && k + 1 < places.size() && trail_byte(static_cast<unsigned char>(raw[places[k + 1]]))) {
            view.push_back({places[k], '\x80'});  // a character: no byte of it is ASCII
            k += 2;
            continue;
        }
        if (b == '\\' && k + 1 < places.size() && raw[places[k + 1]] == '\n') {
            k += 2;  // a continuation joins the lines around it
            continue;
        }
        view.push_back({places[k], static_cast<char>(b)});
        ++k;
    }
    return view;
}

// Rewrites the bytes of raw that could let an include name leave the tree
// or let includes multiply; see the top of the file.
void confine_includes(std::string &raw)
{
    std::vector<seen_byte> view = directive_view(raw);
    auto defuse = [&](std::size_t k) {
        raw[view[k].at] = '-';  // no lead or trail byte, no separator: pairs stay as they were
        view[k].c = '-';
    };
    bool include_kept = false;
    for (std::size_t k = 0; k < view.size(); ++k) {
        char c = view[k].c, before = k ? view[k - 1].c : '\0';
        if (c == '.' && before == '.')
            defuse(k);
        else if ((c == '/' || c == '\\') && (before == '"' || before == '<'))
            defuse(k);
        else if (lower(c) == 'i' && k + 7 <= view.size()) {
            static const char keyword[] = "include";
            bool match = true;
            for (std::size_t j = 0; j < 7 && match; ++j)
                match = lower(view[k + j].c) == keyword[j];
            if (match) {
                if (include_kept)
                    defuse(k);
                include_kept = true;
            }
        }
    }
    // A file that ends in a backslash would continue its last directive
    // line into the text after the #include that read it.
    if (!view.empty() && view.back().c == '\\')
        defuse(view.size() - 1);
}

void setup_tree()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sjpp-fuzz-XXXXXX";
    check(::mkdtemp(&pattern[0]) != nullptr, "mkdtemp");
    root = pattern;
    work = root + "/work";
    out_dir = root + "/out";
    out_file = out_dir + "/out.txt";
    capture_out = root + "/stdout";
    capture_err = root + "/stderr";
    check(::mkdir(work.c_str(), 0755) == 0 && ::mkdir((work + "/inc").c_str(), 0755) == 0 &&
              ::mkdir(out_dir.c_str(), 0755) == 0,
          "mkdir");
    work_fd = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(work_fd >= 0, "open the work directory");
    std::atexit([] {
        for (const std::string &f : {work + "/main.c", work + "/a.h", work + "/inc/b.h", out_file, capture_out, capture_err})
            ::unlink(f.c_str());
        ::rmdir((work + "/inc").c_str());
        ::rmdir(work.c_str());
        ::rmdir(out_dir.c_str());
        ::rmdir(root.c_str());
    });
}

struct outcome {
    int result;
    std::string output, out, err;
};

// Points fd at a capture file for one call.
struct capture {
    int fd, saved;
    capture(int fd_, const std::string &path) : fd(fd_)
    {
        saved = ::dup(fd);
        int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        check(saved >= 0 && file >= 0, "capture");
        ::dup2(file, fd);
        ::close(file);
    }
    void restore()
    {
        std::fflush(fd == 1 ? stdout : stderr);
        ::dup2(saved, fd);
        ::close(saved);
        saved = -1;
    }
};

const char sentinel[] = "output of an earlier run\n";

using main_function = int (*)(int, char **);
main_function reference_main = nullptr;  // cpp_main of the reference library

// Runs one call with fd 1 and 2 captured, from the tree.
outcome call_in_tree(main_function run_main, std::vector<std::string> args)
{
    put_file(out_file, sentinel);
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    char saved_cwd[4096];
    check(::getcwd(saved_cwd, sizeof saved_cwd) != nullptr, "getcwd");
    check(::fchdir(work_fd) == 0, "chdir to the tree");
    capture out(1, capture_out), err(2, capture_err);
    int result = run_main(static_cast<int>(args.size()), argv.data());
    err.restore();
    out.restore();
    check(::chdir(saved_cwd) == 0, "chdir back");
    return outcome{result, get_file(out_file), get_file(capture_out), get_file(capture_err)};
}

outcome run_once(std::vector<std::string> args, bool single_byte, std::size_t read_limit = SIZE_MAX)
{
    scanner_single_byte_input = single_byte;
    output_piece_size = single_byte ? 1 : default_output_piece_size;
    source_read_limit = read_limit;
    outcome o = call_in_tree(cpp_main, std::move(args));
    scanner_single_byte_input = false;
    output_piece_size = default_output_piece_size;
    source_read_limit = SIZE_MAX;

    // Every table of the run is empty again.
    check(defined_macro_names().empty(), "macros left after the call");
    check(barred_name_count() == 0 && include_path_count() == 0, "option lists left after the call");
    check(include_stack.empty(), "include frames left after the call");
    check(cond_depth() == 0, "conditionals left after the call");
    check(output_text.empty(), "output text left after the call");

    int result = o.result;
    check(result == 0 || result == 1, "result neither 0 nor 1", std::to_string(result));
    check(o.out.empty(), "something written to standard output");
    check((result == 1) == !o.err.empty(), "errors reported if and only if the run failed", o.err);
    std::vector<std::string> left = entries(out_dir);
    check(left.size() == 1 && left[0] == "out.txt", "a file left beside the output");
    if (result == 1) {
        check(o.output == sentinel, "a failed run changed the output file");
    } else {
        const std::string marker = "#line 1 \"main.c\"\r\n";
        check(o.output.compare(0, marker.size(), marker) == 0, "output without its opening marker");
        for (std::size_t i = 0; i < o.output.size(); ++i)
            if (o.output[i] == '\n')
                check(i > 0 && o.output[i - 1] == '\r', "a line feed written without its carriage return");
    }
    return o;
}

// Splits the input at the separator lines.
std::vector<std::string> sections(const std::uint8_t *data, std::size_t size)
{
    std::string_view all(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts;
    const std::string_view separator = "\n@@@@\n";
    while (parts.size() < 3) {
        std::size_t at = all.find(separator);
        if (at == std::string_view::npos)
            break;
        parts.emplace_back(all.substr(0, at + 1));
        all.remove_prefix(at + separator.size());
    }
    parts.emplace_back(all);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    report_fd = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (report_fd < 0)
        report_fd = 2;
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::intptr_t>(report_fd)));
    setup_tree();
    void *reference = ::dlopen(SJPP_FUZZ_REFERENCE, RTLD_NOW | RTLD_NOLOAD);
    check(reference != nullptr, "the reference library is not loaded", SJPP_FUZZ_REFERENCE);
    reference_main = reinterpret_cast<main_function>(::dlsym(reference, "cpp_main"));
    check(reference_main != nullptr && reference_main != &cpp_main, "no cpp_main of the reference library");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> parts = sections(data, size);
    std::string main_c = parts[0];
    confine_includes(main_c);
    put_file(work + "/main.c", main_c);
    const char *headers[] = {"/a.h", "/inc/b.h"};
    for (std::size_t h = 0; h < 2; ++h) {
        if (parts.size() > h + 1) {
            std::string text = parts[h + 1];
            confine_includes(text);
            put_file(work + headers[h], text);
        } else {
            ::unlink((work + headers[h]).c_str());
        }
    }

    std::vector<std::string> args{"sjpp"};
    std::vector<std::string> defined;
    if (parts.size() == 4) {
        std::string_view options = parts[3];
        while (!options.empty() && args.size() < 9) {
            std::size_t end = options.find('\n');
            std::string_view line = options.substr(0, end);
            options.remove_prefix(end == std::string_view::npos ? options.size() : end + 1);
            line = line.substr(0, line.find('\0'));  // an argument ends at its first zero byte
            if (line.size() < 1 || line[0] != '-' || (line.size() > 1 && (line[1] == 'I' || line[1] == 'o')))
                continue;
            args.emplace_back(line);
            if (line.size() > 2 && line[1] == 'D') {
                std::string_view value = line.substr(2);
                std::string_view name = value.substr(0, value.find('='));
                if (!name.empty())
                    defined.emplace_back(name);
            }
        }
    }
    args.push_back("-Iinc");
    args.push_back("-Imissing\\");
    args.push_back("-o" + out_file);
    args.push_back("main.c");

    outcome first = run_once(args, false);
    outcome bytewise = run_once(args, true);
    outcome again = run_once(args, false);
    outcome cut = run_once(args, false, 1 + size % 23);  // reads end anywhere in characters and line ends
    outcome reference = call_in_tree(reference_main, args);
    check(reference.out.empty(), "the reference wrote to standard output");
    for (const outcome *other : {&bytewise, &again, &cut, &reference}) {
        check(other->result == first.result, "the same tree gave another result");
        check(other->output == first.output, "the same tree gave other output");
        check(other->err == first.err, "the same tree gave other messages", first.err + "----\n" + other->err);
    }

    // Text that holds nothing to process comes out as it is.
    // (An empty file cannot be loaded at all.)
    bool plain = !main_c.empty() && main_c.find_first_of(std::string("#\r\x1A\0", 4)) == std::string::npos &&
                 main_c.find("__FILE__") == std::string::npos && main_c.find("__LINE__") == std::string::npos;
    for (const std::string &name : defined)
        plain = plain && main_c.find(name) == std::string::npos;
    if (plain) {
        std::string expected = "#line 1 \"main.c\"\r\n";
        for (char c : main_c) {
            if (c == '\n')
                expected += '\r';
            expected += c;
        }
        check(first.result == 0, "plain text failed", first.err);
        check(first.output == expected, "plain text did not come out as it went in");
    }
    return 0;
}
