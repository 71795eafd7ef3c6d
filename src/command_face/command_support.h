// All the sjpp command sees of the core beside cpp_main: how cpp_main reads
// its arguments, the hooks into its runs (which files a run read, the moment
// before the output goes out, the markers' numbers), its error lines and the
// file system as a run sees it. It stands alone in its folder and includes
// nothing of the core, so that the command, compiled with this folder and
// include/ only, can reach nothing else; the core's layers may include it for
// the types they share with the command. Nothing here is exported from the
// library; the command is linked from the same objects (src/driver defines
// these functions).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// What cpp_main makes of one argument.
enum class argument_role {
    input,         // the first that is no option: empty, or not beginning with '-'
    later_input,   // every such argument after the first: ignored
    define,        // -D
    undef,         // -U
    include_dir,   // -I
    output,        // -o (the last one wins)
    other_option,  // any other argument beginning with '-': ignored
};

struct job_argument {
    int index;           // its place in argv
    const char *text;    // the whole argument
    argument_role role;
    const char *value;   // an option's text from its third byte on ("" for a lone '-'); an input's whole text
};

// Reads argv[1] to argv[argc - 1] as cpp_main does, left to right, and hands
// each argument to visit. The one rule for which argument is an option, its
// letter, where its value starts and which argument is the input.
template <typename Visit>
void read_job_arguments(int argc, char **argv, Visit &&visit)
{
    bool input_seen = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            visit(job_argument{i, arg, input_seen ? argument_role::later_input : argument_role::input, arg});
            input_seen = true;
            continue;
        }
        argument_role role = argument_role::other_option;
        switch (arg[1]) {
        case 'D': role = argument_role::define; break;
        case 'U': role = argument_role::undef; break;
        case 'I': role = argument_role::include_dir; break;
        case 'o': role = argument_role::output; break;
        default: break;
        }
        visit(job_argument{i, arg, role, arg[1] != '\0' ? arg + 2 : arg + 1});
    }
}

// A file that a call of cpp_main read: the input, or an include file.
struct job_file {
    const char *path;   // as the run named it: the input path, or an include's joined name
    const char *bytes;  // as read, ended by a zero byte
    std::size_t size;   // bytes before that zero byte
    bool left_out;      // an include file that was found but left out as empty
};

// What the command asks of the calls of cpp_main it makes. Every other host
// sets none, and its calls run as if none existed.
struct command_hooks {
    void *context = nullptr;  // handed to each hook
    // Told of each file a run reads, in the order read, loaded or left out
    // as empty; the source layer hands it over as it reads the file.
    void (*file_read)(void *context, const job_file &file) = nullptr;
    // Asked once a run's output is complete and nothing has failed, before
    // the output reaches standard output, a device or a FIFO, or its new
    // file is renamed over the -o target: true goes on; false writes nothing
    // (a new file is removed) and the call returns 1 without a message of
    // its own. Null: go on.
    bool (*output_ready)(void *context) = nullptr;
    // The return marker after an #include ended by a line feed carries the
    // number of the line that follows it, as a C compiler counts
    // (--gcc-lines), instead of that number plus one.
    bool gcc_lines = false;
};

// Makes hooks those of every call from now on (null: none). The struct must
// stay alive while it is set.
void set_command_hooks(const command_hooks *hooks);

// Writes the parts, one after another, to standard error as cpp_main writes
// its error lines: in text mode, each LF as CR LF, on every platform.
void write_error_text(std::initializer_list<const char *> parts);

// The path as the file system is asked for it (on POSIX each backslash
// character becomes '/'; on Windows as given).
std::string path_on_file_system(const char *path);

// The length of the drive prefix that begins path (Windows: "C:"), or 0.
std::size_t path_drive_prefix_length(std::string_view path);

// Output paths below are followed as a run follows its -o path (symbolic
// links one by one, a step under /proc ending the walk).

// Whether a file written at path would reach a device: a step on the way
// lies under /proc, the end is a device, FIFO or socket, or the directory
// the end lies in, resolved, is /dev or lies under it.
bool output_path_reaches_device(const char *path);

// Whether the two paths end in one file: the same existing file, or, where
// neither end exists yet, the same name in the same directory.
bool output_paths_meet(const char *a, const char *b);

// Writes bytes to path as a run writes its output file: a regular or a new
// file is replaced whole, a device is written straight through, and nothing
// is left behind when it fails. False when it cannot be written.
bool write_whole_file(const char *path, std::string_view bytes);
