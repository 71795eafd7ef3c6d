// The conversions' blocks in GCC's generic vectors of 16 bytes, for every
// processor: runs of ASCII copied a vector at a time, runs of two-byte
// characters and of half-width katakana converted eight at a time. Any other
// character is left to the character step.
#include <cstdint>
#include <cstring>

#include "byte_class.h"
#include "source/byte_vectors.h"
#include "source/conversion_blocks.h"

namespace conversion_blocks {

namespace {

using namespace byte_vectors;
using namespace internal_form;

// The vector seen as eight pairs of first byte (low half) and second byte
// (high half).
typedef std::uint16_t pair_vector __attribute__((vector_size(vector_bytes)));
typedef byte half_vector __attribute__((vector_size(vector_bytes / 2)));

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

// Length of the run of plain ASCII that v starts with: up to its first byte
// 0x80 or above, zero, stop byte or one of cr and eof (zero where text mode
// is off), or all of it. Only the first stop_count stop bytes are looked at
// (the others are zero).
template <int stop_count>
std::size_t ascii_run_length(byte_vector v, const byte (&stops)[3], byte cr, byte eof)
{
    auto ends = ((signed_vector)v < 0) | (v == 0) | (v == cr) | (v == eof) | (v == stops[0]);
    if constexpr (stop_count > 1)
        ends |= (v == stops[1]) | (v == stops[2]);
    return first_set_lane(ends);
}

// The same on the way out: up to the first byte 0x80 or above, zero or
// line_feed (zero where line feeds are plain).
std::size_t output_run_length(byte_vector v, byte line_feed)
{
    return first_set_lane(((signed_vector)v < 0) | (v == 0) | (v == line_feed));
}

// Converts the pairs at s that are characters of JIS X 0208 (lead byte
// 0x81-0x9F or 0xE0-0xEF, then a trail byte) into their two bytes each at w;
// writes sixteen bytes and says how many pairs from the first on were such.
inline __attribute__((always_inline)) std::size_t convert_pairs(const byte *s, byte *w)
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

// Converts the half-width katakana among the eight bytes at s, from the
// first on, into their escaped form (0x8E, byte) at w; writes sixteen bytes
// and says how many it converted.
std::size_t convert_katakana(const byte *s, byte *w)
{
    half_vector v;
    std::memcpy(&v, s, sizeof v);
    half_vector kana = in_range<0xA1, 0xDF>(v);
    std::uint64_t is_kana;
    std::memcpy(&is_kana, &kana, 8);
    pair_vector escaped = (__builtin_convertvector(v, pair_vector) << 8) | single_escape;
    std::memcpy(w, &escaped, sizeof escaped);
    return ~is_kana ? static_cast<std::size_t>(__builtin_ctzll(~is_kana)) / 8 : 8;
}

// The way back for the pairs at r whose first byte is a row byte (0x80 or
// above, no escape) and whose second is not zero: their Shift_JIS bytes;
// writes sixteen bytes at w and says how many pairs from the first on were
// such.
inline __attribute__((always_inline)) std::size_t decode_pairs(const byte *r, byte *w)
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
    half_vector escaped = __builtin_convertvector(cell, half_vector);
    std::memcpy(w, &escaped, sizeof escaped);
    return pairs;
}

// Counted, not compared with an end pointer: the room may be any size_t.
bool blocks_fit(const byte *s, const byte *s_end, const byte *w, const byte *w_begin, std::size_t room)
{
    return static_cast<std::size_t>(s_end - s) >= block_bytes &&
           room - static_cast<std::size_t>(w - w_begin) >= block_room;
}

// convert_vector16 for stop sets of at most stop_count bytes, so that the
// common sets of one byte or none cost no more than that.
template <int stop_count>
void convert_runs(const byte *&s, const byte *s_end, byte *&w, std::size_t room, bool text_mode,
                  const byte (&stops)[3])
{
    const byte cr = text_mode ? '\r' : 0, eof = text_mode ? 0x1A : 0;
    for (const byte *const w_begin = w; blocks_fit(s, s_end, w, w_begin, room);) {
        if (*s < 0x80) {
            std::size_t run = ascii_run_length<stop_count>(load_vector(s), stops, cr, eof);
            if (run == 0)
                return;
            std::memcpy(w, s, vector_bytes);  // only the run counts
            s += run;
            w += run;
        } else if (is_halfwidth_katakana(*s)) {
            std::size_t kana = convert_katakana(s, w);
            s += kana;
            w += 2 * kana;
        } else if (std::size_t pairs = *s < 0xF0 ? convert_pairs(s, w) : 0) {
            s += 2 * pairs;
            w += 2 * pairs;
        } else {
            return;
        }
    }
}

// decode_vector16 with the line-end step on or off.
template <bool line_ends>
void decode_runs(const byte *&r, const byte *end, byte *&w, byte *w_end)
{
    constexpr byte line_feed = line_ends ? '\n' : 0;
    while (static_cast<std::size_t>(end - r) >= block_bytes && static_cast<std::size_t>(w_end - w) >= block_room) {
        if (*r < 0x80) {
            std::size_t run = output_run_length(load_vector(r), line_feed);
            if (run) {
                std::memcpy(w, r, vector_bytes);  // the bytes past the run are written over next
                r += run;
                w += run;
            } else if (line_ends && *r == '\n') {
                *w++ = '\r';
                *w++ = *r++;
            } else {
                return;
            }
        } else if (std::size_t pairs = decode_pairs(r, w)) {
            r += 2 * pairs;
            w += 2 * pairs;
        } else if (std::size_t escaped = decode_escaped(r, w)) {
            r += 2 * escaped;
            w += escaped;
        } else {
            return;
        }
    }
}

}  // namespace

void convert_vector16(const byte *&s, const byte *s_end, byte *&w, std::size_t room, bool text_mode,
                      const byte (&stops)[3])
{
    if (stops[1] == 0 && stops[2] == 0)
        convert_runs<1>(s, s_end, w, room, text_mode, stops);
    else
        convert_runs<3>(s, s_end, w, room, text_mode, stops);
}

void decode_vector16(const byte *&r, const byte *end, byte *&w, byte *w_end, bool line_ends)
{
    if (line_ends)
        decode_runs<true>(r, end, w, w_end);
    else
        decode_runs<false>(r, end, w, w_end);
}

}  // namespace conversion_blocks
