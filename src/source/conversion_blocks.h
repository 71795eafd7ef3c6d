// Mixed text converted many bytes at a time, whatever its mix of ASCII,
// two-byte characters and half-width katakana. Two implementations of one
// interface: AVX2 blocks of 32 bytes (conversion_blocks_x86.cpp, built for
// x86, run where the processor has AVX2) and GCC's generic vectors of 16
// bytes (conversion_blocks_vector16.cpp, built everywhere). The steps in
// conversion.cpp call the one chosen here and go on a character at a time
// wherever it stops; the forms are byte for byte those of that character
// step.
#pragma once

#include <cstddef>

#include "driver/test_switches.h"
#include "source/internal_form.h"

namespace conversion_blocks {

using internal_form::byte;

// The blocks go on while the text has block_bytes left and the room
// block_room (a form is never more than twice as long as its text).
constexpr std::size_t block_bytes = 32, block_room = 2 * block_bytes;

// Shift_JIS at s to the internal form at w (room bytes), block after block,
// whole characters only. They never take a character that the character
// step stops at or reads in a way of its own (a zero, CR and 0x1A in text
// mode, one of the three stop bytes, ASCII, zero where unused), and stop
// before any other they leave to it (at the latest before a lead of the
// three-byte forms, a lead without a trail or a lead in a block's last byte).
using convert_function = void(const byte *&s, const byte *s_end, byte *&w, std::size_t room, bool text_mode,
                              const byte (&stops)[3]);
// The internal form at r back to Shift_JIS at w, with CR LF for each line
// feed where line_ends, block after block, whole characters only. They stop
// before a zero byte and before any character they leave to the character
// step (at the latest before a three-byte form, a first byte whose second is
// not a high byte, a first byte in a block's last byte).
using decode_function = void(const byte *&r, const byte *end, byte *&w, byte *w_end, bool line_ends);

convert_function convert_vector16;
decode_function decode_vector16;
#if SJPP_AVX2_BLOCKS
convert_function convert_avx2;  // to be called only where avx2_runs_here()
decode_function decode_avx2;
#endif

// The implementations the conversions may call (chosen, in test_switches.h);
// none, for comparisons, leaves everything to the character steps. chosen
// starts as none until the library's statics are set, then is the best
// that runs here.
enum class block_code : unsigned char { none, vector16, avx2 };

// Whether the AVX2 blocks are built in (SJPP_AVX2_BLOCKS, set by the build
// for x86) and the processor runs them.
bool avx2_runs_here();

inline void convert(const byte *&s, const byte *s_end, byte *&w, std::size_t room, bool text_mode,
                    const byte (&stops)[3])
{
#if SJPP_AVX2_BLOCKS
    if (chosen == block_code::avx2)
        return convert_avx2(s, s_end, w, room, text_mode, stops);
#endif
    if (chosen == block_code::vector16)
        convert_vector16(s, s_end, w, room, text_mode, stops);
}

inline void decode(const byte *&r, const byte *end, byte *&w, byte *w_end, bool line_ends)
{
#if SJPP_AVX2_BLOCKS
    if (chosen == block_code::avx2)
        return decode_avx2(r, end, w, w_end, line_ends);
#endif
    if (chosen == block_code::vector16)
        decode_vector16(r, end, w, w_end, line_ends);
}

}  // namespace conversion_blocks
