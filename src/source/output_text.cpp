#include "source/output_text.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "driver/test_switches.h"
#include "platform/platform.h"
#include "source/conversion.h"

text_buffer output_text;
bool emit_enabled = true;
std::size_t output_flush_at = SIZE_MAX;
std::size_t output_piece_size = default_output_piece_size;

namespace {

// Where the run's output goes.
enum class destination {
    kept,      // held whole until the run has succeeded
    streamed,  // written into the new file as it is produced
    dropped,   // nowhere: the new file could not be made or written, or the run failed
};

destination output_destination = destination::kept;
write_status stream_failure = write_status::ok;  // why the output was dropped
output_file output_target;
output_encoder encoder;

// The bytes of the output on their way out, a bounded piece at a time.
char out_chunk[1 << 16];

// Encodes text into out_chunk and hands each filled piece to sink, which
// returns false when it failed. used tells how much of text went out: all
// of it when last, else all but an unfinished character at its end.
template <typename Sink>
bool send(std::string_view text, bool last, std::size_t &used, Sink sink)
{
    used = 0;
    while (used < text.size()) {
        std::size_t read = 0;
        std::size_t n = encoder.encode(text.data() + used, text.size() - used, last, out_chunk, sizeof out_chunk, read);
        used += read;
        if (n > 0 && !sink(out_chunk, n))
            return false;
        if (n == 0 && read == 0)
            break;  // the rest of a character is still to come
    }
    return true;
}

bool to_target(const char *data, std::size_t size) { return output_target.write(data, size); }
bool to_stdout(const char *data, std::size_t size) { return write_stdout(data, size); }

void drop_output(write_status why)
{
    output_target.discard();
    output_destination = destination::dropped;
    stream_failure = why;
}

// Back to the state between runs, the text's storage kept or not.
void end_output()
{
    output_target.discard();
    output_destination = destination::kept;
    stream_failure = write_status::ok;
    output_flush_at = SIZE_MAX;
    encoder = output_encoder();
}

}  // namespace

void text_buffer::erase_front(std::size_t count)
{
    if (count == 0)
        return;
    std::memmove(bytes, bytes + count, used - count);
    used -= count;
}

void text_buffer::reserve(std::size_t size)
{
    if (size >= room)
        grow(size > used ? size - used : 0);
}

void text_buffer::release()
{
    ::operator delete(bytes);
    bytes = nullptr;
    used = room = 0;
}

void text_buffer::grow(std::size_t more)
{
    if (more >= SIZE_MAX / 2 - used)
        throw std::bad_alloc();
    std::size_t size = std::max(used + more + 1, room < SIZE_MAX / 4 ? 2 * room : room);
    char *grown = static_cast<char *>(::operator new(size));
    advise_huge_pages(grown, size);  // held whole for standard output, the text runs to the input's size
    if (used > 0)
        std::memcpy(grown, bytes, used);
    ::operator delete(bytes);
    bytes = grown;
    room = size;
}

void append_line_feeds_of(std::string_view text)
{
    output_text.append(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), '\n');
}

void flush_output_text()
{
    if (output_destination == destination::streamed) {
        std::size_t used = 0;
        if (send(output_text.view(), false, used, to_target)) {
            output_text.erase_front(used);
            return;
        }
        drop_output(write_status::cannot_write);
    }
    if (output_destination == destination::dropped)
        output_text.clear();
}

void output_run_failed()
{
    if (output_destination == destination::streamed)
        drop_output(write_status::ok);
}

void start_output(const char *path, std::size_t expected_size)
{
    end_output();
    if (path) {
        switch (output_target.open_replacement(path)) {
        case output_file::open_result::opened:
            output_destination = destination::streamed;
            break;
        case output_file::open_result::cannot_open:
            drop_output(write_status::cannot_open);
            break;
        case output_file::open_result::not_a_file:
            break;  // a device or FIFO: written when the run has succeeded
        }
    }
    if (output_destination == destination::kept) {
        output_text.reserve(output_text.size() + expected_size);
        return;
    }
    // Room for a piece and what one more emit may add to it before it goes.
    output_flush_at = output_piece_size;
    output_text.reserve(std::min(expected_size, output_piece_size + (std::size_t{1} << 16)));
}

output_end write_output(const char *path, bool run_failed, bool (*go_on)())
{
    struct ending {
        ~ending()
        {
            end_output();
            output_text.release();
        }
    } end_at_return;
    auto status = [](write_status s) { return output_end{s, false}; };
    const output_end held_back{write_status::ok, true};
    if (run_failed)
        return status(write_status::ok);
    std::size_t used = 0;
    switch (output_destination) {
    case destination::dropped: return status(stream_failure);
    case destination::streamed:
        if (!send(output_text.view(), true, used, to_target))
            return status(write_status::cannot_write);
        if (go_on && !go_on())
            return held_back;  // the ending removes the new file
        return status(output_target.commit() ? write_status::ok : write_status::cannot_write);
    case destination::kept: break;
    }
    if (go_on && !go_on())
        return held_back;
    if (!path)
        return status(send(output_text.view(), true, used, to_stdout) ? write_status::ok : write_status::cannot_write);
    if (output_target.open(path) != output_file::open_result::opened)
        return status(write_status::cannot_open);
    return status(send(output_text.view(), true, used, to_target) && output_target.commit() ? write_status::ok
                                                                                      : write_status::cannot_write);
}

void output_text_reset()
{
    end_output();
    output_text.release();
    emit_enabled = true;
}
