// The run's output, collected in EUC-JP. With -o naming a regular or a new
// file it is written out while the run goes on, into the new file beside the
// target, whenever output_text has grown to output_piece_size; otherwise
// (standard output, a device, a FIFO) it is kept whole and written at the
// end. Either way the target sees nothing unless the run succeeds.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

// A block of bytes that grows at its end: every emit appends to it, so the
// common case (room enough) is a copy and an add, inline.
class text_buffer {
public:
    text_buffer() = default;
    ~text_buffer() { release(); }
    text_buffer(const text_buffer &) = delete;
    text_buffer &operator=(const text_buffer &) = delete;

    void append(std::string_view text)
    {
        if (text.size() >= room - used)
            grow(text.size());
        std::memcpy(bytes + used, text.data(), text.size());
        used += text.size();
    }
    void append(std::size_t count, char c)
    {
        if (count >= room - used)
            grow(count);
        std::memset(bytes + used, c, count);
        used += count;
    }
    void push_back(char c)
    {
        if (room - used <= 1)
            grow(1);
        bytes[used++] = c;
    }
    std::string_view view() const { return std::string_view(bytes, used); }
    std::size_t size() const { return used; }
    bool empty() const { return used == 0; }
    void clear() { used = 0; }
    // Drops the first count bytes.
    void erase_front(std::size_t count);
    // Makes room for size bytes in all, so that appends up to it do not move the text.
    void reserve(std::size_t size);
    // Empties it and frees its storage.
    void release();

private:
    // Room for more bytes after the text (and one spare, so that a block is
    // always there); std::bad_alloc when there is no memory for it.
    void grow(std::size_t more);

    char *bytes = nullptr;
    std::size_t used = 0, room = 0;
};

extern text_buffer output_text;
// False inside a skipped conditional region: only line feeds are kept.
// Changed only by the conditional stack.
extern bool emit_enabled;
// The length at which output_text is passed on: output_piece_size while the
// output is written as it is produced, no limit while it is kept whole.
extern std::size_t output_flush_at;

// Passes output_text on, all but a character whose bytes are not all there yet.
void flush_output_text();

// Appends the text's line feeds only, for a skipped region.
void append_line_feeds_of(std::string_view text);

inline void emit_text(std::string_view text)
{
    if (emit_enabled)
        output_text.append(text);
    else
        append_line_feeds_of(text);
    if (output_text.size() >= output_flush_at)
        flush_output_text();
}

inline void emit_byte(char c)
{
    if (emit_enabled || c == '\n') {
        output_text.push_back(c);
        if (output_text.size() >= output_flush_at)
            flush_output_text();
    }
}

// Starts the run's output once its input has loaded. For a path naming a
// regular or a missing file it creates the new file the output goes into as
// it is produced; when that cannot be done, the failure is kept for
// write_output and the output is dropped as it comes. Otherwise the output is
// kept whole, with room made for expected_size bytes.
void start_output(const char *path, std::size_t expected_size);

// Told of every error: a failed run keeps nothing, so a new file being
// written is removed at once and the rest of the output is dropped as it
// comes. (Output kept whole is emptied by write_output.)
void output_run_failed();

// How write_output ended: the status (ok when written or when nothing was
// to be written), and whether go_on held the output back.
struct output_end {
    write_status status = write_status::ok;
    bool held_back = false;
};

// Finishes the run's output. Unless the run failed, writes what is left to the
// new file and puts it in the target's place, or writes the whole output to
// path (standard output when path is null); says how that went, including a
// failure start_output or a write during the run met. Once the output is
// complete and nothing has failed (a new file holds all of it), and before it
// reaches the target, go_on (when not null) is asked: false holds it back,
// and nothing is written (a new file is removed). output_text is left empty
// and no file open.
output_end write_output(const char *path, bool run_failed, bool (*go_on)() = nullptr);

// Puts the output back as the library starts: empty, its storage released,
// no file open (a new file is removed), emitting.
void output_text_reset();
