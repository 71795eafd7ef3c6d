// The run's whole output, collected in EUC-JP and written once at the end.
#pragma once

#include <string>
#include <string_view>

extern std::string output_text;
// False inside a skipped conditional region: only line feeds are kept.
extern bool emit_enabled;

void emit_text(std::string_view text);
inline void emit_byte(char c)
{
    if (emit_enabled || c == '\n')
        output_text += c;
}

// Converts output_text to Shift_JIS and writes it to path (standard output
// when path is null), unless the run had an error. A failed write is
// reported. output_text is emptied in every case.
void write_output(const char *path, bool run_failed);
