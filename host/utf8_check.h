// Telling a UTF-8 file from a Shift_JIS one, for the command's warning.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "command_support.h"

// Whether the bytes, up to the first zero byte, begin with the UTF-8 byte
// order mark, or whether their bytes at and above 0x80 form only
// well-formed UTF-8 sequences with at least one three-byte sequence among
// them. Real Shift_JIS text is hardly ever that: its second bytes 0x40-0x7E
// and its pairs that begin with 0x81-0x9F are no UTF-8.
bool looks_like_utf8(const char *bytes, std::size_t size);

// The files of a run that look like UTF-8, each once, in the order loaded;
// a file left out as empty is not loaded.
class utf8_files {
public:
    void file_read(const job_file &file);
    // One warning line for each, on standard error.
    void warn() const;

private:
    std::vector<std::string> found;
    std::unordered_set<std::string> seen;  // as the file system was asked
};
