// Shift_JIS <-> EUC-JP, lossless in both directions: for every byte string s,
// euc_to_sjis(sjis_to_euc(s)) == s, and no byte >= 0x80 of s becomes ASCII.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "source/byte_runs.h"
#include "source/internal_form.h"

// Converts Shift_JIS text (up to its first zero byte) to the internal EUC-JP form.
std::string sjis_to_euc(std::string_view text);

// Shift_JIS text converted a step at a time, as it is read. The text is
// size bytes followed by a zero byte; it ends at its first zero byte and,
// with text_mode (text-mode reading still to be done), at its first 0x1A,
// and then every CR LF is read as one LF (a lone CR stays).
struct sjis_step {
    std::size_t taken;    // bytes of the Shift_JIS text used
    std::size_t written;  // bytes of the internal form written
};
// Converts whole characters from text into the room bytes at out, as many as
// fit, stopping at the end of the text and before the first character whose
// form is a stop byte (a CR LF read as LF counts as its LF). A character is
// never split: one whose form does not fit is left for the next step.
sjis_step sjis_to_euc_step(const char *text, std::size_t size, char *out, std::size_t room, bool text_mode,
                           stop_bytes stops = {});
// Converts the one character at the start of text (as above, not at its
// end) into out, which has room for max_internal_char bytes.
sjis_step sjis_to_euc_char(const char *text, char *out, bool text_mode);
// Whether text (as above) is at its end.
inline bool sjis_text_ended(const char *text, bool text_mode)
{
    return *text == '\0' || (text_mode && *text == '\x1A');
}
// Whether the character at the start of text (as above) reads as a stop byte.
inline bool sjis_stops_at(const char *text, bool text_mode, stop_bytes stops)
{
    bool crlf = text_mode && text[0] == '\r' && text[1] == '\n';
    return stops.has(static_cast<unsigned char>(text[crlf]));
}

// Converts internal EUC-JP text (up to its first zero byte) back to Shift_JIS.
std::string euc_to_sjis(std::string_view text);

// Internal text on its way out, made into the bytes of the output in one
// pass: converted back to Shift_JIS with every line feed written as CR LF
// (euc_to_sjis is the same with the line feeds left as they are). It works piece by piece into a bounded buffer
// and never splits a character, neither where a piece of text ends (but for
// the last) nor where the buffer is full. The first zero byte ends the text,
// for the pieces after it too.
class output_encoder {
public:
    explicit output_encoder(bool crlf_line_ends = true) : line_ends(crlf_line_ends) {}

    // Converts the front of the size bytes at text into out, which has room
    // for room bytes (at least 2); returns the bytes written and sets read to
    // the bytes of text used up. last says that no text follows this piece.
    std::size_t encode(const char *text, std::size_t size, bool last, char *out, std::size_t room,
                       std::size_t &read);

private:
    bool line_ends;      // a line feed is written as CR LF
    bool ended = false;  // a zero byte was met: nothing more is written
};

// A path (in the code page of paths) as it is written into the output, in
// markers and for __FILE__: converted in, so the output shows its own bytes.
inline std::string path_for_output(std::string_view path) { return sjis_to_euc(path); }
