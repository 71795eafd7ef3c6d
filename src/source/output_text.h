// The run's whole output, collected in EUC-JP and written once at the end.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

extern std::string output_text;
// False inside a skipped conditional region: only line feeds are kept.
// Changed only by the conditional stack.
extern bool emit_enabled;

void emit_text(std::string_view text);
inline void emit_byte(char c)
{
    if (emit_enabled || c == '\n')
        output_text += c;
}

// Unless the run failed, converts output_text to Shift_JIS and writes it to
// path (standard output when path is null); says how the write went (ok when
// nothing was to be written). output_text is left empty.
write_status write_output(const char *path, bool run_failed);

// Puts the output back as the library starts: empty, its storage released,
// emitting.
void output_text_reset();
