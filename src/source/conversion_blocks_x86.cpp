// The conversions' blocks with AVX2, 32 bytes at a time, on processors that
// have it (asked once, when the library loads).
#include <cstdint>
#include <immintrin.h>

#include "source/conversion_blocks.h"

namespace conversion_blocks {

using namespace internal_form;

namespace {

// Byte shuffles that widen or narrow eight bytes: the control vectors of
// pshufb, where 0x80 makes a byte that is not taken from the source. A
// free byte of insert takes byte 8, where widen puts the filler.
struct shuffle_tables {
    byte insert[256][16];  // [marks]: a free byte before each marked byte of the eight
    byte drop[256][16];    // [marks]: the eight without the marked ones
};

constexpr shuffle_tables make_shuffles()
{
    shuffle_tables t{};
    for (int marks = 0; marks < 256; ++marks) {
        int inserted = 0, kept = 0;
        for (int i = 0; i < 8; ++i) {
            bool marked = (marks >> i) & 1;
            if (marked)
                t.insert[marks][inserted++] = 8;
            t.insert[marks][inserted++] = static_cast<byte>(i);
            if (!marked)
                t.drop[marks][kept++] = static_cast<byte>(i);
        }
        while (inserted < 16)
            t.insert[marks][inserted++] = 8;
        while (kept < 16)
            t.drop[marks][kept++] = 0x80;
    }
    return t;
}

constexpr shuffle_tables shuffles = make_shuffles();

#define WIDE __attribute__((target("avx2,popcnt")))
static_assert(sizeof(__m256i) == block_bytes, "a block is one vector");

WIDE inline __m256i splat(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// All ones in the lanes of v that lie in low-high (unsigned).
WIDE inline __m256i lanes_in(__m256i v, int low, int high)
{
    __m256i x = _mm256_sub_epi8(v, splat(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, splat(high - low)), x);
}

// All ones in the lanes of v that are low or above (unsigned).
WIDE inline __m256i lanes_from(__m256i v, int low) { return _mm256_cmpeq_epi8(_mm256_max_epu8(v, splat(low)), v); }

WIDE inline __m256i lanes_equal(__m256i v, int b) { return _mm256_cmpeq_epi8(v, splat(b)); }

WIDE inline unsigned lane_bits(__m256i flags) { return static_cast<unsigned>(_mm256_movemask_epi8(flags)); }

// All ones in the lanes whose bit of bits is set.
WIDE inline __m256i lanes_of(unsigned bits)
{
    __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)),
                                         _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                                          2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
    __m256i bit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32,
                                   64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// yes in the lanes whose flag has its top bit set, no in the others.
WIDE inline __m256i choose(__m256i flags, __m256i yes, __m256i no) { return _mm256_blendv_epi8(no, yes, flags); }

// Of the lanes in run (bits, lowest first) the first of each two: a run that
// starts at lane i has its firsts at i, i + 2, ... Adding a run's lowest bit
// carries through the run, which clears the runs that start on an even lane.
WIDE inline unsigned firsts_of_pairs(unsigned run)
{
    unsigned even_starts = run & ~(run << 1) & 0x55555555u;
    unsigned odd_runs = (run + even_starts) & run;
    return ((run & ~odd_runs) & 0x55555555u) | (odd_runs & 0xAAAAAAAAu);
}

// The bytes of v one lane down (each lane holds the byte after it) and one
// lane up (each holds the byte before it), across the two halves.
WIDE inline __m256i bytes_after(__m256i v) { return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 1); }

WIDE inline __m256i bytes_before(__m256i v)
{
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
}

// The eight bytes of v from lane 8 * q on, in the low half of a vector.
WIDE inline __m128i quarter(__m256i v, unsigned q)
{
    __m128i half = q < 2 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
    return q % 2 ? _mm_srli_si128(half, 8) : half;
}

// How many of the first n lanes lie in quarter q.
inline unsigned lanes_in_quarter(unsigned n, unsigned q) { return n > 8 * q ? (n - 8 * q < 8 ? n - 8 * q : 8) : 0; }

// The eight bytes at the low end of v widened: a free byte holding filler
// before each marked one.
WIDE inline __m128i widen(__m128i v, unsigned marks, int filler)
{
    __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffles.insert[marks]));
    return _mm_shuffle_epi8(_mm_unpacklo_epi64(v, _mm_set1_epi8(static_cast<char>(filler))), control);
}

// The eight bytes at the low end of v without the marked ones.
WIDE inline __m128i narrow(__m128i v, unsigned marks)
{
    return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffles.drop[marks])));
}

WIDE inline void store(byte *w, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(w), v); }
WIDE inline void store(byte *w, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(w), v); }

