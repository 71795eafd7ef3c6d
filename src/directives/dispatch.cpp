/*
 * Matches the first word of a directive line against a keyword table and hands the whole text to
 * that row's handler. While output is off, a known directive runs only if its row allows it and is
 * otherwise dropped; an unknown one goes to emit_text behind a '#'.
 */
#include "directives/dispatch.h"

#include <string_view>

#include "byte_class.h"
#include "directives/define_directive.h"
#include "directives/include_directive.h"
#include "directives/split.h"
#include "source/output_text.h"
#include "symbols/cond_directives.h"

namespace {

struct keyword_row {
    const char *keyword;
    int (*handler)(const std::string &text);
    bool runs_while_skipped;  // conditionals track nesting in skipped regions too
};

const keyword_row keyword_table[] = {
    {"include", directive_include, false}, {"define", directive_define, false},
    {"undef", directive_undef, false},     {"if", directive_if, true},
    {"elif", directive_elif, true},        {"else", directive_else, true},
    {"endif", directive_endif, true},      {"ifdef", directive_ifdef, true},
    {"ifndef", directive_ifndef, true},
};

bool keyword_equals(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    // Only word is lowered, so keywords in the table must be lower case.
    for (std::size_t i = 0; i < word.size(); ++i)
        if (ascii_lower(word[i]) != keyword[i])
            return false;
    return true;
}

}  // namespace

void dispatch_directive(const std::string &text)
{
    std::string_view keyword = get_directive_keyword(text);
    for (const keyword_row &row : keyword_table)
        if (keyword_equals(keyword, row.keyword)) {
            if (emit_enabled || row.runs_while_skipped)
                row.handler(text);
            // Leaving here keeps a known directive, run or dropped, from being copied below. The
            // handler's result is not used.
            return;
        }
    emit_text("#");
    emit_text(text);
}
