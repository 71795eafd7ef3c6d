#include "symbols/macro_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "byte_class.h"
#include "driver/test_switches.h"
#include "source/byte_vectors.h"

macro_table the_macro_table;
std::uint32_t macro_order_limit = UINT32_MAX;

namespace {

constexpr std::size_t first_capacity = 64;
// The slots' allocation is kept from run to run up to this size, so that a
// host preprocessing file after file does not take fresh pages for its
// index each time; a larger one, from a run of very many names, is given back.
constexpr std::size_t kept_slot_bytes = std::size_t{4} << 20;

// The index grows before more than five eighths of its slots are taken.
bool too_full(std::size_t live, std::size_t capacity) { return live * 8 > capacity * 5; }

}  // namespace

macro_table::~macro_table()
{
    clear();
    std::free(slot_allocation);
}

char *macro_table::text_store::room_for(std::size_t size)
{
    if (size > shared_text_most) {
        char *own = new char[size];
        ++owned;
        return own;
    }
    if (blocks.empty() || blocks.back().size - blocks.back().used < size) {
        std::size_t block_size = blocks.empty() ? shared_text_most : std::min(2 * blocks.back().size, most_text_block);
        blocks.reserve(blocks.size() + 1);
        // Left uncleared: only what is written is read, and a run that
        // stores little touches few of its pages.
        blocks.push_back(text_block{std::unique_ptr<char[]>(new char[block_size]), block_size, 0});
    }
    text_block &last = blocks.back();
    char *room = last.bytes.get() + last.used;
    last.used += size;
    used += size;
    return room;
}

void macro_table::text_store::release(const macro_def &def)
{
    if (def.held())
        return;
    if (shared(def)) {
        dead += def.outside_size();
    } else {
        delete[] def.outside();
        --owned;
    }
}

void macro_table::text_store::compact(macro_def *slots, std::size_t count)
{
    std::vector<text_block> old;
    old.swap(blocks);
    std::size_t old_used = used, old_dead = dead;
    used = dead = 0;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            macro_def &def = slots[i];
            if (!def.live() || def.held() || !shared(def))
                continue;
            std::size_t size = def.outside_size();
            char *room = room_for(size);
            std::memcpy(room, def.outside(), size);
            def.set_outside(room);
        }
    } catch (...) {
        // Out of memory: texts already copied stay where they are now, and
        // the old blocks, which the others still use, are kept too.
        std::move(old.begin(), old.end(), std::back_inserter(blocks));
        used += old_used;
        dead += old_dead;
        throw;
    }
}

void macro_table::text_store::clear()
{
    blocks.clear();
    used = dead = 0;
}

std::size_t macro_table::find_slot(std::string_view name, std::uint32_t hash) const
{
    std::size_t mask = capacity - 1;
    std::size_t i = hash & mask;
    for (; slots[i].live(); i = (i + 1) & mask)
        if (slots[i].hash == hash && slots[i].name() == name)
            break;
    return i;
}

const macro_def *macro_table::find_in_index(std::string_view name, std::uint32_t hash) const
{
    std::size_t i = find_slot(name, hash);
    return slots[i].live() ? &slots[i] : nullptr;
}

void macro_table::note_in_filter(std::uint32_t hash)
{
    filter_bit place = filter_bit_of(hash);
    name_filter[place.word] |= place.mask;
}

void macro_table::resize_slots(std::size_t count)
{
    constexpr std::size_t line = 64;
    std::size_t bytes = count * sizeof(macro_def) + line;
    // Room kept from an earlier run may be large enough already.
    if (bytes > slot_room) {
        std::size_t old_offset = slot_allocation ? reinterpret_cast<char *>(slots) - slot_allocation : 0;
        char *grown = static_cast<char *>(std::realloc(slot_allocation, bytes));
        if (!grown)
            throw std::bad_alloc();
        slot_room = bytes;
        auto at = reinterpret_cast<std::uintptr_t>(grown);
        std::size_t offset = ((at + line - 1) & ~std::uintptr_t{line - 1}) - at;
        // The allocation may have moved to an address of another alignment.
        if (offset != old_offset && capacity)
            std::memmove(grown + offset, grown + old_offset, capacity * sizeof(macro_def));
        slot_allocation = grown;
        slots = reinterpret_cast<macro_def *>(grown + offset);
    }
    std::memset(static_cast<void *>(slots + capacity), 0, (count - capacity) * sizeof(macro_def));
}

void macro_table::place(const macro_def &def)
{
    std::size_t mask = capacity - 1;
    std::size_t i = def.hash & mask;
    while (slots[i].live())
        i = (i + 1) & mask;
    slots[i] = def;
    note_in_filter(def.hash);
}

