// One source in memory, read front to back in the internal form (EUC-JP).
// A file is kept as its Shift_JIS bytes and converted as it is read; text
// pushed back by the scanner is kept as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "command_face/command_support.h"
#include "platform/platform.h"
#include "source/byte_runs.h"
#include "source/internal_form.h"

class source_buffer {
public:
    // Text already in the internal form, cut at its first zero byte.
    explicit source_buffer(std::string converted);
    // Makes a buffer of given text read text instead, as the constructor
    // would, keeping the room it has.
    void replace_text(std::string_view text);
    // A file's Shift_JIS text, as read_text_file gave it.
    explicit source_buffer(file_text file);
    virtual ~source_buffer() = default;
    source_buffer(const source_buffer &) = delete;
    source_buffer &operator=(const source_buffer &) = delete;

    // Copies up to count bytes to destination, stopping before the first stop
    // byte; 0 once exhausted or at a stop byte. The bytes of one character may
    // be handed over in several reads.
    std::size_t read(char *destination, std::size_t count, stop_bytes stops = {});
    // The bytes not yet read, as stored: about the size of what is left.
    std::size_t unread_size() const;

    // The next piece of the text in the internal form, of at most most bytes
    // (at least 1), for a reader that looks at it where it lies: ASCII of a
    // file in place where it is its own form (text-mode reading would change
    // no byte of it), the rest converted into a window of the buffer's own,
    // whole characters each. Valid until the next call or the buffer's end;
    // empty once exhausted. Given-back bytes come first.
    std::string_view next_window(std::size_t most);
    // Gives back the unread end of the last window: the next window starts with it.
    void give_back(std::string_view rest) { given_back = rest; }

private:
    // Cuts given text at its first zero byte and starts reading it.
    void read_converted_from_start();
    std::size_t read_converted(char *destination, std::size_t count, stop_bytes stops);
    std::size_t read_file(char *destination, std::size_t count, stop_bytes stops);
    std::string_view next_file_window(std::size_t most);
    // Lets go of the memory of the file's bytes before next, in whole steps.
    void release_passed_bytes();

    std::string converted;  // text kept as given; empty for a file
    file_text file;         // a file's bytes; none for given text
    const char *next;       // the next byte to copy or to convert
    const char *end;        // the end of the given text, or the file's added zero byte
    // The bytes of a character's form that a short read could not take.
    char held[max_internal_char - 1];
    std::size_t held_count = 0;
    std::string_view given_back;                    // the rest of a window, given back
    std::unique_ptr<char[]> window;                 // converted text of a file's last window
    std::size_t window_size = 0;
    std::uintptr_t released_to = 0;  // where the file's bytes still held begin (a step's start)
};

enum class load_result { loaded, cannot_open, empty };

// The sjpp command's hooks into its runs, null for every other host; set
// through the driver (set_command_hooks), it lasts from call to call. Its
// file_read is told of every file load_source_file reads, loaded or left out
// as empty.
extern const command_hooks *active_command_hooks;

// Loads a Shift_JIS file read in text mode. Only a regular file with some
// text is loaded; the buffer is left null otherwise.
load_result load_source_file(const char *path, std::unique_ptr<source_buffer> &buffer);

// A converted copy of a short text pushed back in front of the input.
std::unique_ptr<source_buffer> make_source_text(std::string_view text);
