#include "dependency_file.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "dependency_names.h"
#include "usage.h"

namespace {

// A value in the same argument as its option: "-MFdeps.d" gives "deps.d".
const char *value_of(const char *arg, const char *option)
{
    std::size_t length = std::strlen(option);
    return std::strncmp(arg, option, length) == 0 ? arg + length : nullptr;
}

bool begins_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string dependency_options::path() const { return mf ? std::string(mf) : std::string(output) + ".d"; }

dependency_options read_dependency_options(int argc, char **argv)
{
    dependency_options options;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i], *value;
        if (is_input_path(arg)) {
            if (!options.input)
                options.input = arg;
        } else if (std::strcmp(arg, "-MD") == 0) {
            options.md = true;
        } else if (std::strcmp(arg, "-MP") == 0) {
            options.phony_targets = true;
        } else if ((value = value_of(arg, "-MF")) != nullptr) {
            options.mf = value;
            if (*value == '\0' && !options.empty_value)
                options.empty_value = "MF";
        } else if ((value = value_of(arg, "-MT")) != nullptr) {
            options.mt.push_back(value);
            if (*value == '\0' && !options.empty_value)
                options.empty_value = "MT";
        } else if (arg[1] == 'o') {
            options.output = arg + 2;
        }
    }
    return options;
}

std::string dependency_refusal(const dependency_options &options)
{
    if (options.empty_value) {
        std::string letters = options.empty_value;
        return "sjpp: -" + letters + " needs a value: -" + letters + (letters == "MF" ? "FILE" : "TARGET") + "\n";
    }
    if (!options.wanted())
        return std::string();
    if (!options.output && options.mt.empty())
        return "sjpp: -MD and -MF need a target: give -oPATH or -MTTARGET\n";
    if (!options.output && !options.mf)
        return "sjpp: -MD needs -oPATH or -MFFILE to name the dependency file\n";
    if (!options.mf) {
        std::string output = file_system_path(options.output);
        if (begins_with(output, "/dev/") || begins_with(output, "/proc/") || output_path_reaches_device(options.output))
            return "sjpp: -MD needs -o to name a file, not a device: give -MFFILE\n";
    }
    std::string path = options.path();
    auto same = [&](const char *other) {
        return file_system_path(path.c_str()) == file_system_path(other) || output_paths_meet(path.c_str(), other);
    };
    if (options.output && same(options.output))
        return "sjpp: the dependency file " + path + " is the output file\n";
    if (options.input && same(options.input))
        return "sjpp: the dependency file " + path + " is the input file\n";
    return std::string();
}

void dependency_list::file_read(const job_file &file)
{
    std::string file_system = file_system_path(file.path);
    if (seen.insert(file_system).second)
        read.push_back({file.path, std::move(file_system)});
}

int write_dependency_file(const dependency_options &options, const dependency_list &files)
{
    // A name as make reads it back; none, after saying so, when it cannot be.
    auto word_for = [](const char *given, const std::string &file_system) {
        std::optional<std::string> word = make_word(file_system);
        if (!word)
            write_error_text({"sjpp: cannot write ", given, " into a dependency file\n"});
        return word;
    };
    std::vector<const char *> targets = options.mt;
    if (targets.empty())
        targets.push_back(options.output);
    std::string rule, phony;
    for (const char *target : targets) {
        std::optional<std::string> word = word_for(target, file_system_path(target));
        if (!word)
            return 1;
        rule += (rule.empty() ? "" : " ") + *word;
    }
    rule += ':';
    for (const dependency_list::name &name : files.names()) {
        std::optional<std::string> word = word_for(name.given.c_str(), name.file_system);
        if (!word)
            return 1;
        rule += ' ' + *word;
        if (options.phony_targets && &name != &files.names().front())  // the input gets no rule of its own
            phony += *word + ":\n";
    }
    std::string path = options.path();
    if (!write_whole_file(path.c_str(), rule + '\n' + phony)) {
        write_error_text({"sjpp: cannot write dependency file ", path.c_str(), "\n"});
        return 1;
    }
    return 0;
}