void macro_table::grow()
{
    std::size_t old_capacity = capacity;
    std::size_t new_capacity = capacity ? 2 * capacity : first_capacity;
    std::vector<std::uint64_t> filter(new_capacity * 8 / 64, 0);
    // The run of taken slots at the start may hold names whose probes
    // wrapped around the end: they are set aside and placed last.
    std::size_t wrap = 0;
    while (wrap < old_capacity && slots[wrap].live())
        ++wrap;
    std::vector<macro_def> set_aside;
    set_aside.reserve(wrap);
    resize_slots(new_capacity);
    // Nothing can fail from here on.
    set_aside.assign(slots, slots + wrap);
    std::memset(static_cast<void *>(slots), 0, wrap * sizeof(macro_def));
    capacity = new_capacity;
    name_filter.swap(filter);
    // In order from the first empty slot: each name's old probe ran over
    // slots already taken out, so it comes to rest at its old slot or
    // before it, or in the new half, never beyond a slot still to be taken
    // out (which would leave a gap in its probe when that one moves).
    for (std::size_t p = wrap; p < old_capacity; ++p) {
        if (!slots[p].live())
            continue;
        macro_def def = slots[p];
        slots[p].held_name = 0;
        place(def);
    }
    for (const macro_def &def : set_aside)
        place(def);
}

void macro_table::remove_at(std::size_t i)
{
    // A slot after the gap may move into it when the gap lies between the
    // slot's home and the slot itself, so that its probe still passes only
    // taken slots on the way to it.
    std::size_t mask = capacity - 1;
    for (std::size_t j = (i + 1) & mask; slots[j].live(); j = (j + 1) & mask) {
        std::size_t home = slots[j].hash & mask;
        if (((j - home) & mask) >= ((j - i) & mask)) {
            slots[i] = slots[j];
            i = j;
        }
    }
    slots[i].held_name = slots[i].held_replacement = 0;
    --live;
}

std::vector<std::size_t> macro_table::slots_in_order() const
{
    std::vector<std::size_t> in_order;
    in_order.reserve(live);
    for (std::size_t i = 0; i < capacity; ++i)
        if (slots[i].live())
            in_order.push_back(i);
    std::sort(in_order.begin(), in_order.end(),
              [this](std::size_t a, std::size_t b) { return slots[a].order < slots[b].order; });
    return in_order;
}

void macro_table::renumber()
{
    std::vector<std::size_t> in_order = slots_in_order();
    next_order = 0;
    for (std::size_t i : in_order)
        slots[i].order = next_order++;
}

void macro_table::define(std::string_view name, std::string_view replacement)
{
    if (name.size() > UINT32_MAX || replacement.size() > UINT32_MAX)
        throw std::bad_alloc();
    // Everything that can fail comes first: should there be no memory, the
    // table is as it was.
    if (next_order >= macro_order_limit)
        renumber();
    if (texts.worth_compacting())
        texts.compact(slots, capacity);
    std::uint32_t hash = macro_name_hash(name);
    std::size_t at = capacity ? find_slot(name, hash) : 0;
    if (capacity == 0 || (!slots[at].live() && too_full(live + 1, capacity))) {
        grow();
        at = find_slot(name, hash);
    }
    bool held = macro_def::fits(name.size(), replacement.size());
    char *block = held ? nullptr : texts.room_for(macro_def::outside_header + name.size() + replacement.size());

    // Made beside its slot and put in whole.
    macro_def def{};
    def.order = next_order;
    def.hash = hash;
    char *text = def.held_text;
    if (held) {
        def.held_name = static_cast<std::uint8_t>(name.size());
        def.held_replacement = static_cast<std::uint8_t>(replacement.size());
    } else {
        std::uint32_t sizes[2] = {static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(replacement.size())};
        std::memcpy(block, sizes, sizeof sizes);
        def.held_name = macro_def::outside_mark;
        def.set_outside(block);
        text = block + macro_def::outside_header;
    }
    std::memcpy(text, name.data(), name.size());
    if (!replacement.empty())
        std::memcpy(text + name.size(), replacement.data(), replacement.size());
    macro_def old = slots[at];
    slots[at] = def;
    ++next_order;
    if (old.live())
        texts.release(old);
    else
        ++live;
    note_in_filter(hash);
    starts_and_sizes[static_cast<unsigned char>(name[0])] |= size_bit(name.size());
}

void macro_table::undefine(std::string_view name)
{
    if (capacity == 0)
        return;
    std::size_t at = find_slot(name, macro_name_hash(name));
    if (slots[at].live()) {
        texts.release(slots[at]);
        remove_at(at);
    }
}

void macro_table::clear()
{
    // Only texts of their own need a walk over the slots to be freed.
    for (std::size_t i = 0; i < capacity && texts.owns_any(); ++i)
        if (slots[i].live())
            texts.release(slots[i]);
    if (slot_room > kept_slot_bytes) {
        std::free(slot_allocation);
        slot_allocation = nullptr;
        slots = nullptr;
        slot_room = 0;
    }
    capacity = live = 0;
    name_filter.clear();
    std::fill(std::begin(starts_and_sizes), std::end(starts_and_sizes), 0);
    next_order = 0;
    texts.clear();
}

std::vector<std::string> macro_table::names() const
{
    std::vector<std::string> out;
    for (std::size_t i : slots_in_order())
        out.emplace_back(slots[i].name());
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
