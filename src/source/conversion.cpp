#include "source/conversion.h"

#include <cstdint>
#include <cstring>

#include "byte_class.h"

namespace {

using byte = unsigned char;

constexpr byte single_escape = 0x8E;  // one byte carried as is
constexpr byte triple_lead = 0x8F;    // rows 95-120: lead bytes 0xF0-0xFC

std::string_view up_to_zero(std::string_view text)
{
    std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// The row and cell arithmetic of both directions, as tables (no branches
// on the bytes of mixed text).
struct conversion_tables {
    byte encode_first[2][256];  // [second byte >= 0x9F][lead byte 0x81-0xEF]
    byte encode_second[256];    // [trail byte]
    byte cell[256];             // [trail byte]: cell 1-94 within its row
    byte decode_first[128];     // [row byte & 0x7F]
    byte decode_second[2][128]; // [row odd][cell byte & 0x7F]
};

constexpr conversion_tables make_tables()
{
    conversion_tables t{};
    for (int s1 = 0; s1 < 256; ++s1)
        for (int high = 0; high < 2; ++high) {
            int k = s1 <= 0x9F ? (high ? 0xE0 : 0xE1) : (high ? 0x160 : 0x161);
            t.encode_first[high][s1] = static_cast<byte>(((2 * s1 - k) | 0x80) & 0xFF);
        }
    for (int s2 = 0; s2 < 256; ++s2) {
        int m = s2 < 0x7F ? 0x1F : s2 < 0x9F ? 0x20 : 0x7E;
        t.encode_second[s2] = static_cast<byte>(((s2 - m) | 0x80) & 0xFF);
        t.cell[s2] = static_cast<byte>(s2 <= 0x7E ? s2 - 0x3F : s2 <= 0x9E ? s2 - 0x40 : s2 - 0x9E);
    }
    for (int a = 0; a < 128; ++a) {
        t.decode_first[a] = static_cast<byte>(((a < 0x5F ? a + 0xE1 : a + 0x161) >> 1) & 0xFF);
        for (int odd = 0; odd < 2; ++odd)
            t.decode_second[odd][a] = static_cast<byte>((odd ? (a < 0x60 ? a + 0x1F : a + 0x20) : a + 0x7E) & 0xFF);
    }
    return t;
}

constexpr conversion_tables tables = make_tables();

bool ascii_word(const byte *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080ull) == 0;
}

bool forms_character(const byte *s, const byte *end)
{
    return s + 1 < end && is_cp932_lead(s[0]) && is_cp932_trail(s[1]);
}

// Bytes of the internal form of s: what encode writes.
std::size_t encoded_size(const byte *s, const byte *end)
{
    std::size_t size = 0;
    while (s < end) {
        if (*s < 0x80) {
            std::size_t n = end - s >= 8 && ascii_word(s) ? 8 : 1;
            s += n;
            size += n;
        } else if (forms_character(s, end)) {
            size += s[0] >= 0xF0 ? 3 : 2;
            s += 2;
        } else {
            size += 2;
            ++s;
        }
    }
    return size;
}

// Shift_JIS to the internal form.
void encode(const byte *s, const byte *end, byte *w)
{
    while (s < end) {
        if (*s < 0x80) {
            if (end - s >= 8 && ascii_word(s)) {
                std::memcpy(w, s, 8);
                s += 8;
                w += 8;
            } else {
                *w++ = *s++;
            }
        } else if (forms_character(s, end)) {
            byte s1 = s[0], s2 = s[1];
            if (s1 >= 0xF0) {
                *w++ = triple_lead;
                *w++ = static_cast<byte>(0xA1 + 2 * (s1 - 0xF0) + (s2 >= 0x9F));
                *w++ = static_cast<byte>(0xA0 + tables.cell[s2]);
            } else {
                *w++ = tables.encode_first[s2 >= 0x9F][s1];
                *w++ = tables.encode_second[s2];
            }
            s += 2;
        } else {
            // Half-width katakana and every byte that forms no character.
            *w++ = single_escape;
            *w++ = *s++;
        }
    }
}

// The Shift_JIS pair of the three-byte form 0x8F f g, or nothing for a
// JIS X 0212 character (which has no Shift_JIS form).
byte *decode_triple(byte f, byte g, byte *w)
{
    if (f >= 0xA1 && f <= 0xBA && g >= 0xA1 && g <= 0xFE) {
        int offset = f - 0xA1, cell = g - 0xA0;
        *w++ = static_cast<byte>(0xF0 + offset / 2);
        *w++ = static_cast<byte>((offset & 1) ? cell + 0x9E : cell <= 63 ? cell + 0x3F : cell + 0x40);
    }
    return w;
}

// The internal form back to Shift_JIS, writing at w while reading at r:
// never longer than its input but for a high byte at the very end, which
// takes one byte more.
byte *decode(const byte *r, const byte *end, byte *w)
{
    while (r < end) {
        byte c = *r;
        std::size_t left = static_cast<std::size_t>(end - r);
        if (c < 0x80) {
            if (left >= 8 && ascii_word(r)) {
                std::memmove(w, r, 8);
                r += 8;
                w += 8;
            } else {
                *w++ = c;
                ++r;
            }
        } else if (c == single_escape) {
            if (left >= 2)
                *w++ = r[1];
            r += left >= 2 ? 2 : 1;
        } else if (c == triple_lead) {
            if (left < 3)
                break;
            w = decode_triple(r[1], r[2], w);
            r += 3;
        } else {
            int a = c & 0x7F;
            int b = left >= 2 ? r[1] & 0x7F : 0;
            r += left >= 2 ? 2 : 1;
            *w++ = tables.decode_first[a];
            *w++ = tables.decode_second[a & 1][b];
        }
    }
    return w;
}

const byte *bytes(const char *p) { return reinterpret_cast<const byte *>(p); }

// The bytes of word (eight of the text, in memory order) that are 0x80 or
// above, zero bytes or line feeds: the high bit of each such byte is set.
// Exact for every byte (no carry crosses into the next one).
std::uint64_t special_bytes(std::uint64_t word)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, highs = 0x8080808080808080ull;
    std::uint64_t lf = word ^ 0x0A0A0A0A0A0A0A0Aull;
    std::uint64_t nonzero = ((word & low7) + low7) | word;
    std::uint64_t not_lf = ((lf & low7) + low7) | lf;
    return (word | ~nonzero | ~not_lf) & highs;
}

