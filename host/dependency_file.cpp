/*
 * Turns the dependency options of a command line into one make rule, or into a line saying why
 * that cannot be done. The options are read first and then checked by dependency_refusal. During
 * the run dependency_list gathers the files, and write_dependency_file joins both into the text.
 * That order matters: path() and the default target use the -o path without a null test and rely
 * on the check having passed.
 */
#include "dependency_file.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "dependency_names.h"
#include "usage.h"

namespace {

// rfind with start position 0 can match only at the front, so a long text is not searched through.
bool begins_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string dependency_options::path() const { return mf ? std::string(mf) : std::string(output) + ".d"; }

dependency_options read_dependency_options(int argc, char **argv)
{
    dependency_options options;
    // Only other_option leaves the first switch by break and reaches the second. A further input
    // has the role later_input, so it falls to default and cannot replace options.input.
    read_job_arguments(argc, argv, [&](const job_argument &arg) {
        switch (arg.role) {
        case argument_role::input: options.input = arg.value; return;
        case argument_role::output: options.output = arg.value; return;
        case argument_role::other_option: break;
        default: return;
        }
        const char *value = command_option_value(arg.text);
        switch (command_option_of(arg.text)) {
        case command_option::md:
        case command_option::mmd:
            options.md = arg.text;
            break;
        case command_option::mp: options.phony_targets = true; break;
        case command_option::mf:
            options.mf = value;
            // The first empty value is kept, so for "-MT -MF" the refusal names MT.
            if (*value == '\0' && !options.empty_value)
                options.empty_value = "MF";
            break;
        case command_option::mt:
            options.mt.push_back(value);
            if (*value == '\0' && !options.empty_value)
                options.empty_value = "MT";
            break;
        case command_option::gcc_lines:
        case command_option::none: break;
        }
    });
    return options;
}

std::string dependency_refusal(const dependency_options &options)
{
    // Tested before wanted(), so a bare -MT is refused even when neither -MD nor -MF asks for a
    // file.
    if (options.empty_value) {
        std::string letters = options.empty_value;
        return "sjpp: -" + letters + " needs a value: -" + letters + (letters == "MF" ? "FILE" : "TARGET") + "\n";
    }
    if (!options.wanted())
        return std::string();
    std::string md = options.md_spelling();
    if (!options.output && options.mt.empty())
        return "sjpp: " + md + " and -MF need a target: give -oPATH or -MTTARGET\n";
    // Past this point -mf or -o is set, which path() below needs. "-MD -MTa.o" alone stops here.
    if (!options.output && !options.mf)
        return "sjpp: " + md + " needs -oPATH or -MFFILE to name the dependency file\n";
    // Without -MF the name is derived from the output, so -o/dev/null would give /dev/null.d.
    if (!options.mf) {
        std::string output = path_on_file_system(options.output);
        if (begins_with(output, "/dev/") || begins_with(output, "/proc/") || output_path_reaches_device(options.output))
            return "sjpp: " + md + " needs -o to name a file, not a device: give -MFFILE\n";
    }
    std::string path = options.path();
    auto same = [&](const char *other) {
        return path_on_file_system(path.c_str()) == path_on_file_system(other) || output_paths_meet(path.c_str(), other);
    };
    if (options.output && same(options.output))
        return "sjpp: the dependency file " + path + " is the output file\n";
    if (options.input && same(options.input))
        return "sjpp: the dependency file " + path + " is the input file\n";
    return std::string();
}

void dependency_list::file_read(const job_file &file)
{
    std::string file_system = path_on_file_system(file.path);
    // insert reports true only for a new name. It copies file_system, which must happen before the
    // move into read empties it.
    if (seen.insert(file_system).second)
        read.push_back({file.path, std::move(file_system)});
}

std::string write_dependency_file(const dependency_options &options, const dependency_list &files)
{
    auto refused = [](const char *given) { return std::string("sjpp: cannot write ") + given + " into a dependency file\n"; };
    // The whole text is built before anything is written, so a name that make_word rejects leaves
    // the file on disk untouched.
    std::vector<const char *> targets = options.mt;
    if (targets.empty())
        targets.push_back(options.output);
    std::string rule, phony;
    for (const char *target : targets) {
        std::optional<std::string> word = make_word(path_on_file_system(target));
        if (!word)
            return refused(target);
        rule += (rule.empty() ? "" : " ") + *word;
    }
    rule += ':';
    // With target a.o, files main.c and a.h, and -MP, the text is "a.o: main.c a.h", then "a.h:"
    // on its own line. The empty rule keeps make from failing once a.h is deleted.
    for (const dependency_list::name &name : files.names()) {
        std::optional<std::string> word = make_word(name.file_system);
        if (!word)
            return refused(name.given.c_str());
        rule += ' ' + *word;
        // Compares addresses, so the loop must go by reference; it counts on the input being the
        // first file the run reported.
        if (options.phony_targets && &name != &files.names().front())  // the input gets no rule of its own
            phony += *word + ":\n";
    }
    std::string path = options.path();
    if (!write_whole_file(path.c_str(), rule + '\n' + phony))
        return "sjpp: cannot write dependency file " + path + "\n";
    return std::string();
}
