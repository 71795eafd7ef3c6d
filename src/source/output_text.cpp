#include "source/output_text.h"

#include <algorithm>

#include "source/conversion.h"

std::string output_text;
bool emit_enabled = true;

void emit_text(std::string_view text)
{
    if (emit_enabled)
        output_text.append(text);
    else
        output_text.append(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), '\n');
}

write_status write_output(const char *path, bool run_failed)
{
    std::string converted;
    converted.swap(output_text);
    if (run_failed)
        return write_status::ok;
    euc_to_sjis_in_place(converted);
    if (!path)
        return write_text_stdout(converted.data(), converted.size()) ? write_status::ok : write_status::cannot_write;
    return write_text_file(path, converted.data(), converted.size());
}

void output_text_reset()
{
    std::string().swap(output_text);
    emit_enabled = true;
}
