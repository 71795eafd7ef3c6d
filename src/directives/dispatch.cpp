#include "directives/dispatch.h"

#include <iterator>
#include <string_view>

#include "directives/define_directive.h"
#include "directives/include_directive.h"
#include "directives/split.h"
#include "source/output_text.h"
#include "symbols/cond_directives.h"

std::string directive_text;

namespace {

struct keyword_row {
    const char *keyword;
    int (*handler)(const std::string &text);
};

const keyword_row keyword_table[] = {
    {"include", directive_include}, {"define", directive_define}, {"undef", directive_undef},
    {"if", directive_if},           {"elif", directive_elif},     {"else", directive_else},
    {"endif", directive_endif},     {"ifdef", directive_ifdef},   {"ifndef", directive_ifndef},
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool keyword_equals(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (ascii_lower(word[i]) != keyword[i])
            return false;
    return true;
}

}  // namespace

void dispatch_directive()
{
    std::string keyword = get_directive_keyword(directive_text);
    for (const keyword_row &row : keyword_table)
        if (keyword_equals(keyword, row.keyword)) {
            row.handler(directive_text);
            return;
        }
    emit_text("#");
    emit_text(directive_text);
}
