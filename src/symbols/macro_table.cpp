#include "symbols/macro_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "byte_class.h"
#include "source/byte_vectors.h"

macro_table the_macro_table;

namespace {

// A power of two that keeps the index at most half full after growth.
std::size_t index_capacity_for(std::size_t names)
{
    std::size_t capacity = 64;
    while (capacity < names * 3)
        capacity *= 2;
    return capacity;
}

}  // namespace

bool macro_table::record_store::shares_block(const record &r)
{
    return r.live() && !r.held() && r.outside_size() <= shared_text_most;
}

bool macro_table::record_store::owns_block(const record &r)
{
    return r.live() && !r.held() && r.outside_size() > shared_text_most;
}

char *macro_table::record_store::room_for_text(std::size_t size)
{
    if (size > shared_text_most)
        return new char[size];
    if (text_blocks.empty() || text_blocks.back().size - text_blocks.back().used < size) {
        std::size_t block_size = text_blocks.empty() ? shared_text_most
                                                     : std::min(2 * text_blocks.back().size, most_text_block);
        text_blocks.reserve(text_blocks.size() + 1);
        // Left uncleared: only what is written is read, and a run that
        // stores little touches few of its pages.
        text_blocks.push_back(text_block{std::unique_ptr<char[]>(new char[block_size]), block_size, 0});
    }
    text_block &last = text_blocks.back();
    char *room = last.bytes.get() + last.used;
    last.used += size;
    return room;
}

void macro_table::record_store::emplace_back(std::string_view name, std::string_view replacement)
{
    if (name.size() > UINT32_MAX || replacement.size() > UINT32_MAX)
        throw std::bad_alloc();
    bool held = record::fits(name.size(), replacement.size());
    if (block_of(count) == blocks.size()) {
        // The blocks so far are full: the next one is as large as all of them.
        blocks.reserve(blocks.size() + 1);
        std::size_t bytes = (std::size_t{1} << (first_block_bits + blocks.size())) * sizeof(record);
        blocks.push_back(static_cast<record *>(::operator new(bytes, std::align_val_t{alignof(record)})));
    }
    // The last step that can fail: nothing has changed if there is no memory.
    char *block = held ? nullptr : room_for_text(record::outside_header + name.size() + replacement.size());
    record &r = *place(count);
    char *text = r.held_text;
    if (held) {
        r.held_name = static_cast<std::uint8_t>(name.size());
        r.held_replacement = static_cast<std::uint8_t>(replacement.size());
    } else {
        std::uint32_t sizes[2] = {static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(replacement.size())};
        std::memcpy(block, sizes, sizeof sizes);
        r.held_name = record::outside_mark;
        r.held_replacement = 0;
        r.set_outside(block);
        text = block + record::outside_header;
    }
    std::memcpy(text, name.data(), name.size());
    if (!replacement.empty())
        std::memcpy(text + name.size(), replacement.data(), replacement.size());
    ++count;
}

void macro_table::record_store::remove(std::size_t i)
{
    record &r = *place(i);
    if (owns_block(r))
        delete[] r.outside();
    r.held_name = r.held_replacement = 0;
}

void macro_table::record_store::move(std::size_t from, std::size_t to)
{
    *place(to) = *place(from);
    place(from)->held_name = place(from)->held_replacement = 0;
}

void macro_table::record_store::truncate(std::size_t n)
{
    for (; count > n; --count)
        remove(count - 1);
    std::size_t kept = count == 0 ? 0 : block_of(count - 1) + 1;
    for (; blocks.size() > kept; blocks.pop_back())
        ::operator delete(blocks.back(), std::align_val_t{alignof(record)});
    if (count == 0)
        text_blocks.clear();
}

void macro_table::record_store::compact_texts()
{
    std::vector<text_block> old;
    old.swap(text_blocks);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            record &r = *place(i);
            if (!shares_block(r))
                continue;
            std::size_t size = r.outside_size();
            char *room = room_for_text(size);
            std::memcpy(room, r.outside(), size);
            r.set_outside(room);
        }
    } catch (...) {
        // Out of memory: texts already copied stay where they are now, and
        // the old blocks, which the others still use, are kept too.
        std::move(old.begin(), old.end(), std::back_inserter(text_blocks));
        throw;
    }
}

// The slot that holds name, or the first free slot of its probe sequence.
std::size_t macro_table::find_slot(std::string_view name, std::uint32_t hash) const
{
    std::size_t mask = index.size() - 1;
    std::size_t free_slot = SIZE_MAX;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const index_slot &slot = index[i];
        if (slot.record == 0)
            return free_slot != SIZE_MAX ? free_slot : i;
        if (slot.record == tombstone) {
            if (free_slot == SIZE_MAX)
                free_slot = i;
        } else if (slot.hash == hash && records[slot.record - 1].name() == name) {
            return i;
        }
    }
}

void macro_table::note_in_filter(std::uint32_t hash)
{
    filter_bit place = filter_bit_of(hash);
    name_filter[place.word] |= place.mask;
}

