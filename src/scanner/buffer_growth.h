// How far the scanner's buffer grows when flex asks for more room.
#pragma once

#include <cstddef>

// flex has doubled old_size into asked and moves the unfinished match to the
// start of the grown buffer, walking it again. Growing fourfold instead cuts
// those moves and walks from one to two times a long match to a third to four
// thirds of it. So: four times old_size where limit allows it, else asked
// where it allows that, else 0 (refused: the match does not fit).
constexpr std::size_t grown_buffer_size(std::size_t old_size, std::size_t asked, std::size_t limit)
{
    if (old_size <= limit / 4 && 4 * old_size >= asked)
        return 4 * old_size;
    return asked <= limit ? asked : 0;
}
