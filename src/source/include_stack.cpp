#include "source/include_stack.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "driver/test_switches.h"
#include "source/conversion.h"
#include "source/output_text.h"

long long current_line = 1;
std::vector<std::unique_ptr<include_frame>> include_stack;
// The most bytes one read hands over, whatever its count (at least 1).
std::size_t source_read_limit = SIZE_MAX;

include_frame::include_frame(std::unique_ptr<source_buffer> source_, std::string file_name_,
                             long long saved_line_, bool is_file_)
    : source(std::move(source_)), file_name(std::move(file_name_)), saved_line(saved_line_),
      is_file(is_file_)
{
}

namespace {

const std::string no_file_name;

// A used-up text frame kept for the next push: the scanner pushes one after
// every directive line, and a new one costs three allocations.
std::unique_ptr<include_frame> spare_text_frame;

// Emits the marker #line LINE "NAME", followed by a line feed when asked;
// in pieces, as every job writes two of them.
void emit_line_marker(long long line, const std::string &name, bool line_feed)
{
    char digits[24];
    std::to_chars_result number = std::to_chars(digits, digits + sizeof digits, line);
    emit_text("#line ");
    emit_text(std::string_view(digits, static_cast<std::size_t>(number.ptr - digits)));
    emit_text(" \"");
    emit_text(path_for_output(name));
    emit_text(line_feed ? "\"\n" : "\"");
}

}  // namespace

bool include_stack_full() { return include_stack.size() >= max_include_frames; }

push_result push_include_file(const char *path)
{
    if (include_stack_full())
        return push_result::stack_full;
    std::unique_ptr<source_buffer> buffer;
    switch (load_source_file(path, buffer)) {
    case load_result::cannot_open: return push_result::cannot_open;
    case load_result::empty: return push_result::empty;
    case load_result::loaded: break;
    }
    include_stack.push_back(std::make_unique<include_frame>(std::move(buffer), path, current_line, true));
    current_line = 1;
    emit_line_marker(1, include_stack.back()->file_name, true);
    return push_result::pushed;
}

void push_include_text(const char *text)
{
    if (include_stack.empty() || include_stack_full())
        return;
    if (!spare_text_frame) {
        include_stack.push_back(std::make_unique<include_frame>(std::make_unique<source_buffer>(text),
                                                                include_stack.back()->file_name, current_line, false));
    } else {
        spare_text_frame->source->replace_text(text);
        spare_text_frame->file_name = include_stack.back()->file_name;
        spare_text_frame->saved_line = current_line;
        include_stack.push_back(std::move(spare_text_frame));
    }
    include_stack.back()->holds_line_feed = std::strcmp(text, "\n") == 0;
}

namespace {

// Removes the used-up top frame: the line counter below comes back, and a
// file frame writes the marker where the frame below continues.
void remove_used_up_frame()
{
    current_line = include_stack.back()->saved_line;
    bool was_file = include_stack.back()->is_file;
    if (!was_file)
        spare_text_frame = std::move(include_stack.back());
    include_stack.pop_back();
    if (!include_stack.empty() && was_file) {
        // The text after the marker is line current_line + 1 of the file below; but where the
        // line feed of the #include is still to come, ending the marker's line, a C compiler
        // (--gcc-lines) wants the number of the line after that line feed.
        bool line_feed_next = active_command_hooks && active_command_hooks->gcc_lines &&
                              include_stack.back()->holds_line_feed;
        emit_line_marker(line_feed_next ? current_line : current_line + 1, include_stack.back()->file_name, false);
    }
}

}  // namespace

std::size_t read_source(char *destination, std::size_t count)
{
    count = std::min(count, source_read_limit);
    while (!include_stack.empty()) {
        std::size_t n = include_stack.back()->source->read(destination, count);
        if (n > 0)
            return n;
        remove_used_up_frame();
    }
    return 0;
}

std::string_view read_source_window(std::size_t most)
{
    most = std::min(most, source_read_limit);
    while (!include_stack.empty()) {
        std::string_view window = include_stack.back()->source->next_window(most);
        if (!window.empty())
            return window;
        remove_used_up_frame();
    }
    return {};
}

void give_back_to_source(std::string_view rest)
{
    if (!include_stack.empty())
        include_stack.back()->source->give_back(rest);
}

std::size_t read_source_run(char *destination, std::size_t count, stop_bytes stops)
{
    if (include_stack.empty())
        return 0;
    return include_stack.back()->source->read(destination, std::min(count, source_read_limit), stops);
}

std::size_t unread_input_size()
{
    std::size_t size = 0;
    for (const auto &frame : include_stack)
        size += frame->source->unread_size();
    return size;
}

const std::string &current_file_name()
{
    return include_stack.empty() ? no_file_name : include_stack.back()->file_name;
}

void include_stack_reset()
{
    // Popping one by one fixes the order, top first, which clear() would not promise.
    while (!include_stack.empty())
        include_stack.pop_back();
    spare_text_frame.reset();
    current_line = 1;
}