void macro_table::rebuild_index(std::size_t capacity, const std::uint32_t *moved_to)
{
    // The names are known to be distinct and their hashes are in the old
    // slots, so each goes into the first free slot of its probe sequence
    // without hashing or comparing a name.
    std::vector<index_slot> old(capacity, index_slot{0, 0});
    std::vector<std::uint64_t> filter(capacity * 4 / 64, 0);
    // Nothing can fail from here on.
    old.swap(index);
    name_filter.swap(filter);
    index_used = 0;
    std::size_t mask = capacity - 1;
    for (const index_slot &slot : old)
        if (holds_record(slot)) {
            std::uint32_t record = moved_to ? moved_to[slot.record - 1] : slot.record;
            std::size_t i = slot.hash & mask;
            while (index[i].record != 0)
                i = (i + 1) & mask;
            index[i] = index_slot{slot.hash, record};
            note_in_filter(slot.hash);
            ++index_used;
        }
}

bool macro_table::holds_record(const index_slot &slot) { return slot.record != 0 && slot.record != tombstone; }

void macro_table::remove_record(index_slot &slot)
{
    records.remove(slot.record - 1);
    slot.record = tombstone;
    ++removed;
}

const macro_def *macro_table::find_in_index(std::string_view name, std::uint32_t hash) const
{
    // find_slot's probe without its bookkeeping of a free slot, which a
    // lookup has no use for (the 10,000-name case is 5% slower through it).
    std::size_t mask = index.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const index_slot &slot = index[i];
        if (slot.record == 0)
            return nullptr;
        if (slot.record != tombstone && slot.hash == hash) {
            const macro_def &def = records[slot.record - 1];
            if (def.name() == name)
                return &def;
        }
    }
}

void macro_table::define(std::string_view name, std::string_view replacement)
{
    // One probe finds the old record and the slot for the new one, unless
    // the index is rebuilt in between.
    std::uint32_t hash = macro_name_hash(name);
    std::size_t at = index.empty() ? SIZE_MAX : find_slot(name, hash);
    if (at != SIZE_MAX && holds_record(index[at]))
        remove_record(index[at]);
    if (removed > 32 && removed > records.size() / 2) {
        compact();
        at = SIZE_MAX;
    }
    if ((index_used + 1) * 2 > index.size()) {
        rebuild_index(index_capacity_for(records.size() - removed + 1));
        at = SIZE_MAX;
    }
    records.emplace_back(name, replacement);
    if (at == SIZE_MAX)
        at = find_slot(name, hash);
    index_slot &slot = index[at];
    if (slot.record == 0)
        ++index_used;
    slot = index_slot{hash, static_cast<std::uint32_t>(records.size())};
    note_in_filter(hash);
    if (!name.empty())
        starts_and_sizes[static_cast<unsigned char>(name[0])] |= size_bit(name.size());
}

void macro_table::undefine(std::string_view name)
{
    if (index.empty())
        return;
    index_slot &slot = index[find_slot(name, macro_name_hash(name))];
    if (holds_record(slot))
        remove_record(slot);
}

void macro_table::compact()
{
    // moved_to[r]: the new position + 1 of the record at r.
    std::vector<std::uint32_t> moved_to(records.size(), 0);
    std::size_t kept = 0;
    for (std::size_t r = 0; r < records.size(); ++r)
        if (records[r].live()) {
            if (r != kept)
                records.move(r, kept);
            moved_to[r] = static_cast<std::uint32_t>(++kept);
        }
    records.truncate(kept);
    removed = 0;
    rebuild_index(index.size(), moved_to.data());
    // Last: the table is whole again should there be no memory for it.
    records.compact_texts();
}

void macro_table::clear()
{
    records.truncate(0);
    index.clear();
    name_filter.clear();
    std::fill(std::begin(starts_and_sizes), std::end(starts_and_sizes), 0);
    index_used = 0;
    removed = 0;
}

std::vector<std::string> macro_table::names() const
{
    std::vector<std::string> out;
    for (std::size_t r = 0; r < records.size(); ++r)
        if (records[r].live())
            out.emplace_back(records[r].name());
    return out;
}

void define_macro(std::string_view name, std::string_view replacement) { the_macro_table.define(name, replacement); }
void undefine_macro(std::string_view name) { the_macro_table.undefine(name); }
void clear_macros() { the_macro_table.clear(); }

std::vector<std::string> defined_macro_names() { return the_macro_table.names(); }

bool is_valid_macro_name(std::string_view text)
{
    if (text.empty() || !is_name_start(text[0]))
        return false;
    // A name's further bytes are the ASCII ones of an identifier's, sixteen
    // at a time where there are that many.
    using namespace byte_vectors;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t i = 1;
    for (; text.size() - i >= vector_bytes; i += vector_bytes) {
        if (any_lane_set(~ascii_name_part_lanes(load_vector(s + i))))
            return false;
    }
    for (; i < text.size(); ++i)
        if (s[i] >= 0x80 || !is_ident_part(s[i]))
            return false;
    return true;
}