// The arithmetic of the character step in every lane: leads get their
// first byte from their trail (the next lane), trails their second from
// themselves, and other lanes stay.
WIDE inline __m256i pair_forms(__m256i v, unsigned leads, unsigned trails)
{
    __m256i lower_rows = _mm256_and_si256(lanes_in(v, 0x81, 0x9F), splat(0x80));
    __m256i k = _mm256_add_epi8(_mm256_add_epi8(splat(0x61), lower_rows),
                                lanes_from(bytes_after(v), 0x9F));  // 0xE1 0xE0 0x161 0x160, mod 256
    __m256i lead_form = _mm256_or_si256(_mm256_sub_epi8(_mm256_add_epi8(v, v), k), splat(0x80));
    __m256i m = _mm256_add_epi8(_mm256_sub_epi8(splat(0x1F), lanes_from(v, 0x7F)),
                                _mm256_and_si256(lanes_from(v, 0x9F), splat(0x5E)));  // 0x1F 0x20 0x7E
    __m256i trail_form = _mm256_or_si256(_mm256_sub_epi8(v, m), splat(0x80));
    return choose(lanes_of(leads), lead_form, choose(lanes_of(trails), trail_form, v));
}

// The lanes of v that the character step is to look at: those in specials
// that are no trail, leads of the three-byte forms, a lead in the last lane,
// and leads whose next byte is no trail byte.
WIDE inline unsigned convert_own_look(__m256i v, unsigned specials, unsigned leads)
{
    unsigned trails = leads << 1;
    unsigned trail_bytes = lane_bits(_mm256_or_si256(lanes_in(v, 0x40, 0x7E), lanes_in(v, 0x80, 0xFC)));
    return (specials & ~trails) | (leads & (lane_bits(lanes_in(v, 0xF0, 0xFC)) | 0x80000000u)) |
           ((trails & ~trail_bytes) >> 1);
}

// The zeros and stop bytes of v, and CR and 0x1A in text mode.
WIDE inline unsigned special_lanes(__m256i v, bool text_mode, const __m256i (&stop)[3])
{
    // Unused stop places hold zero, which is special anyway.
    __m256i special = _mm256_or_si256(_mm256_or_si256(lanes_equal(v, 0), _mm256_cmpeq_epi8(v, stop[0])),
                                      _mm256_or_si256(_mm256_cmpeq_epi8(v, stop[1]), _mm256_cmpeq_epi8(v, stop[2])));
    if (text_mode)
        special = _mm256_or_si256(special, _mm256_or_si256(lanes_equal(v, '\r'), lanes_equal(v, 0x1A)));
    return lane_bits(special);
}

// The first n lanes of set.
inline unsigned first_lanes(unsigned set, unsigned n) { return set & (n < block_bytes ? (1u << n) - 1 : ~0u); }

}  // namespace

// Lead bytes are told from trail bytes by their place in each run of bytes
// that could lead, the pairs converted in place, and an escape put before
// each single high byte by a shuffle.
WIDE void convert_avx2(const byte *&s_at, const byte *s_end, byte *&w_at, std::size_t room, bool text_mode,
                       const byte (&stops)[3])
{
    // Kept in registers: the stores through w could be to the pointers themselves.
    const byte *s = s_at;
    byte *w = w_at, *const w_begin = w;
    const __m256i stop[3] = {splat(stops[0]), splat(stops[1]), splat(stops[2])};
    while (static_cast<std::size_t>(s_end - s) >= block_bytes &&
           room - static_cast<std::size_t>(w - w_begin) >= block_room) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        unsigned high = lane_bits(v), specials = special_lanes(v, text_mode, stop);
        if ((high | specials) == 0) {
            store(w, v);
            s += block_bytes;
            w += block_bytes;
            continue;
        }
        unsigned leads = firsts_of_pairs(lane_bits(_mm256_or_si256(lanes_in(v, 0x81, 0x9F), lanes_in(v, 0xE0, 0xFC))));
        unsigned own_look = convert_own_look(v, specials, leads);
        unsigned n = own_look ? static_cast<unsigned>(__builtin_ctz(own_look)) : unsigned{block_bytes};
        if (n == 0)
            break;
        unsigned singles = first_lanes(high & ~leads & ~(leads << 1), n);
        __m256i form = pair_forms(v, leads, leads << 1);
        s += n;
        if (singles == 0) {
            // ASCII and pairs only (most blocks of Japanese text): the forms as they lie.
            store(w, form);
            w += n;
            continue;
        }
        for (unsigned q = 0; q < 4; ++q) {
            unsigned marks = (singles >> (8 * q)) & 0xFF;
            store(w, widen(quarter(form, q), marks, single_escape));
            w += lanes_in_quarter(n, q) + static_cast<unsigned>(__builtin_popcount(marks));
        }
    }
    s_at = s;
    w_at = w;
}

