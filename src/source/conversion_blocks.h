// Mixed text converted a block of 32 bytes at a time, whatever its mix of
// ASCII, two-byte characters and half-width katakana, where the processor
// has the vectors for it. The build picks the implementation for the
// processor (conversion_blocks_x86.cpp, conversion_blocks_none.cpp); the
// conversion steps in conversion.cpp call it and go on a character at a
// time wherever a block stops. The forms are byte for byte those of the
// character-at-a-time code.
#pragma once

#include <cstddef>

#include "source/internal_form.h"

// 32 bytes of text at a time, into room for the 64 they may become.
constexpr std::size_t block_bytes = 32, block_room = 2 * block_bytes;

// Whether the blocks run here: set where the processor has what they need.
// Tests turn it off to compare with the character-at-a-time code.
extern bool conversion_uses_blocks;

// Shift_JIS at s to the internal form at w (room bytes), block after block.
// A block ends before the first character that takes a look of its own (a
// zero, CR in text mode, 0x1A in text mode, one of the three stop bytes
// (ASCII; zero where unused), a lead of the three-byte forms or without a
// trail, a lead in the last byte); the blocks stop there, or where the text
// or the room has no whole block left.
void convert_blocks(const internal_form::byte *&s, const internal_form::byte *s_end, internal_form::byte *&w,
                    std::size_t room, bool text_mode, const internal_form::byte (&stops)[3]);

// The internal form at r to Shift_JIS with CR LF line ends at w, block after
// block. A block ends before the first character that takes a look of its
// own (a zero byte, a three-byte form, a first byte whose second is not a
// high byte, a first byte in the last byte); the blocks stop there, or where
// the text or the room has no whole block left.
void decode_blocks(const internal_form::byte *&r, const internal_form::byte *end, internal_form::byte *&w,
                   internal_form::byte *w_end);
