// The sources being read: the input file at the bottom, included files and
// pushed-back text above it. Reading always takes the top frame; a used-up
// frame is removed, restoring the line counter below it, and a removed file
// frame writes the "#line" marker where the file below continues.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "source/source_buffer.h"

class include_frame {
public:
    include_frame(std::unique_ptr<source_buffer> source, std::string file_name, long long saved_line,
                  bool is_file);
    virtual ~include_frame() = default;

    std::unique_ptr<source_buffer> source;
    std::string file_name;  // the path as pushed; a text frame copies the file below
    long long saved_line;   // current_line when the frame was pushed
    bool is_file;
    bool holds_line_feed = false;  // a text frame of the line feed that ended a directive line
};

constexpr std::size_t max_include_frames = 1024;

// Line number of the file being scanned.
extern long long current_line;

bool include_stack_full();

enum class push_result { pushed, stack_full, cannot_open, empty };

// Loads the file at path and pushes it, writing its opening marker.
push_result push_include_file(const char *path);
// Pushes text, already in the internal form, in front of the remaining
// input (the scanner pushes ASCII terminators); ignored on an empty or full
// stack.
void push_include_text(const char *text);

// Copies up to count bytes from the top of the stack; 0 when all input is used up.
std::size_t read_source(char *destination, std::size_t count);
// Copies up to count bytes from the top frame only, stopping before the first
// stop byte; never removes a frame.
std::size_t read_source_run(char *destination, std::size_t count, stop_bytes stops);
// The next window of the top frame's text (source_buffer::next_window), of
// at most most bytes: used-up frames are removed first as read_source
// removes them. Empty when all input is used up.
std::string_view read_source_window(std::size_t most);
// Gives the unread end of the last window back to the top frame, which
// hands it out again first.
void give_back_to_source(std::string_view rest);

// Bytes not yet read in all frames on the stack, as stored: about the size
// of the input still to come.
std::size_t unread_input_size();

// The top frame's file name, or the empty text when the stack is empty.
const std::string &current_file_name();
// Puts the stack and current_line back as the library starts: no frame (each
// destroyed, top first, writing no marker), line 1.
void include_stack_reset();
