#include "source/output_text.h"

#include <algorithm>

#include "source/conversion.h"

std::string output_text;
bool emit_enabled = true;

namespace {

output_file output_target;
output_encoder encoder;

// The bytes of the output on their way out, a bounded piece at a time.
char out_chunk[1 << 16];

// Encodes the whole text into out_chunk and hands each filled piece to
// sink, which returns false when it failed.
template <typename Sink>
bool send(std::string_view text, Sink sink)
{
    std::size_t used = 0;
    while (used < text.size()) {
        std::size_t read = 0;
        std::size_t n = encoder.encode(text.data() + used, text.size() - used, true, out_chunk, sizeof out_chunk, read);
        used += read;
        if (n > 0 && !sink(out_chunk, n))
            return false;
    }
    return true;
}

bool to_target(const char *data, std::size_t size) { return output_target.write(data, size); }
bool to_stdout(const char *data, std::size_t size) { return write_stdout(data, size); }

}  // namespace

void emit_text(std::string_view text)
{
    if (emit_enabled)
        output_text.append(text);
    else
        output_text.append(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), '\n');
}

write_status write_output(const char *path, bool run_failed)
{
    struct ending {
        ~ending()
        {
            output_target.discard();
            encoder = output_encoder();
            std::string().swap(output_text);
        }
    } end_at_return;
    if (run_failed)
        return write_status::ok;
    if (!path)
        return send(output_text, to_stdout) ? write_status::ok : write_status::cannot_write;
    if (output_target.open(path) != output_file::open_result::opened)
        return write_status::cannot_open;
    return send(output_text, to_target) && output_target.commit() ? write_status::ok : write_status::cannot_write;
}

void output_text_reset()
{
    output_target.discard();
    std::string().swap(output_text);
    emit_enabled = true;
}