// Where the first flagged byte of a word lies in memory order.
std::size_t first_flagged(std::uint64_t flags)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
    else
        return static_cast<std::size_t>(__builtin_clzll(flags)) / 8;
}

// How many of the sixteen bytes at p, from the first, are plain ASCII: not
// 0x80 or above, not a zero byte and not a line feed.
std::size_t plain_ascii_prefix(const byte *p)
{
    std::uint64_t first, second;
    std::memcpy(&first, p, 8);
    std::memcpy(&second, p + 8, 8);
    if (std::uint64_t flags = special_bytes(first))
        return first_flagged(flags);
    if (std::uint64_t flags = special_bytes(second))
        return 8 + first_flagged(flags);
    return 16;
}

}  // namespace

std::string sjis_to_euc(std::string_view text)
{
    text = up_to_zero(text);
    const byte *begin = bytes(text.data()), *end = begin + text.size();
    std::string out(encoded_size(begin, end), '\0');
    encode(begin, end, reinterpret_cast<byte *>(&out[0]));
    return out;
}

std::string euc_to_sjis(std::string_view text)
{
    std::size_t n = up_to_zero(text).size();
    std::string converted(text.substr(0, n));
    converted.resize(n + 1);  // room for the second byte made from a high byte at the end
    byte *begin = reinterpret_cast<byte *>(&converted[0]);
    byte *written_end = decode(begin, begin + n, begin);
    converted.resize(static_cast<std::size_t>(written_end - begin));
    return converted;
}

std::size_t output_encoder::encode(const char *text, std::size_t size, bool last, char *out, std::size_t room,
                                   std::size_t &read)
{
    const byte *r = bytes(text), *const end = r + size;
    byte *w = reinterpret_cast<byte *>(out), *const w_end = w + room;
    if (ended)
        r = end;
    while (r < end) {
        byte c = *r;
        if (c < 0x80) {
            std::size_t plain = end - r >= 16 && w_end - w >= 16 ? plain_ascii_prefix(r) : 0;
            if (plain > 0) {
                std::memcpy(w, r, 16);  // the bytes past the plain ones are written over next
                r += plain;
                w += plain;
            } else if (c == '\n') {
                if (w_end - w < 2)
                    break;
                *w++ = '\r';
                *w++ = '\n';
                ++r;
            } else if (c == 0) {
                ended = true;
                r = end;
            } else {
                if (w == w_end)
                    break;
                *w++ = c;
                ++r;
            }
            continue;
        }
        // No character gives more than two bytes (CR LF included).
        if (w_end - w < 2)
            break;
        std::size_t left = static_cast<std::size_t>(end - r);
        if (left >= 2 && r[1] != 0) {
            // The usual cases: a whole two-byte character, a half-width katakana.
            if (c == single_escape && r[1] != '\n') {
                *w++ = r[1];
                r += 2;
                continue;
            }
            if (c != single_escape && c != triple_lead) {
                int a = c & 0x7F;
                *w++ = tables.decode_first[a];
                *w++ = tables.decode_second[a & 1][r[1] & 0x7F];
                r += 2;
                continue;
            }
        }
        // The bytes of this character that are there, up to a zero byte
        // (which ends the text); with fewer than it takes, it is cut short
        // by the end, or its rest is still to come.
        std::size_t need = c == triple_lead ? 3 : 2, have = 1;
        while (have < need && have < left && r[have] != 0)
            ++have;
        if (have < need && have == left && !last)
            break;
        if (c == single_escape) {
            if (have == 2) {
                if (r[1] == '\n')
                    *w++ = '\r';
                *w++ = r[1];
            }
            r += have;
        } else if (c == triple_lead) {
            if (have == 3)
                w = decode_triple(r[1], r[2], w);
            r += have;
        } else {
            // A high byte at the end: its second byte is made from the zero byte.
            int a = c & 0x7F;
            *w++ = tables.decode_first[a];
            *w++ = tables.decode_second[a & 1][0];
            r += 1;
        }
    }
    read = static_cast<std::size_t>(r - bytes(text));
    return static_cast<std::size_t>(w - reinterpret_cast<byte *>(out));
}
