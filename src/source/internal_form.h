// The internal form of text: EUC-JP, with every Shift_JIS byte string kept.
// ASCII is itself; a JIS X 0208 character (lead 0x81-0x9F or 0xE0-0xEF and a
// trail byte) is its row and cell bytes, 0xA1-0xFE each; a character of rows
// 95-120 (lead 0xF0-0xFC) is triple_lead, then its row less 94 and its cell;
// half-width katakana, and every other high byte that forms no character,
// is single_escape and the byte itself.
#pragma once

#include <cstddef>

namespace internal_form {
using byte = unsigned char;
constexpr byte single_escape = 0x8E;  // one byte carried as is
constexpr byte triple_lead = 0x8F;    // rows 95-120: lead bytes 0xF0-0xFC
}  // namespace internal_form

// The most bytes the internal form of one character takes.
constexpr std::size_t max_internal_char = 3;
