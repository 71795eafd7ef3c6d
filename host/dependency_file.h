// Dependency files for make and ninja (-MD, -MFFILE, -MTTARGET, -MP): the
// files a run read, written as one make rule once the run has succeeded.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "command_support.h"

// The dependency options of a command line, with the -o path and the input
// they refer to, read by cpp_main's rule. cpp_main ignores the -M options as
// unknown letters.
struct dependency_options {
    const char *md = nullptr;          // the last -MD or -MMD, as given
    bool phony_targets = false;        // -MP
    const char *mf = nullptr;          // the last -MF value
    std::vector<const char *> mt;      // the -MT values, in order
    const char *empty_value = nullptr; // the first of -MF and -MT given with no value
    const char *output = nullptr;      // the last -o value, as cpp_main takes it
    const char *input = nullptr;       // the first input path

    // Whether a dependency file is asked for.
    bool wanted() const { return md || mf; }
    // Its path: the -MF value, else the -o path with ".d" appended.
    std::string path() const;
    // -MD or -MMD as given, for messages; -MD when neither was.
    const char *md_spelling() const { return md ? md : "-MD"; }
};

dependency_options read_dependency_options(int argc, char **argv);

// The line that refuses the dependency options before the run (ending in a
// line feed), or the empty text when they can be carried out.
std::string dependency_refusal(const dependency_options &options);

// The files a run reads, each once, in the order first met.
class dependency_list {
public:
    void file_read(const job_file &file);

    struct name {
        std::string given;        // as the run named it, for messages
        std::string file_system;  // as the file system was asked
    };
    const std::vector<name> &names() const { return read; }

private:
    std::vector<name> read;
    std::unordered_set<std::string> seen;  // the file_system forms in read
};

// Writes the dependency file, as an output file is written: replaced whole
// or left as it was. The empty text when it was written; otherwise the line
// that says why not (ending in a line feed), for the command to print in its
// place among its lines.
std::string write_dependency_file(const dependency_options &options, const dependency_list &files);
