// One source in memory, already converted to EUC-JP, read front to back.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class source_buffer {
public:
    explicit source_buffer(std::string converted);
    virtual ~source_buffer() = default;

    // Copies up to count bytes to destination; 0 once exhausted.
    std::size_t read(char *destination, std::size_t count);
    // The bytes not yet read.
    std::string_view remaining() const { return std::string_view(text).substr(position); }
    bool exhausted() const { return position == text.size(); }

private:
    std::string text;          // EUC-JP, cut at its first zero byte
    std::size_t position = 0;  // next byte to hand out
};

enum class load_result { loaded, cannot_open, empty };

// Loads and converts a Shift_JIS file read in text mode. Only a regular file
// with some text is loaded; the buffer is left null otherwise.
load_result load_source_file(const char *path, std::unique_ptr<source_buffer> &buffer);

// A converted copy of a short text pushed back in front of the input.
std::unique_ptr<source_buffer> make_source_text(std::string_view text);
