// The seam between sjpp and the operating system: text-mode files, file
// status, the standard streams and the code page 932 byte classes.
// One implementation per platform; the build picks the file.
#pragma once

#include <cstddef>
#include <string>

// Code page 932 (Shift_JIS) byte classes, fixed on every platform.
inline bool is_cp932_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool is_cp932_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
inline bool is_halfwidth_katakana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// Length (1 or 2) of the code page 932 character that starts at s[i], of n bytes.
inline std::size_t cp932_char_length(const char *s, std::size_t i, std::size_t n)
{
    return (i + 1 < n && is_cp932_lead(static_cast<unsigned char>(s[i])) &&
            is_cp932_trail(static_cast<unsigned char>(s[i + 1])))
               ? 2
               : 1;
}

enum class file_kind { missing, regular, directory, other };

// The runtime's file-status query; links are followed.
file_kind query_file_kind(const char *path);

// Reads the whole text of a regular file as text-mode reading delivers it
// (CR LF becomes LF, 0x1A ends the text). False when the path is not a
// regular file or cannot be opened or read; never blocks on a FIFO or device.
bool read_text_file(const char *path, std::string &text);

enum class write_status { ok, cannot_open, cannot_write };

// Writes data to path in text mode (LF becomes CR LF). A regular or missing
// target is replaced only by a complete file (a new file renamed over it);
// any other existing entry is written straight through.
write_status write_text_file(const char *path, const char *data, std::size_t size);

// Whether a replacement may be written as an unnamed file that gets its name
// only when complete (where the system offers it). Tests turn it off to run
// the named-file way.
extern bool platform_unnamed_output_files;

// Standard output and standard error in text mode; false when the write failed.
bool write_text_stdout(const char *data, std::size_t size);
void write_text_stderr(const char *data, std::size_t size);