namespace {

// The arithmetic of the way back in every lane: firsts get their first
// byte from themselves, seconds their second from their first (the lane
// before); an escaped byte and other lanes stay.
WIDE inline __m256i row_cell_forms(__m256i v, unsigned firsts, unsigned escapes)
{
    __m256i a = _mm256_and_si256(v, splat(0x7F));
    __m256i first_form =
        _mm256_add_epi8(_mm256_avg_epu8(a, splat(0xE0)), _mm256_and_si256(lanes_from(a, 0x5F), splat(0x40)));
    // Its row's lowest bit in the top bit of each lane, all that the blend looks at.
    __m256i odd_row = _mm256_slli_epi16(bytes_before(v), 7);
    __m256i second_form = choose(odd_row, _mm256_sub_epi8(_mm256_add_epi8(a, splat(0x1F)), lanes_from(a, 0x60)),
                                 _mm256_add_epi8(a, splat(0x7E)));
    __m256i unescaped_seconds = lanes_of((firsts << 1) & ~(escapes << 1));
    return choose(lanes_of(firsts), first_form, choose(unescaped_seconds, second_form, v));
}

// The stores below write every quarter whole, at most 16 bytes each, each
// where the one before it ends: the lanes past n land past the end of what
// is written and are written over, within the room of a block.

// Writes the first n lanes of form at w without the dropped ones (all
// within the n), a CR before each line feed of feeds (the line feeds of the
// first n lanes) where line_ends; returns the bytes written.
template <bool line_ends>
WIDE inline unsigned store_narrowed(byte *w, __m256i form, unsigned n, unsigned dropped, unsigned feeds)
{
    for (unsigned q = 0; q < 4; ++q) {
        unsigned drop = (dropped >> (8 * q)) & 0xFF;
        __m128i kept = narrow(quarter(form, q), drop);
        unsigned count = 8 - static_cast<unsigned>(__builtin_popcount(drop));
        if constexpr (line_ends) {
            unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(kept, _mm_set1_epi8('\n'))));
            store(w, widen(kept, marks, '\r'));
            w += count + static_cast<unsigned>(__builtin_popcount(marks));
        } else {
            store(w, kept);
            w += count;
        }
    }
    return n - static_cast<unsigned>(__builtin_popcount(dropped)) +
           (line_ends ? static_cast<unsigned>(__builtin_popcount(feeds)) : 0);
}

// Writes the first n lanes of form at w with a CR before each lane in
// feeds (line feeds, all within the n); returns the bytes written.
WIDE inline unsigned store_widened(byte *w, __m256i form, unsigned n, unsigned feeds)
{
    for (unsigned q = 0; q < 4; ++q) {
        unsigned marks = (feeds >> (8 * q)) & 0xFF;
        store(w, widen(quarter(form, q), marks, '\r'));
        w += 8 + static_cast<unsigned>(__builtin_popcount(marks));
    }
    return n + static_cast<unsigned>(__builtin_popcount(feeds));
}

// decode_avx2 with the line-end step on or off.
template <bool line_ends>
WIDE void decode_blocks(const byte *&r_at, const byte *end, byte *&w_at, byte *w_end)
{
    const byte *r = r_at;  // in registers, as in convert_avx2
    byte *w = w_at;
    while (static_cast<std::size_t>(end - r) >= block_bytes && static_cast<std::size_t>(w_end - w) >= block_room) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(r));
        unsigned high = lane_bits(v), zeros = lane_bits(lanes_equal(v, 0));
        unsigned line_feeds = line_ends ? lane_bits(lanes_equal(v, '\n')) : 0;
        if ((high | line_feeds | zeros) == 0) {
            store(w, v);
            r += block_bytes;
            w += block_bytes;
            continue;
        }
        if ((high | zeros) == 0) {
            // ASCII with line feeds (most blocks of C text).
            w += store_widened(w, v, block_bytes, line_feeds);
            r += block_bytes;
            continue;
        }
        unsigned firsts = firsts_of_pairs(high);
        unsigned escapes = lane_bits(lanes_equal(v, single_escape)) & firsts;
        unsigned own_look = zeros | (firsts & (lane_bits(lanes_equal(v, triple_lead)) | 0x80000000u)) |
                            (((firsts << 1) & ~high) >> 1);
        unsigned n = own_look ? static_cast<unsigned>(__builtin_ctz(own_look)) : unsigned{block_bytes};
        if (n == 0)
            break;
        __m256i form = row_cell_forms(v, firsts, escapes);
        unsigned dropped = first_lanes(escapes, n);
        r += n;
        unsigned feeds = first_lanes(line_feeds, n);
        if ((dropped | feeds) == 0) {
            // Pairs and ASCII without line feeds (most blocks of Japanese text): the forms as they lie.
            store(w, form);
            w += n;
        } else if (dropped == 0) {
            w += store_widened(w, form, n, feeds);
        } else if (feeds == 0) {
            w += store_narrowed<false>(w, form, n, dropped, 0);
        } else {
            w += store_narrowed<line_ends>(w, form, n, dropped, feeds);
        }
    }
    r_at = r;
    w_at = w;
}

}  // namespace

// The first bytes of the pairs are told apart by their place in each run of
// high bytes, the pairs converted in place, and escapes dropped and a CR put
// before each LF by shuffles.
WIDE void decode_avx2(const byte *&r, const byte *end, byte *&w, byte *w_end, bool line_ends)
{
    if (line_ends)
        decode_blocks<true>(r, end, w, w_end);
    else
        decode_blocks<false>(r, end, w, w_end);
}

#undef WIDE

}  // namespace conversion_blocks
