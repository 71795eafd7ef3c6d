#include "source/source_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "source/byte_runs.h"
#include "source/byte_vectors.h"
#include "source/conversion.h"

namespace {

// A file's window is converted text of at most this many bytes.
constexpr std::size_t window_capacity = 16384;
// ASCII that is its own form is read in place when there is at least this
// much of it (or it reaches the text's end); shorter pieces between other
// characters are converted with them.
constexpr std::size_t in_place_least = 64;
// The bytes of a file that its windows have passed are let go in whole
// steps of this many (a huge page), so that the output, held whole as it
// grows, takes over the pages they free instead of fresh ones.
constexpr std::uintptr_t release_step = std::uintptr_t(2) << 20;

// How many of the size bytes at text (followed by at least one readable
// byte) are their own internal form: ASCII but the zero byte and, with
// text_mode, 0x1A and a CR before an LF.
std::size_t own_form_span(const char *text, std::size_t size, bool text_mode)
{
    using namespace byte_vectors;
    auto stop_lanes = [text_mode](byte_vector v) {
        signed_vector stop = (signed_vector)v < 0;
        if (text_mode)
            stop |= (signed_vector)((v == 0x1A) | (v == '\r'));
        return stop;
    };
    auto is_stop = [text_mode](unsigned char c) { return c >= 0x80 || (text_mode && (c == 0x1A || c == '\r')); };
    // Most text is long stretches of such bytes: four vectors at a time
    // first, with one test for all of them.
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    auto any_stop = [&](std::size_t at) {
        byte_vector v = load_vector(s + at);
        return stop_lanes(v) | (signed_vector)(v == 0);
    };
    std::size_t i = 0;
    for (;;) {
        while (size - i >= 4 * vector_bytes &&
               !any_lane_set(any_stop(i) | any_stop(i + vector_bytes) | any_stop(i + 2 * vector_bytes) |
                             any_stop(i + 3 * vector_bytes)))
            i += 4 * vector_bytes;
        i += span_before_stop(text + i, size - i, stop_lanes, is_stop);
        if (i < size && text_mode && text[i] == '\r' && text[i + 1] != '\n') {
            ++i;  // a lone CR is itself
            continue;
        }
        return i;
    }
}

}  // namespace

source_buffer::source_buffer(std::string converted_) : converted(std::move(converted_)) { read_converted_from_start(); }

void source_buffer::replace_text(std::string_view text)
{
    converted.assign(text);
    held_count = 0;
    given_back = {};
    read_converted_from_start();
}

void source_buffer::read_converted_from_start()
{
    // Without a zero byte find gives npos, so min keeps the whole size. The pointers are taken
    // after the cut and must be set again whenever converted changes.
    converted.resize(std::min(converted.size(), converted.find('\0')));
    next = converted.c_str();
    end = next + converted.size();
}

source_buffer::source_buffer(file_text file_) : file(std::move(file_))
{
    next = file.bytes.get();
    end = next + file.size;
    released_to = (reinterpret_cast<std::uintptr_t>(next) + release_step - 1) & ~(release_step - 1);
}

std::size_t source_buffer::read(char *destination, std::size_t count, stop_bytes stops)
{
    return file.bytes ? read_file(destination, count, stops) : read_converted(destination, count, stops);
}

std::size_t source_buffer::read_converted(char *destination, std::size_t count, stop_bytes stops)
{
    // Given text holds no zero byte: only a stop byte ends the span early.
    std::size_t n = plain_span(next, std::min(count, static_cast<std::size_t>(end - next)), stops);
    std::memcpy(destination, next, n);
    next += n;
    return n;
}

std::size_t source_buffer::read_file(char *destination, std::size_t count, stop_bytes stops)
{
    bool text_mode = !file.text_mode_applied;
    // Held bytes come before anything at next, so they go out first.
    std::size_t n = std::min(count, held_count);
    std::memcpy(destination, held, n);
    held_count -= n;
    std::memmove(held, held + n, held_count);
    if (n == count)
        return n;
    sjis_step step = sjis_to_euc_step(next, static_cast<std::size_t>(end - next), destination + n, count - n,
                                      text_mode, stops);
    next += step.taken;
    n += step.written;
    // count is above n here, so n == 0 means held is empty and free to refill. With count 1 and a
    // two-byte form, one byte goes out and one is held.
    if (n == 0 && !sjis_text_ended(next, text_mode) && !sjis_stops_at(next, text_mode, stops)) {
        // The next character's form is longer than the room: the rest of it waits here.
        char form[max_internal_char];
        step = sjis_to_euc_char(next, form, text_mode);
        next += step.taken;
        n = std::min(count, step.written);
        std::memcpy(destination, form, n);
        held_count = step.written - n;
        std::memcpy(held, form + n, held_count);
    }
    return n;
}

std::string_view source_buffer::next_window(std::size_t most)
{
    if (!given_back.empty()) {
        std::string_view w = given_back.substr(0, most);
        given_back.remove_prefix(w.size());
        return w;
    }
    if (file.bytes)
        return next_file_window(most);
    std::string_view w(next, std::min(most, static_cast<std::size_t>(end - next)));
    next += w.size();
    return w;
}

void source_buffer::release_passed_bytes()
{
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(next) & ~(release_step - 1);
    if (to >= released_to + release_step) {
        release_pages(reinterpret_cast<void *>(released_to), to - released_to);  // they read as zeros from now on
        released_to = to;
    }
}

std::string_view source_buffer::next_file_window(std::size_t most)
{
    release_passed_bytes();  // the last window, the only view into them, has ended
    bool text_mode = !file.text_mode_applied;
    std::size_t left = static_cast<std::size_t>(end - next);
    if (held_count == 0) {
        std::size_t own = own_form_span(next, std::min(left, most), text_mode);
        if (own > 0 && (own == most || own >= in_place_least || sjis_text_ended(next + own, text_mode))) {
            std::string_view w(next, own);
            next += own;
            return w;
        }
    }
    if (!window) {
        window_size = std::min(window_capacity, 2 * left + max_internal_char);
        window.reset(new char[window_size]);  // left uncleared: only what a read wrote is read
    }
    return std::string_view(window.get(), read_file(window.get(), std::min(most, window_size), {}));
}

std::size_t source_buffer::unread_size() const
{
    return given_back.size() + held_count + static_cast<std::size_t>(end - next);
}

const command_hooks *active_command_hooks = nullptr;

load_result load_source_file(const char *path, std::unique_ptr<source_buffer> &buffer)
{
    buffer.reset();
    file_text file;
    if (!read_text_file(path, file))
        return load_result::cannot_open;
    // Empty as text: no bytes, or a 0x1A first that text-mode reading stops at.
    bool empty = file.size == 0 || (!file.text_mode_applied && file.bytes[0] == '\x1A');
    if (active_command_hooks && active_command_hooks->file_read)
        active_command_hooks->file_read(active_command_hooks->context, {path, file.bytes.get(), file.size, empty});
    if (empty)
        return load_result::empty;
    buffer = std::make_unique<source_buffer>(std::move(file));
    return load_result::loaded;
}

std::unique_ptr<source_buffer> make_source_text(std::string_view text)
{
    return std::make_unique<source_buffer>(sjis_to_euc(text));
}
