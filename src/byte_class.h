// Byte classes of our own, from one table: they do not depend on the locale
// or on the signedness of char. Every part of sjpp that asks what a byte is
// asks here (the scanner's rule table spells the same classes in flex's
// notation; a test runs every byte through both).
#pragma once

#include <cstddef>
#include <cstdint>

namespace byte_class {

enum : std::uint16_t {
    ascii_letter = 1 << 0,     // A-Z a-z
    ascii_digit = 1 << 1,      // 0-9
    blank = 1 << 2,            // space, tab
    directive_space = 1 << 3,  // space, tab, LF, VT, FF, CR: what separates directive words
    ident_start = 1 << 4,      // what begins an identifier in text: letters, _, $, 0x80-0xFF
    ident_part = 1 << 5,       // what continues one: letters, digits, _, 0x80-0xFF
    cp932_lead = 1 << 6,       // first byte of a code page 932 two-byte character
    cp932_trail = 1 << 7,      // second byte of one
    halfwidth_katakana = 1 << 8,
    // Bytes that can begin no rule of the scanner's start condition but its
    // one-byte copy rule, so a run of them may be copied as one match. Never
    // a line feed (lines are counted per match) nor 0x00 (flex's end mark).
    plain_in_text = 1 << 9,            // INITIAL: none of LF " ' # / and no identifier byte
    plain_in_block_comment = 1 << 10,  // not LF or *
    plain_in_line_comment = 1 << 11,   // not LF
    plain_in_string = 1 << 12,         // not LF, " or backslash
    plain_in_char = 1 << 13,           // not LF, ' or backslash
    plain_in_verbatim = 1 << 14,       // not LF; " too, as a run never starts a line
    plain_in_directive = 1 << 15,      // not LF, / or backslash (taken into the line, not copied)
};

struct table_type {
    std::uint16_t bits[256];
};

constexpr table_type make_table()
{
    table_type t{};
    for (int b = 0; b < 256; ++b) {
        std::uint16_t c = 0;
        bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        bool digit = b >= '0' && b <= '9';
        bool high = b >= 0x80;
        if (letter)
            c |= ascii_letter;
        if (digit)
            c |= ascii_digit;
        if (b == ' ' || b == '\t')
            c |= blank;
        if (b == ' ' || (b >= '\t' && b <= '\r'))
            c |= directive_space;
        if (letter || b == '_' || b == '$' || high)
            c |= ident_start;
        if (letter || digit || b == '_' || high)
            c |= ident_part;
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            c |= cp932_lead;
        if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC))
            c |= cp932_trail;
        if (b >= 0xA1 && b <= 0xDF)
            c |= halfwidth_katakana;
        if (b != 0 && b != '\n') {
            bool starts_identifier = letter || b == '_' || b == '$' || high;
            if (!starts_identifier && b != '"' && b != '\'' && b != '#' && b != '/')
                c |= plain_in_text;
            if (b != '*')
                c |= plain_in_block_comment;
            c |= plain_in_line_comment | plain_in_verbatim;
            if (b != '"' && b != '\\')
                c |= plain_in_string;
            if (b != '\'' && b != '\\')
                c |= plain_in_char;
            if (b != '/' && b != '\\')
                c |= plain_in_directive;
        }
        t.bits[b] = c;
    }
    return t;
}

inline constexpr table_type table = make_table();

constexpr bool has(unsigned char b, std::uint16_t classes) { return (table.bits[b] & classes) != 0; }

}  // namespace byte_class

constexpr bool is_ascii_letter(unsigned char b) { return byte_class::has(b, byte_class::ascii_letter); }
constexpr bool is_ascii_digit(unsigned char b) { return byte_class::has(b, byte_class::ascii_digit); }
constexpr bool is_blank(unsigned char b) { return byte_class::has(b, byte_class::blank); }
constexpr bool is_directive_space(unsigned char b) { return byte_class::has(b, byte_class::directive_space); }
constexpr bool is_ident_start(unsigned char b) { return byte_class::has(b, byte_class::ident_start); }
constexpr bool is_ident_part(unsigned char b) { return byte_class::has(b, byte_class::ident_part); }
constexpr bool is_cp932_lead(unsigned char b) { return byte_class::has(b, byte_class::cp932_lead); }
constexpr bool is_cp932_trail(unsigned char b) { return byte_class::has(b, byte_class::cp932_trail); }
constexpr bool is_halfwidth_katakana(unsigned char b) { return byte_class::has(b, byte_class::halfwidth_katakana); }

// The first and further bytes of a macro name: ASCII letters, digits and '_'.
constexpr bool is_name_start(unsigned char b) { return is_ascii_letter(b) || b == '_'; }
constexpr bool is_name_part(unsigned char b) { return is_name_start(b) || is_ascii_digit(b); }

// An ASCII letter in lower case; every other byte as it is.
constexpr char ascii_lower(char c)
{
    return is_ascii_letter(static_cast<unsigned char>(c)) && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length (1 or 2) of the code page 932 character that starts at s[i], of n bytes.
constexpr std::size_t cp932_char_length(const char *s, std::size_t i, std::size_t n)
{
    return (i + 1 < n && is_cp932_lead(static_cast<unsigned char>(s[i])) &&
            is_cp932_trail(static_cast<unsigned char>(s[i + 1])))
               ? 2
               : 1;
}
