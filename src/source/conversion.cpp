#include "source/conversion.h"

#include <cstdint>
#include <cstring>

#include "byte_class.h"
#include "source/byte_vectors.h"
#include "source/conversion_blocks.h"

namespace {

using namespace internal_form;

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

using namespace byte_vectors;

// Length of the run of plain ASCII that v starts with: up to its first byte
// 0x80 or above, zero, CR, 0x1A or stop byte, or all of it. Only the first
// stop_count stop bytes are looked at (the others are zero).
template <int stop_count>
std::size_t ascii_run_length(byte_vector v, stop_bytes stops)
{
    auto ends = ((signed_vector)v < 0) | (v == 0) | (v == '\r') | (v == 0x1A) | (v == stops.bytes[0]);
    if constexpr (stop_count > 1)
        ends |= (v == stops.bytes[1]) | (v == stops.bytes[2]);
    return first_set_lane(ends);
}

// The same on the way out: up to the first byte 0x80 or above, zero or LF.
std::size_t output_ascii_run_length(byte_vector v)
{
    return first_set_lane(((signed_vector)v < 0) | (v == 0) | (v == '\n'));
}

// Eight two-byte characters at a time: the vector seen as eight pairs of
// lead byte (low half, the first byte) and trail byte (high half).
typedef std::uint16_t pair_vector __attribute__((vector_size(vector_bytes)));

// All ones in the lanes of v that lie in low-high, zero in the others.
template <unsigned low, unsigned high, class vector>
vector in_range(vector v)
{
    return (vector)((vector)(v - low) <= high - low);
}

// The eight pairs at p, split into their first and second bytes.
void load_pairs(const byte *p, pair_vector &first, pair_vector &second)
{
    pair_vector pair;
    std::memcpy(&pair, p, sizeof pair);
    first = pair & 0xFF;
    second = pair >> 8;
}

// Writes eight pairs of first and second bytes, sixteen bytes at w.
void store_pairs(byte *w, pair_vector first, pair_vector second)
{
    pair_vector pairs = first | (second << 8);
    std::memcpy(w, &pairs, sizeof pairs);
}

// How many lanes of valid, from the first on, are set.
std::size_t leading_pairs(pair_vector valid)
{
    std::uint64_t low, high;
    std::memcpy(&low, &valid, 8);
    std::memcpy(&high, reinterpret_cast<const char *>(&valid) + 8, 8);
    if (~low)
        return static_cast<std::size_t>(__builtin_ctzll(~low)) / 16;
    if (~high)
        return 4 + static_cast<std::size_t>(__builtin_ctzll(~high)) / 16;
    return 8;
}

// Converts the pairs at s that are characters of JIS X 0208 (lead byte
// 0x81-0x9F or 0xE0-0xEF, then a trail byte) into their two bytes each at w,
// the arithmetic of encode_high in every lane; writes sixteen bytes and
// says how many pairs from the first on were such characters.
std::size_t convert_pairs(const byte *s, byte *w)
{
    pair_vector s1, s2;
    load_pairs(s, s1, s2);
    pair_vector lead = in_range<0x81, 0x9F>(s1) | in_range<0xE0, 0xEF>(s1);
    pair_vector trail = in_range<0x40, 0x7E>(s2) | in_range<0x80, 0xFC>(s2);
    std::size_t pairs = leading_pairs(lead & trail);
    if (pairs == 0)
        return 0;
    // Masks are 0xFFFF where true: adding one subtracts 1.
    pair_vector upper_half = (pair_vector)(s2 >= 0x9F), lower_rows = (pair_vector)(s1 <= 0x9F);
    pair_vector k = 0x61 + (lower_rows & 0x80) + upper_half;                 // 0xE1 0xE0 0x161 0x160, mod 256
    pair_vector m = 0x1F - (pair_vector)(s2 >= 0x7F) + (upper_half & 0x5E);  // 0x1F 0x20 0x7E
    store_pairs(w, ((2 * s1 - k) | 0x80) & 0xFF, ((s2 - m) | 0x80) & 0xFF);
    return pairs;
}

// The way back for the pairs at r whose first byte is a row byte (0x80 or
// above, no escape) and whose second is not zero: their Shift_JIS bytes,
// the arithmetic of decode_first and decode_second in every lane; writes
// sixteen bytes at w and says how many pairs from the first on were such.
std::size_t decode_pairs(const byte *r, byte *w)
{
    pair_vector row, cell;
    load_pairs(r, row, cell);
    std::size_t pairs = leading_pairs((pair_vector)(row >= 0x80) & (pair_vector)(row != single_escape) &
                                      (pair_vector)(row != triple_lead) & (pair_vector)(cell != 0));
    if (pairs == 0)
        return 0;
    pair_vector a = row & 0x7F, b = cell & 0x7F;
    // Masks are 0xFFFF where true: subtracting one adds 1.
    pair_vector first = ((a + 0xE1 + ((pair_vector)(a >= 0x5F) & 0x80)) >> 1) & 0xFF;
    pair_vector odd = (pair_vector)((a & 1) != 0);
    store_pairs(w, first, ((odd & (b + 0x1F - (pair_vector)(b >= 0x60))) | (~odd & (b + 0x7E))) & 0xFF);
    return pairs;
}

// The way back for the escaped bytes among the eight pairs at r (0x8E, then
// a byte that is neither zero nor a line feed), from the first on: writes
// the escaped bytes, eight bytes at w, and says how many pairs were such.
std::size_t decode_escaped(const byte *r, byte *w)
{
    pair_vector row, cell;
    load_pairs(r, row, cell);
    std::size_t pairs =
        leading_pairs((pair_vector)(row == single_escape) & (pair_vector)(cell != 0) & (pair_vector)(cell != '\n'));
    if (pairs == 0)
        return 0;
    typedef byte half_vector __attribute__((vector_size(vector_bytes / 2)));
    half_vector escaped = __builtin_convertvector(cell, half_vector);
    std::memcpy(w, &escaped, sizeof escaped);
    return pairs;
}

// Converts the half-width katakana among the eight bytes at s, from the
// first on, into their escaped form (0x8E, byte) at w; writes sixteen bytes
// and says how many it converted.
std::size_t convert_katakana(const byte *s, byte *w)
{
    typedef byte half_vector __attribute__((vector_size(vector_bytes / 2)));
    half_vector v;
    std::memcpy(&v, s, sizeof v);
    half_vector kana = in_range<0xA1, 0xDF>(v);
    std::uint64_t is_kana;
    std::memcpy(&is_kana, &kana, 8);
    pair_vector escaped = (__builtin_convertvector(v, pair_vector) << 8) | single_escape;
    std::memcpy(w, &escaped, sizeof escaped);
    return ~is_kana ? static_cast<std::size_t>(__builtin_ctzll(~is_kana)) / 8 : 8;
}

bool forms_character(const byte *s)
{
    return is_cp932_lead(s[0]) && is_cp932_trail(s[1]);
}

// The internal form of the character at s, a byte 0x80 or above followed by
// at least one more byte (the zero byte after the text at the latest):
// writes it at w and says how many bytes of s it takes.
std::size_t encode_high(const byte *s, byte *w, std::size_t &written)
{
    if (!forms_character(s)) {
        // Half-width katakana and every byte that forms no character.
        w[0] = single_escape;
        w[1] = s[0];
        written = 2;
        return 1;
    }
    byte s1 = s[0], s2 = s[1];
    if (s1 >= 0xF0) {
        w[0] = triple_lead;
        w[1] = static_cast<byte>(0xA1 + 2 * (s1 - 0xF0) + (s2 >= 0x9F));
        w[2] = static_cast<byte>(0xA0 + tables.cell[s2]);
        written = 3;
    } else {
        w[0] = tables.encode_first[s2 >= 0x9F][s1];
        w[1] = tables.encode_second[s2];
        written = 2;
    }
    return 2;
}

// Size of the internal form of the character at s (as for encode_high).
std::size_t high_form_size(const byte *s)
{
    if (!forms_character(s))
        return 2;
    return s[0] >= 0xF0 ? 3 : 2;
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

// The conversion step for stop sets of at most stop_count bytes, so that the
// common sets of one byte or none cost no more than that.
template <int stop_count>
sjis_step convert_step(const char *text, std::size_t size, char *out, std::size_t room, bool text_mode,
                       stop_bytes stops)
{
    const byte *s = bytes(text), *const s_end = s + size;
    byte *const w_begin = reinterpret_cast<byte *>(out);
    byte *w = w_begin;
    // Counted, not compared with an end pointer: the room may be any size_t.
    auto left = [&] { return room - static_cast<std::size_t>(w - w_begin); };
    // One character on its own; false at the end of the text, before a stop
    // byte and when its form does not fit.
    auto convert_one = [&] {
        if (*s >= 0x80) {
            if (left() < high_form_size(s))
                return false;
            std::size_t written;
            s += encode_high(s, w, written);
            w += written;
            return true;
        }
        if (sjis_text_ended(reinterpret_cast<const char *>(s), text_mode) ||
            sjis_stops_at(reinterpret_cast<const char *>(s), text_mode, stops))
            return false;
        if (text_mode && s[0] == '\r' && s[1] == '\n')
            ++s;  // the CR of a CR LF goes
        *w++ = *s++;
        return true;
    };

    auto blocks_fit = [&] { return left() >= block_room && static_cast<std::size_t>(s_end - s) >= block_bytes; };

    // Whole vectors while the text and the room have them: runs of ASCII are
    // copied as they are, runs of two-byte characters and of half-width
    // katakana converted eight at a time; other bytes get a look of their own.
    while (left() >= vector_bytes && static_cast<std::size_t>(s_end - s) >= vector_bytes) {
        if (conversion_uses_blocks && blocks_fit()) {
            convert_blocks(s, s_end, w, left(), text_mode, stops.bytes);
            if (blocks_fit() && !convert_one())  // stopped before a character that takes a look of its own
                break;
            continue;
        }
        byte_vector v = load_vector(s);
        if (std::size_t run = ascii_run_length<stop_count>(v, stops)) {
            std::memcpy(w, &v, vector_bytes);  // only the run counts
            s += run;
            w += run;
            continue;
        }
        byte c = *s;
        if (c >= 0x80) {
            if (is_halfwidth_katakana(c)) {
                std::size_t kana = convert_katakana(s, w);
                s += kana;
                w += 2 * kana;
                continue;
            }
            if (std::size_t pairs = c < 0xF0 ? convert_pairs(s, w) : 0) {
                s += 2 * pairs;
                w += 2 * pairs;
                continue;
            }
        }
        if (!convert_one())
            break;
    }
    while (left() > 0 && convert_one()) {
    }
    return {static_cast<std::size_t>(s - bytes(text)), static_cast<std::size_t>(w - w_begin)};
}

}  // namespace

sjis_step sjis_to_euc_step(const char *text, std::size_t size, char *out, std::size_t room, bool text_mode,
                           stop_bytes stops)
{
    if (stops.bytes[1] == 0 && stops.bytes[2] == 0)
        return convert_step<1>(text, size, out, room, text_mode, stops);
    return convert_step<3>(text, size, out, room, text_mode, stops);
}

sjis_step sjis_to_euc_char(const char *text, char *out, bool text_mode)
{
    const byte *s = bytes(text);
    if (*s >= 0x80) {
        std::size_t written;
        std::size_t taken = encode_high(s, reinterpret_cast<byte *>(out), written);
        return {taken, written};
    }
    bool crlf = text_mode && s[0] == '\r' && s[1] == '\n';
    out[0] = static_cast<char>(s[crlf]);
    return {crlf ? 2u : 1u, 1};
}

std::string sjis_to_euc(std::string_view text)
{
    std::string in(up_to_zero(text));  // followed by its zero byte
    std::string out(2 * in.size(), '\0');  // no byte takes more than two
    out.resize(sjis_to_euc_step(in.c_str(), in.size(), &out[0], out.size(), false).written);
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
    auto blocks_fit = [&] {
        return static_cast<std::size_t>(end - r) >= block_bytes && static_cast<std::size_t>(w_end - w) >= block_room;
    };
    while (r < end) {
        if (conversion_uses_blocks && blocks_fit()) {
            decode_blocks(r, end, w, w_end);
            if (!blocks_fit())
                continue;
            // Stopped before a character that takes a look of its own.
        }
        byte c = *r;
        if (c < 0x80) {
            bool whole_vector = end - r >= static_cast<std::ptrdiff_t>(vector_bytes) &&
                                w_end - w >= static_cast<std::ptrdiff_t>(vector_bytes);
            std::size_t plain = whole_vector ? output_ascii_run_length(load_vector(r)) : 0;
            if (plain > 0) {
                std::memcpy(w, r, vector_bytes);  // the bytes past the plain ones are written over next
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
        if (end - r >= static_cast<std::ptrdiff_t>(vector_bytes) &&
            w_end - w >= static_cast<std::ptrdiff_t>(vector_bytes)) {
            if (std::size_t pairs = decode_pairs(r, w)) {
                r += 2 * pairs;
                w += 2 * pairs;
                continue;
            }
            if (std::size_t escaped = decode_escaped(r, w)) {
                r += 2 * escaped;
                w += escaped;
                continue;
            }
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
