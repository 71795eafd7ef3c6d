// Telling a UTF-8 file from a Shift_JIS one, for the command's warning.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "command_support.h"

// What a file's bytes, up to the first zero byte, look like.
enum class utf8_verdict {
    shift_jis,         // nothing that tells UTF-8
    utf8,              // at and above 0x80 only well-formed UTF-8, one
                       // three-byte sequence at least: real Shift_JIS text is
                       // hardly ever that, its second bytes 0x40-0x7E and its
                       // pairs that begin with 0x81-0x9F being no UTF-8
    utf8_after_mark,   // the byte order mark, then well-formed UTF-8 (ASCII
                       // alone included)
    other_after_mark,  // the byte order mark, then bytes that are no UTF-8
};

utf8_verdict judge_utf8(const char *bytes, std::size_t size);

// The files of a run that look like UTF-8 or begin with its byte order
// mark, each once with its verdict, in the order loaded; a file left out as
// empty is not loaded.
class utf8_files {
public:
    void file_read(const job_file &file);
    // One warning line for each, on standard error.
    void warn() const;

private:
    std::vector<std::pair<std::string, utf8_verdict>> found;
    std::unordered_set<std::string> seen;  // as the file system was asked
};
