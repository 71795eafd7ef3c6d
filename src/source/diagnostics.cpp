/*
 * Turns a printf-style message into one located line on standard error and marks the run as
 * failed, which also makes the output code discard a file it is streaming. Fatal messages take a
 * separate path that changes no state.
 */
#include "source/diagnostics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "source/include_stack.h"
#include "source/output_text.h"

bool error_flag = false;
int error_line_offset = 1;

void report_error(const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    // The first pass only measures and uses up args, hence the copy for the second; a negative
    // size leaves the message empty.
    int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> message(size > 0 ? static_cast<std::size_t>(size) + 1 : 1, '\0');
    if (size > 0)
        std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);

    const std::string &file = current_file_name();
    std::string line = "error [";
    // With current_line 8 and an offset of 1, the line shown is 7.
    if (!file.empty())
        line += file + ":" + std::to_string(current_line - error_line_offset);
    else
        line += std::to_string(current_line);
    line += "]: ";
    line += message.data();
    line += "\n";
    write_text_stderr(line.data(), line.size());
    error_flag = true;
    output_run_failed();
}

void report_fatal(const char *message)
{
    char line[256];
    std::size_t length = std::min(std::strlen(message), sizeof line - 1);
    std::memcpy(line, message, length);
    line[length] = '\n';
    write_text_stderr(line, length + 1);
}

void diagnostics_reset()
{
    error_flag = false;
    error_line_offset = 1;
}
