#include "source/source_buffer.h"

#include <algorithm>
#include <cstring>

#include "source/conversion.h"

source_buffer::source_buffer(std::string converted_) : converted(std::move(converted_)) { read_converted_from_start(); }

void source_buffer::replace_text(std::string_view text)
{
    converted.assign(text);
    held_count = 0;
    read_converted_from_start();
}

void source_buffer::read_converted_from_start()
{
    converted.resize(std::min(converted.size(), converted.find('\0')));
    next = converted.c_str();
    end = next + converted.size();
}

source_buffer::source_buffer(file_text file_) : file(std::move(file_))
{
    next = file.bytes.get();
    end = next + file.size;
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

std::size_t source_buffer::unread_size() const { return held_count + static_cast<std::size_t>(end - next); }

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
