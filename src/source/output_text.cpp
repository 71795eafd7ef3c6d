#include "source/output_text.h"

#include <algorithm>

#include "platform/platform.h"
#include "source/conversion.h"
#include "source/diagnostics.h"

std::string output_text;
bool emit_enabled = true;

void emit_text(std::string_view text)
{
    if (emit_enabled)
        output_text.append(text);
    else
        output_text.append(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), '\n');
}

void write_output(const char *path, bool run_failed)
{
    if (!run_failed) {
        std::string converted;
        converted.swap(output_text);
        euc_to_sjis_in_place(converted);
        if (!path) {
            if (!write_text_stdout(converted.data(), converted.size()))
                report_error("Cannot write standard output");
        } else {
            switch (write_text_file(path, converted.data(), converted.size())) {
            case write_status::ok: break;
            case write_status::cannot_open: report_error("Cannot open output file: %s", path); break;
            case write_status::cannot_write: report_error("Cannot write output file: %s", path); break;
            }
        }
    }
    std::string().swap(output_text);
}
