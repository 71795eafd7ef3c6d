// Shift_JIS <-> EUC-JP, lossless in both directions: for every byte string s,
// euc_to_sjis(sjis_to_euc(s)) == s, and no byte >= 0x80 of s becomes ASCII.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Converts Shift_JIS text (up to its first zero byte) to the internal EUC-JP form.
std::string sjis_to_euc(std::string_view text);

// Converts internal EUC-JP text (up to its first zero byte) back to Shift_JIS.
std::string euc_to_sjis(std::string_view text);

// Internal text on its way out, made into the bytes of the output in one
// pass: euc_to_sjis with every line feed written as CR LF. It works piece by
// piece into a bounded buffer and never splits a character, neither where a
// piece of text ends (but for the last) nor where the buffer is full. The
// first zero byte ends the text, for the pieces after it too.
class output_encoder {
public:
    // Converts the front of the size bytes at text into out, which has room
    // for room bytes (at least 2); returns the bytes written and sets read to
    // the bytes of text used up. last says that no text follows this piece.
    std::size_t encode(const char *text, std::size_t size, bool last, char *out, std::size_t room,
                       std::size_t &read);

private:
    bool ended = false;  // a zero byte was met: nothing more is written
};

// A path (in the code page of paths) as it is written into the output, in
// markers and for __FILE__: converted in, so the output shows its own bytes.
inline std::string path_for_output(std::string_view path) { return sjis_to_euc(path); }
