#include "source/source_buffer.h"

#include <cstring>

#include "platform/platform.h"
#include "source/conversion.h"

source_buffer::source_buffer(std::string converted) : text(std::move(converted))
{
    std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
}

std::size_t source_buffer::read(char *destination, std::size_t count)
{
    std::size_t n = std::min(count, text.size() - position);
    std::memcpy(destination, text.data() + position, n);
    position += n;
    return n;
}

load_result load_source_file(const char *path, std::unique_ptr<source_buffer> &buffer)
{
    buffer.reset();
    std::string raw;
    if (!read_text_file(path, raw))
        return load_result::cannot_open;
    if (raw.empty())
        return load_result::empty;
    buffer = std::make_unique<source_buffer>(sjis_to_euc(raw));
    return load_result::loaded;
}

std::unique_ptr<source_buffer> make_source_text(std::string_view text)
{
    return std::make_unique<source_buffer>(sjis_to_euc(text));
}
