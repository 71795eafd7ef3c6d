// The process-wide settings that only tests change, and what is exported
// only for tests to look at: the one list of them. Each is defined by the
// code it steers and keeps its value from call to call (reset_run_state
// puts none of them back; a test that changes one restores it). This header
// includes nothing of the core, so that every layer may include it
// (tests/structure/check_layers.py lets it, and it alone, be included from
// below the driver).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Scanner (scanner.cpp).

// One byte per read and one byte copied per match, the reference behaviour, instead of the largest runs.
extern bool scanner_single_byte_input;
// The most bytes the scanner reads past the start of a match (more is the fatal buffer overflow); tests lower it.
extern std::size_t scanner_buffer_limit;
// The default keeps the flex reference's int arithmetic on its buffer's size from overflowing.
constexpr std::size_t default_scanner_buffer_limit = (INT_MAX - 2) / 2;

// Sources and output (include_stack.cpp, output_text.cpp, conversion.cpp).

// The most bytes one read of the include stack hands over; tests lower it to meet the edges between reads.
extern std::size_t source_read_limit;
// The include stack's frames, the top last: exported so that tests can count them and push frames of their own.
class include_frame;
extern std::vector<std::unique_ptr<include_frame>> include_stack;
// How long the output text grows before it is written out during a run; tests lower it, down to 1.
extern std::size_t output_piece_size;
constexpr std::size_t default_output_piece_size = std::size_t{1} << 20;
namespace conversion_blocks {
enum class block_code : unsigned char;
// Which block implementation the conversions call (conversion_blocks.h); tests set each in turn.
extern block_code chosen;
}  // namespace conversion_blocks

// Symbols (macro_table.cpp).

// The definition count at which the macro table numbers its definitions again from 0; tests lower it to reach that.
extern std::uint32_t macro_order_limit;

// Platform (platform_posix_output.cpp, platform_win32.cpp).

// Whether a replacement output file may be written unnamed until complete; tests turn it off for the named way.
extern bool platform_unnamed_output_files;
