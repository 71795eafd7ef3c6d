// Every name defined during one run, each with its one replacement text and
// its place in the order of their last definition. An index finds a name
// without a walk.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <cstdint>
#include <memory>
#include <vector>

namespace macro_hashing {

inline std::uint64_t load_bytes(const char *p, std::size_t n)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    return word;
}

// The last 1-8 bytes of a name as one word: two overlapping loads of four
// bytes, or the first, middle and last of fewer, so that a short name costs
// one round of mixing instead of one a byte.
inline std::uint64_t tail_word(const char *p, std::size_t n)
{
    if (n >= 4)
        return load_bytes(p, 4) | load_bytes(p + n - 4, 4) << 32;
    return static_cast<unsigned char>(p[0]) | std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
}

#if defined(__SIZEOF_INT128__)
// Both halves of the 128-bit product, folded: every bit of the result
// depends on every bit of both factors.
inline std::uint64_t fold_product(std::uint64_t a, std::uint64_t b)
{
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}
#else
inline std::uint64_t fold_product(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t h = a * b;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 29);
}
#endif

}  // namespace macro_hashing

// The hash of a name that the index and its filter take their bits from.
inline std::uint32_t macro_name_hash(std::string_view name)
{
    using namespace macro_hashing;
    // Most names are short: one product for up to eight bytes, two for up to sixteen.
    const char *p = name.data();
    std::size_t n = name.size();
    std::uint64_t seed = 0x243F6A8885A308D3ull ^ n;
    if (n <= 8)
        return static_cast<std::uint32_t>(fold_product(seed ^ (n ? tail_word(p, n) : 0), 0x9E3779B97F4A7C15ull));
    std::uint64_t h = seed;
    std::size_t i = 0;
    for (; n - i > 16; i += 16)
        h = fold_product(h ^ load_bytes(p + i, 8), load_bytes(p + i + 8, 8) ^ 0x9E3779B97F4A7C15ull);
    // The last nine to sixteen bytes: two words that may overlap.
    std::size_t left = n - i;
    std::uint64_t first = left >= 8 ? load_bytes(p + i, 8) : tail_word(p + i, left);
    std::uint64_t last = left > 8 ? load_bytes(p + n - 8, 8) : 0;
    h = fold_product(h ^ first, last ^ 0xD6E8FEB86659FD93ull);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// A definition: its name and its replacement, in its own slot of the
// table's index. Both texts are held in the slot itself when together they
// fit (most definitions), so that finding a name touches one half of one
// cache line and defining one allocates nothing. Longer texts lie in a
// block of their own, after their two sizes.
class alignas(32) macro_def {
public:
    std::string_view name() const
    {
        if (held())
            return {held_text, held_name};
        const char *block = outside();
        return {block + outside_header, size_at(block, 0)};
    }
    std::string_view replacement() const
    {
        if (held())
            return {held_text + held_name, held_replacement};
        const char *block = outside();
        return {block + outside_header + size_at(block, 0), size_at(block, 1)};
    }

private:
    friend class macro_table;
    static constexpr std::size_t held_bytes = 22;
    static constexpr std::uint8_t outside_mark = 0xFF;
    static constexpr std::size_t outside_header = 2 * sizeof(std::uint32_t);

    bool live() const { return held_name != 0; }  // a name is never empty
    bool held() const { return held_name != outside_mark; }
    static bool fits(std::size_t name_size, std::size_t replacement_size)
    {
        return name_size + replacement_size <= held_bytes;
    }
    // The block of texts not held, whose address the first bytes of held_text keep.
    const char *outside() const
    {
        const char *block;
        std::memcpy(&block, held_text, sizeof block);
        return block;
    }
    void set_outside(char *block) { std::memcpy(held_text, &block, sizeof block); }
    static std::uint32_t size_at(const char *block, int which)
    {
        std::uint32_t size;
        std::memcpy(&size, block + which * sizeof size, sizeof size);
        return size;
    }
    std::size_t outside_size() const { return outside_header + std::size_t{size_at(outside(), 0)} + size_at(outside(), 1); }

    std::uint32_t order;            // when the name was last defined: larger is later
    std::uint32_t hash;             // macro_name_hash of the name
    std::uint8_t held_name;         // the name's size when held; 0: an empty slot; outside_mark: not held
    std::uint8_t held_replacement;  // the replacement's size when held
    char held_text[held_bytes];     // name then replacement, when held
};
static_assert(sizeof(macro_def) == 32, "a slot is half a cache line");

class macro_table {
public:
    macro_table() = default;
    virtual ~macro_table();
    macro_table(const macro_table &) = delete;
    macro_table &operator=(const macro_table &) = delete;

    // Most identifiers are no defined name, and most of those the filter
    // turns away: that much is inline.
    const macro_def *find(std::string_view name) const
    {
        if (name.empty() || !(starts_and_sizes[static_cast<unsigned char>(name[0])] & size_bit(name.size())))
            return nullptr;
        std::uint32_t hash = macro_name_hash(name);
        // A name let through so far is mostly a defined one: its slot is
        // asked for while the filter is read. (A size bit set means a name
        // was defined, so the index is there.)
        __builtin_prefetch(&slots[hash & (capacity - 1)]);
        return may_hold(hash) ? find_in_index(name, hash) : nullptr;
    }
    // Copies name and replacement, which must not be views of the table's
    // own texts: a definition may move or free them.
    void define(std::string_view name, std::string_view replacement);
    void undefine(std::string_view name);
    void clear();
    // The defined names, oldest definition first.
    std::vector<std::string> names() const;

private:
    // The index is open addressing over the definitions themselves, made
    // here rather than taken from std::unordered_map because it is one flat
    // array: no allocation per name, a hit reads one slot, and a lookup of
    // an undefined name (most identifiers in a text) usually ends at an
    // empty slot or a hash mismatch without touching a string. A removed
    // name's followers move back into its place, so no slot is left dead.

    // The slot that holds name, or the empty slot that ends its probe.
    std::size_t find_slot(std::string_view name, std::uint32_t hash) const;
    const macro_def *find_in_index(std::string_view name, std::uint32_t hash) const;
    // Doubles the index where it lies and moves each definition to its
    // place in the larger one.
    void grow();
    // Puts def into the first empty slot of its probe sequence.
    void place(const macro_def &def);
    // Makes the slots count long, keeping the first capacity and zeroing the rest.
    void resize_slots(std::size_t count);
    // Empties slot i, moving back the slots after it that may take its place.
    void remove_at(std::size_t i);
    // The taken slots, oldest definition first.
    std::vector<std::size_t> slots_in_order() const;
    // Numbers the definitions 0, 1, ... in their order, before the count wraps.
    void renumber();

    // Where a hash's bit lies in name_filter.
    struct filter_bit {
        std::size_t word;
        std::uint64_t mask;
    };
    static filter_bit filter_bit_in(std::uint32_t hash, std::size_t words)
    {
        std::size_t bit = hash & (64 * words - 1);
        return {bit / 64, std::uint64_t{1} << (bit % 64)};
    }
    filter_bit filter_bit_of(std::uint32_t hash) const { return filter_bit_in(hash, name_filter.size()); }
    // Whether a name of this hash may be defined: false means it is not,
    // found without touching the index.
    bool may_hold(std::uint32_t hash) const
    {
        filter_bit place = filter_bit_of(hash);
        return name_filter[place.word] & place.mask;
    }
    void note_in_filter(std::uint32_t hash);

    // Texts longer than a slot holds, up to shared_text_most bytes, lie one
    // after another in text blocks, so that defining one seldom allocates
    // and clearing the table frees a block, not a text. A removed one stays
    // until compact; compact runs once they are as many bytes as those in
    // use. Longer texts have an allocation each, freed with their
    // definition. The first block is as small as a shared text may be long,
    // the next ones twice the last, up to most_text_block: a run with few
    // such texts takes no fresh pages for them.
    class text_store {
    public:
        // Room for a text of size bytes; std::bad_alloc leaves the store as it was.
        char *room_for(std::size_t size);
        // The text of def is no longer used.
        void release(const macro_def &def);
        bool worth_compacting() const { return dead > shared_text_most && dead * 2 > used; }
        // Copies the texts still used into new blocks, dropping the others.
        void compact(macro_def *slots, std::size_t count);
        bool owns_any() const { return owned != 0; }
        void clear();

    private:
        static constexpr std::size_t shared_text_most = 4096;
        static constexpr std::size_t most_text_block = 65536;
        static bool shared(const macro_def &def) { return def.outside_size() <= shared_text_most; }
        struct text_block {
            std::unique_ptr<char[]> bytes;
            std::size_t size, used;
        };
        std::vector<text_block> blocks;  // the last one is filled next
        std::size_t used = 0;            // bytes taken in blocks
        std::size_t dead = 0;            // of those, the ones no definition uses
        std::size_t owned = 0;           // texts in an allocation of their own
    };

    // The slots lie in an allocation of their own, aligned to a cache line
    // within it, which grows where it can (a large one without copying or
    // fresh pages for the part already there).
    char *slot_allocation = nullptr;
    std::size_t slot_room = 0;  // bytes of slot_allocation
    macro_def *slots = nullptr;
    std::size_t capacity = 0;  // slots; a power of two, or 0 before the first definition
    std::size_t live = 0;      // slots that hold a definition
    // One bit for each of eight times as many hashes as the index has
    // slots, set for every name defined since the index was last made. It
    // is a thirty-second of the index's size, so that the lookups of names
    // that are not defined (most identifiers) stay in the nearer caches
    // even when the index does not.
    std::vector<std::uint64_t> name_filter;
    // For each first byte, one bit for each size of the names defined since
    // the table was last cleared (sizes 64 apart share a bit): most
    // identifiers that no name could be are turned away before they are hashed.
    static std::uint64_t size_bit(std::size_t size) { return std::uint64_t{1} << (size % 64); }
    std::uint64_t starts_and_sizes[256] = {};
    std::uint32_t next_order = 0;
    text_store texts;
};

// The process-wide table of the run's definitions, reached through these.
// find_macro: the definition of name, or null; it stays valid until the
// table next changes.
extern macro_table the_macro_table;
inline const macro_def *find_macro(std::string_view name) { return the_macro_table.find(name); }
void define_macro(std::string_view name, std::string_view replacement);
void undefine_macro(std::string_view name);
void clear_macros();
// The defined names in table order (the order of their last definition).
std::vector<std::string> defined_macro_names();

// A letter or '_' first, then letters, digits and '_' (ASCII only).
bool is_valid_macro_name(std::string_view text);
