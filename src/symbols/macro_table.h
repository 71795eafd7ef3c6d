// Every name defined during one run, each with its one replacement text, in
// the order of their last definition. An index finds a name without a walk.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

struct macro_def {
    macro_def(std::string name_, std::string replacement_)
        : replacement(std::move(replacement_)), name(std::move(name_)) {}
    std::string replacement;
    std::string name;
};

class macro_table {
public:
    macro_table() = default;
    virtual ~macro_table() = default;

    const macro_def *find(std::string_view name) const;
    void define(std::string_view name, std::string_view replacement);
    void undefine(std::string_view name);
    void clear();
    // The defined names, oldest definition first.
    std::vector<std::string> names() const;

private:
    // One slot of the open-addressing index from names to records. The
    // index is made here rather than taken from std::unordered_map because a
    // slot is two words in one flat array: no allocation per name, a lookup
    // of an undefined name (most identifiers in a text) usually ends at an
    // empty slot or a hash mismatch without touching a string, and a
    // removed name leaves a tombstone instead of shifting the records.
    struct index_slot {
        std::uint32_t hash;    // low bits of the name's hash
        std::uint32_t record;  // position in records + 1; 0 empty; tombstone below
    };
    static constexpr std::uint32_t tombstone = UINT32_MAX;

    static bool holds_record(const index_slot &slot);
    // Empties the slot's record and leaves a tombstone in the slot.
    void remove_record(index_slot &slot);
    std::size_t find_slot(std::string_view name, std::uint32_t hash) const;
    void rebuild_index(std::size_t capacity);
    void compact();

    // Where a hash's bit lies in name_filter.
    struct filter_bit {
        std::size_t word;
        std::uint64_t mask;
    };
    filter_bit filter_bit_of(std::uint32_t hash) const;
    // Whether a name of this hash may be defined: false means it is not,
    // found without touching the index.
    bool may_hold(std::uint32_t hash) const;
    void note_in_filter(std::uint32_t hash);

    // The records' storage. Once it is large the system is asked for huge
    // pages, so that each growth does not fault in every page it copies to.
    template <typename T>
    struct record_allocator {
        using value_type = T;
        record_allocator() = default;
        template <typename U>
        record_allocator(const record_allocator<U> &) {}
        T *allocate(std::size_t n) { return static_cast<T *>(allocate_records(n * sizeof(T))); }
        void deallocate(T *p, std::size_t) { ::operator delete(p); }
        template <typename U>
        bool operator==(const record_allocator<U> &) const { return true; }
        template <typename U>
        bool operator!=(const record_allocator<U> &) const { return false; }
    };
    static void *allocate_records(std::size_t bytes);

    std::vector<std::optional<macro_def>, record_allocator<std::optional<macro_def>>> records;  // removed ones empty
    std::vector<index_slot> index;                     // size is a power of two
    // One bit for each of four times as many hashes as the index has slots,
    // set for every name defined since the index was last built. It is a
    // sixteenth of the index's size, so that the lookups of names that are
    // not defined (most identifiers) stay in the nearer caches even when
    // the index does not.
    std::vector<std::uint64_t> name_filter;
    std::size_t index_used = 0;                        // live and tombstone slots
    std::size_t removed = 0;                           // empty records
};

extern macro_table the_macro_table;

const macro_def *find_macro(std::string_view name);
// The replacement of name, or null when name is not defined.
const std::string *lookup_macro(std::string_view name);
void define_macro(std::string_view name, std::string_view replacement);
void undefine_macro(std::string_view name);
void clear_macros();

// A letter or '_' first, then letters, digits and '_' (ASCII only).
bool is_valid_macro_name(std::string_view text);
