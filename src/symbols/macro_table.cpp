#include "symbols/macro_table.h"

#include "symbols/char_class.h"

macro_table the_macro_table;

const macro_def *macro_table::find(std::string_view name) const
{
    auto it = index.find(name);
    return it == index.end() ? nullptr : records[it->second].get();
}

void macro_table::define(std::string_view name, std::string_view replacement)
{
    undefine(name);
    if (removed > 32 && removed > records.size() / 2)
        compact();
    records.push_back(std::make_unique<macro_def>(std::string(name), std::string(replacement)));
    index.emplace(records.back()->name, records.size() - 1);
}

void macro_table::undefine(std::string_view name)
{
    auto it = index.find(name);
    if (it == index.end())
        return;
    std::size_t slot = it->second;
    index.erase(it);
    records[slot].reset();
    ++removed;
}

void macro_table::compact()
{
    std::size_t kept = 0;
    for (auto &record : records)
        if (record) {
            index[record->name] = kept;
            records[kept++] = std::move(record);
        }
    records.resize(kept);
    removed = 0;
}

void macro_table::clear()
{
    index.clear();
    records.clear();
    removed = 0;
}

std::vector<std::string> macro_table::names() const
{
    std::vector<std::string> out;
    for (const auto &record : records)
        if (record)
            out.push_back(record->name);
    return out;
}

const macro_def *find_macro(std::string_view name) { return the_macro_table.find(name); }

const std::string *lookup_macro(std::string_view name)
{
    const macro_def *def = the_macro_table.find(name);
    return def ? &def->replacement : nullptr;
}

void define_macro(std::string_view name, std::string_view replacement) { the_macro_table.define(name, replacement); }
void undefine_macro(std::string_view name) { the_macro_table.undefine(name); }
void clear_macros() { the_macro_table.clear(); }

bool is_valid_macro_name(std::string_view text)
{
    if (text.empty() || !is_name_start(text[0]))
        return false;
    for (char c : text.substr(1))
        if (!is_name_part(c))
            return false;
    return true;
}
