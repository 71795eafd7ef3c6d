// The scanner as code: the rules of scanner.l, decided by one switch per
// start condition on what the first byte can begin. scanner.l stays the rule
// table of record; the tests build it with flex as the reference this file
// is held to.
//
// How it reads. The text of the top frame is looked at where it lies, a
// window at a time (source_buffer::next_window). A match is decided in its
// window whenever the bytes it needs are there; a match that needs a byte
// past the window's end is first copied into the carry, and only then is
// the next window read (read_window, the one place input is read: where
// used-up frames are removed, current_line is restored and return markers
// are written). Another byte is taken exactly when the bytes taken since the
// match began are a proper prefix of a text that a rule of the start
// condition matches, so reads and frame ends fall where flex's interactive
// scanner puts them. Bytes after the longest match that were taken to
// decide it stay in the carry and are scanned first. The one-byte copy rules
// and the directive line's plain bytes go on over the bytes after them in
// the same window or carry (runs), never reading for them.
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_class.h"
#include "driver/test_switches.h"
#include "scanner/scanner.h"
#include "scanner/scanner_actions.h"
#include "source/byte_runs.h"
#include "source/byte_vectors.h"
#include "source/include_stack.h"
#include "source/output_text.h"
#include "symbols/macro_table.h"

namespace {

enum start_condition : std::uint8_t {
    INITIAL,
    DIRECTIVE,
    BLOCK_COMMENT,
    LINE_COMMENT,
    STRING_LITERAL,
    CHAR_LITERAL,
    VERBATIM,
    condition_count
};

// What a byte can begin in a start condition: plain is a byte that only the
// condition's one-byte rule matches.
enum byte_kind : std::uint8_t { plain, line_feed, double_quote, single_quote, slash, number_sign, ident_start, backslash, star };

struct kind_table {
    byte_kind of[condition_count][256];
};

constexpr kind_table make_kinds()
{
    kind_table t{};
    for (int b = 0; b < 256; ++b) {
        auto set = [&](start_condition sc, byte_kind k) { t.of[sc][b] = k; };
        byte_kind common = b == '\n' ? line_feed : plain;
        for (int sc = 0; sc < condition_count; ++sc)
            t.of[sc][b] = common;
        if (b == '\n')
            continue;
        if (b == '"') {
            set(INITIAL, double_quote);
            set(STRING_LITERAL, double_quote);
            set(VERBATIM, double_quote);
        } else if (b == '\'') {
            set(INITIAL, single_quote);
            set(CHAR_LITERAL, single_quote);
        } else if (b == '/') {
            set(INITIAL, slash);
            set(DIRECTIVE, slash);
        } else if (b == '\\') {
            set(DIRECTIVE, backslash);
            set(STRING_LITERAL, backslash);
            set(CHAR_LITERAL, backslash);
        } else if (b == '*') {
            set(BLOCK_COMMENT, star);
        } else if (b == '#') {
            set(INITIAL, number_sign);
        } else if (is_ident_start(static_cast<unsigned char>(b))) {
            set(INITIAL, ident_start);
        }
    }
    return t;
}

constexpr kind_table kinds = make_kinds();

// The plain bytes of each condition are the runs' classes of byte_class.h
// (and in a verbatim block '"', which begins a rule only at a line's start,
// where no run is).
constexpr bool kinds_agree_with_runs()
{
    constexpr std::uint16_t runs[condition_count] = {
        byte_class::plain_in_text,         byte_class::plain_in_directive, byte_class::plain_in_block_comment,
        byte_class::plain_in_line_comment, byte_class::plain_in_string,    byte_class::plain_in_char,
        byte_class::plain_in_verbatim};
    for (int sc = 0; sc < condition_count; ++sc)
        for (int b = 1; b < 256; ++b)
            if ((kinds.of[sc][b] == plain || (sc == VERBATIM && b == '"')) !=
                byte_class::has(static_cast<unsigned char>(b), runs[sc]))
                return false;
    return true;
}
static_assert(kinds_agree_with_runs(), "a plain byte is one a run may take");

// What a decided match does: one entry for each rule of scanner.l.
enum class action : std::uint8_t {
    undecided,     // the bytes where it lies ran out before the match was decided
    end_of_input,  // no byte at the match's start
    text_line_feed, verbatim_open, string_open, char_open, file_name, line_number, identifier,
    block_open, line_open, directive_open, text_byte,
    string_close, string_pair, string_line_end, string_byte,
    char_pair, char_close, char_line_end, char_byte,
    verbatim_close, verbatim_line_feed, verbatim_byte,
    block_close, block_line_feed, block_byte,
    line_end, line_byte,
    directive_line_feed, directive_block, directive_line, continuation, directive_byte,
};

struct decision {
    action act;
    std::size_t length;  // of the longest match
    std::size_t taken;   // bytes taken to decide it, from the match's start
};

constexpr int end_of_text = -1;  // what a source gives past the end of the input
constexpr int ran_out = -2;      // what the bytes in place give past their end

constexpr std::size_t taken_to(std::size_t k, int c) { return k + (c != end_of_text); }

// The rules of a start condition, longest match first and then the first
// listed, over in.at(k) (byte k of the match, taken when first asked for).
template <class Source>
decision pair_or_one(Source &in, int a, action two_a, int b, action two_b, action one)
{
    int c = in.at(1);
    if (c == ran_out)
        return {action::undecided, 0, 0};
    if (c == a)
        return {two_a, 2, 2};
    if (c == b)
        return {two_b, 2, 2};
    return {one, 1, taken_to(1, c)};
}

// '"' in ordinary text: a string's opening quote, or three quotes and blanks
// up to a line feed that open a verbatim block.
// How many of the bytes from the match's start, up to three, are '"'; c is
// the byte that ended the count (a quote when there are three).
template <class Source>
std::size_t leading_quotes(Source &in, int &c)
{
    std::size_t k = 1;
    c = 0;
    while (k < 3 && (c = in.at(k)) == '"')
        ++k;
    return k;
}

template <class Source>
decision quotes(Source &in)
{
    int c;
    std::size_t k = leading_quotes(in, c);
    if (k == 3)
        while ((c = in.at(k)) == ' ' || c == '\t')
            ++k;
    if (c == ran_out)
        return {action::undecided, 0, 0};
    if (k >= 3 && c == '\n')
        return {action::verbatim_open, k + 1, k + 1};
    return {action::string_open, 1, taken_to(k, c)};
}

template <class Source>
bool spells(Source &in, const char (&word)[9])
{
    for (std::size_t i = 0; i < 8; ++i)
        if (in.at(i) != word[i])
            return false;
    return true;
}

template <class Source>
decision identifier(Source &in)
{
    std::size_t k = in.ident_end(1);
    int c = in.at(k);
    if (c == ran_out)
        return {action::undecided, 0, 0};
    action act = action::identifier;
    if (k == 8 && spells(in, "__FILE__"))
        act = action::file_name;
    else if (k == 8 && spells(in, "__LINE__"))
        act = action::line_number;
    return {act, k, taken_to(k, c)};
}

// '"' at the start of a line in a verbatim block: three of them close it.
template <class Source>
decision verbatim_quotes(Source &in)
{
    int c;
    std::size_t k = leading_quotes(in, c);
    if (k == 3)
        return {action::verbatim_close, 3, 3};
    if (c == ran_out)
        return {action::undecided, 0, 0};
    return {action::verbatim_byte, 1, taken_to(k, c)};
}

template <class Source>
decision decide(Source &in, start_condition sc, bool at_bol)
{
    int c = in.at(0);
    if (c < 0)
        return {c == end_of_text ? action::end_of_input : action::undecided, 0, 0};
    byte_kind kind = kinds.of[sc][c];
    // The two commonest matches of ordinary text, ahead of the switches.
    if (sc == INITIAL && kind == ident_start)
        return identifier(in);
    if (sc == INITIAL && kind == plain)
        return {action::text_byte, 1, 1};
    switch (sc) {
    case INITIAL:
        switch (kind) {
        case line_feed: return {action::text_line_feed, 1, 1};
        case double_quote: return quotes(in);
        case single_quote: return {action::char_open, 1, 1};
        case ident_start: return identifier(in);
        case slash: return pair_or_one(in, '*', action::block_open, '/', action::line_open, action::text_byte);
        case number_sign: return {action::directive_open, 1, 1};
        default: return {action::text_byte, 1, 1};
        }
    case STRING_LITERAL:
        switch (kind) {
        case double_quote: return {action::string_close, 1, 1};
        case backslash: return pair_or_one(in, '\\', action::string_pair, '"', action::string_pair, action::string_byte);
        case line_feed: return {action::string_line_end, 1, 1};
        default: return {action::string_byte, 1, 1};
        }
    case CHAR_LITERAL:
        switch (kind) {
        case backslash: return pair_or_one(in, '\\', action::char_pair, '\'', action::char_pair, action::char_byte);
        case single_quote: return {action::char_close, 1, 1};
        case line_feed: return {action::char_line_end, 1, 1};
        default: return {action::char_byte, 1, 1};
        }
    case VERBATIM:
        switch (kind) {
        case double_quote:
            if (at_bol)
                return verbatim_quotes(in);
            return {action::verbatim_byte, 1, 1};
        case line_feed: return {action::verbatim_line_feed, 1, 1};
        default: return {action::verbatim_byte, 1, 1};
        }
    case BLOCK_COMMENT:
        switch (kind) {
        case star: return pair_or_one(in, '/', action::block_close, '/', action::block_close, action::block_byte);
        case line_feed: return {action::block_line_feed, 1, 1};
        default: return {action::block_byte, 1, 1};
        }
    case LINE_COMMENT:
        if (kind == line_feed)
            return {action::line_end, 1, 1};
        return {action::line_byte, 1, 1};
    case DIRECTIVE:
        switch (kind) {
        case line_feed: return {action::directive_line_feed, 1, 1};
        case slash:
            return pair_or_one(in, '*', action::directive_block, '/', action::directive_line, action::directive_byte);
        case backslash: return pair_or_one(in, '\n', action::continuation, '\n', action::continuation, action::directive_byte);
        default: return {action::directive_byte, 1, 1};
        }
    case condition_count: break;
    }
    return {action::undecided, 0, 0};
}

// Bytes that lie ready (a window's rest, or the carry's): nothing is taken
// past their end.
struct in_place {
    const unsigned char *text;
    std::size_t size;
    int at(std::size_t k) const { return k < size ? text[k] : ran_out; }
    // The first place from k on that holds no identifier byte, or size.
    std::size_t ident_end(std::size_t k) const
    {
        using namespace byte_vectors;
        for (; size - k >= vector_bytes; k += vector_bytes) {
            byte_vector v = load_vector(text + k);
            signed_vector part = ((signed_vector)v < 0) | ascii_name_part_lanes(v);  // high bytes continue one too
            std::size_t lane = first_set_lane(~part);
            if (lane < vector_bytes)
                return k + lane;
        }
        while (k < size && is_ident_part(text[k]))
            ++k;
        return k;
    }
};

[[noreturn]] void buffer_overflow() { throw scanner_failure{"fatal error - scanner input buffer overflow"}; }

constexpr std::size_t kept_carry = 16384;  // a carry that grew past this is given back after a run

class direct_scanner {
public:
    int scan();
    void reset();

private:
    // The one door for input: the next window of the top frame, after the
    // used-up ones are removed. False at the end of all input, and from then
    // on for the rest of the scan.
    bool read_window();
    // Takes one more byte into the carry for the match that starts at its
    // byte start; false at the end of the input.
    bool take(std::size_t start);
    // Ordinary text, literals and comments where they lie, the matches most
    // text is made of, taken one after another without a decision and an
    // action each. They copy their bytes, but for defined names, so the text
    // between defined names is emitted in one piece. Stops where a directive,
    // a verbatim block, __FILE__ or __LINE__, or a match that needs a byte
    // past the window begins.
    void take_ordinary_text();
    // The actions; after is where the match ends, moved on past a run.
    void act(action a, const char *text, std::size_t length, const char *&after, const char *end, bool in_carry);
    template <std::uint16_t plain_class>
    void copy_run(const char *text, const char *&after, const char *end, stop_bytes stops = {});
    void take_directive_run(const char *&after, const char *end);
    void end_directive_line(const char *after, bool in_carry, const char *terminator);

    // Bytes of the match being decided, and of those taken past it: the
    // carry from start on, and then what take adds to it.
    struct taking {
        direct_scanner &scanner;
        std::size_t start;
        int at(std::size_t k)
        {
            while (start + k >= scanner.carry.size())
                if (!scanner.take(start))
                    return end_of_text;
            return static_cast<unsigned char>(scanner.carry[start + k]);
        }
        std::size_t ident_end(std::size_t k)
        {
            int c;
            while ((c = at(k)) >= 0 && is_ident_part(static_cast<unsigned char>(c)))
                ++k;
            return k;
        }
    };

    start_condition condition = INITIAL;
    bool at_bol = true;  // the last match ended with a line feed
    bool input_ended = false;
    const char *next = nullptr, *limit = nullptr;  // the window's bytes not yet taken
    // Bytes taken but not yet scanned, from carry_next on: a match that
    // needed bytes past its window's end, and the bytes given back after it.
    // They come before the window's bytes.
    std::string carry;
    std::size_t carry_next = 0;
};

bool direct_scanner::read_window()
{
    if (input_ended)
        return false;
    std::string_view window = read_source_window(scanner_single_byte_input ? 1 : SIZE_MAX);
    if (window.empty()) {
        input_ended = true;
        return false;
    }
    next = window.data();
    limit = next + window.size();
    return true;
}

bool direct_scanner::take(std::size_t start)
{
    if (next == limit && !read_window())
        return false;
    if (carry.size() - start >= scanner_buffer_limit)
        buffer_overflow();
    carry.push_back(*next++);
    return true;
}

// The end of the copy rule's run that goes on from from: the bytes up to the
// first stop byte (or zero byte) before end.
template <char... stops>
const unsigned char *run_from(const unsigned char *from, const unsigned char *end)
{
    return from + plain_span_of<stops...>(reinterpret_cast<const char *>(from), static_cast<std::size_t>(end - from));
}

// Sixty-four bytes of text, one bit a byte (the first byte lowest): the
// bytes that begin a match other than the copy rule's one-byte match or a
// line feed (an identifier's first byte, " ' / #), and the bytes that
// continue an identifier.
struct text_block {
    static constexpr std::size_t size = 4 * byte_vectors::vector_bytes;
    std::uint64_t starts = 0, parts = 0;
    explicit text_block(const unsigned char *text)
    {
        using namespace byte_vectors;
        for (unsigned i = 0; i < 4; ++i) {
            byte_vector v = load_vector(text + i * vector_bytes);
            signed_vector high = (signed_vector)v < 0;
            signed_vector letter = (signed_vector)((byte_vector)((v | 0x20) - 'a') < 26);
            // " # $ lie together; ' / _ apart.
            signed_vector start = letter | high | (signed_vector)((byte_vector)(v - '"') < 3) |
                                  (signed_vector)((v == '\'') | (v == '/') | (v == '_'));
            starts |= std::uint64_t{lane_bits(start)} << (16 * i);
            parts |= std::uint64_t{lane_bits(ascii_name_part_lanes(v) | high)} << (16 * i);
        }
    }
};

// Emitted text is passed on at least this often, so that output written as
// it is produced never waits in memory for a whole window.
constexpr std::size_t ordinary_piece = 32768;

void direct_scanner::take_ordinary_text()
{
    // A limit this low is set by tests only; the general way checks it on every match.
    if (scanner_buffer_limit <= 2)
        return;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(next);
    const unsigned char *end = reinterpret_cast<const unsigned char *>(limit);
    const unsigned char *const start = p;
    const unsigned char *unemitted = p;
    auto emit_up_to = [&unemitted](const unsigned char *to) {
        emit_text(std::string_view(reinterpret_cast<const char *>(unemitted), static_cast<std::size_t>(to - unemitted)));
        unemitted = to;
    };
    const std::size_t identifier_limit = scanner_buffer_limit;
    // Whether an identifier that ends inside a block can be too long: only
    // under the lowered limits of tests.
    const bool block_limited = identifier_limit <= text_block::size;
    // The copy rule's byte at p, and the run of plain bytes after it.
    auto pass_plain_run = [&]() {
        ++p;
        while (p != end && byte_class::has(*p, byte_class::plain_in_text))
            ++p;
    };
    // __FILE__ and __LINE__, which the general way takes.
    auto file_or_line = [&p](std::size_t k) { return k == 8 && p[0] == '_' && p[1] == '_' && p[7] == '_'; };
    // The identifier of k bytes at p, replaced when defined, and passed.
    auto pass_identifier = [&](std::size_t k) {
        std::string_view name(reinterpret_cast<const char *>(p), k);
        if (const macro_def *def = find_macro(name)) {
            emit_up_to(p);
            emit_substitution(name, def->replacement());
            unemitted = p + k;
        }
        p += k;
    };
    // False when the identifier is left to the general way: undecided here,
    // too long to decide, or __FILE__ or __LINE__.
    auto take_identifier = [&](std::size_t k) {
        if (k == static_cast<std::size_t>(end - p) || k >= identifier_limit || file_or_line(k))
            return false;
        pass_identifier(k);
        return true;
    };
    // Text in whole blocks, from the blocks' bits: the copy rule's bytes and
    // the line feeds between identifiers are passed without a look at each,
    // and the line feeds are counted once at the end. Stops before any other
    // match, or where fewer than a block's bytes are left; false when an
    // identifier is left to the general way.
    auto take_text_blocks = [&]() {
        const unsigned char *from = p;
        bool taken = true;
        const unsigned char *at = p;
        text_block block(at);
        for (;;) {
            unsigned offset = static_cast<unsigned>(p - at);  // within the block
            std::uint64_t ahead = block.starts >> offset;
            if (ahead == 0) {
                p = at + text_block::size;
            } else {
                unsigned first = offset + static_cast<unsigned>(__builtin_ctzll(ahead));
                p = at + first;
                if (kinds.of[INITIAL][*p] == ident_start) {
                    // The first byte after the identifier's first ('$' begins one but continues none).
                    std::uint64_t ends = (~block.parts >> first) & ~std::uint64_t{1};
                    if (ends != 0 && !block_limited) {
                        // Ending in the block, it ends before the window does and within the limit.
                        std::size_t k = static_cast<std::size_t>(__builtin_ctzll(ends));
                        if (file_or_line(k)) {
                            taken = false;
                            break;
                        }
                        pass_identifier(k);
                    } else if (!take_identifier(ends != 0 ? static_cast<std::size_t>(__builtin_ctzll(ends))
                                                          : in_place{p, static_cast<std::size_t>(end - p)}.ident_end(
                                                                text_block::size - first))) {
                        taken = false;
                        break;
                    }
                } else if (*p == '/' && p + 1 != end && p[1] != '*' && p[1] != '/') {
                    ++p;  // a '/' that opens no comment is the copy rule's byte: text goes on
                } else {
                    break;  // a literal, a comment or a directive: match by match
                }
                if (static_cast<std::size_t>(p - at) < text_block::size)
                    continue;
            }
            // Once a block (which a long identifier may end past): text is
            // passed on in pieces.
            if (static_cast<std::size_t>(p - unemitted) >= ordinary_piece)
                emit_up_to(p);
            if (static_cast<std::size_t>(end - p) < text_block::size)
                break;
            at = p;
            block = text_block(at);
        }
        current_line += byte_vectors::count_of(from, static_cast<std::size_t>(p - from), '\n');
        return taken;
    };
    start_condition sc = condition;
    while (p != end) {
        if (static_cast<std::size_t>(p - unemitted) >= ordinary_piece)
            emit_up_to(p);
        byte_kind kind = kinds.of[sc][*p];
        if (kind == line_feed) {
            // Ends a literal or a line comment; in a block comment and in text it is copied.
            ++p;
            ++current_line;
            if (sc != BLOCK_COMMENT)
                sc = INITIAL;
            continue;
        }
        if (sc == INITIAL) {
            // Text stays text over most matches: they are taken in a loop of
            // their own until a literal or a comment opens or a match must
            // be left to the general way.
            bool leave = false;
            // The kind of the next match, with the text so far passed on in
            // pieces; false at the window's end.
            auto next_kind = [&]() {
                if (p == end)
                    return false;
                if (static_cast<std::size_t>(p - unemitted) >= ordinary_piece)
                    emit_up_to(p);
                kind = kinds.of[INITIAL][*p];
                return true;
            };
            for (;;) {
                if (static_cast<std::size_t>(end - p) >= text_block::size) {
                    if (!take_text_blocks()) {
                        leave = true;
                        break;
                    }
                    if (!next_kind())
                        break;
                }
                if (kind == plain) {
                    pass_plain_run();
                } else if (kind == ident_start) {
                    if (!take_identifier(in_place{p, static_cast<std::size_t>(end - p)}.ident_end(1))) {
                        leave = true;
                        break;
                    }
                } else if (kind == line_feed) {
                    ++p;
                    ++current_line;
                } else if (kind == single_quote) {
                    ++p;
                    sc = CHAR_LITERAL;
                    break;
                } else if (p + 1 == end) {
                    leave = true;  // the other rules look at the next byte
                    break;
                } else if (kind == slash && (p[1] == '*' || p[1] == '/')) {
                    sc = p[1] == '*' ? BLOCK_COMMENT : LINE_COMMENT;
                    p += 2;
                    break;
                } else if (kind == slash) {
                    pass_plain_run();  // a '/' that opens no comment is the copy rule's byte
                } else if (kind == double_quote && p[1] != '"') {
                    ++p;
                    sc = STRING_LITERAL;
                    break;
                } else {
                    leave = true;  // a directive, or quotes that may open a verbatim block
                    break;
                }
                if (!next_kind())
                    break;
            }
            if (leave)
                break;
        } else if (sc == STRING_LITERAL || sc == CHAR_LITERAL) {
            bool in_string = sc == STRING_LITERAL;
            unsigned char quote = in_string ? '"' : '\'';
            if (*p == quote) {
                ++p;
                sc = INITIAL;
            } else if (kind == backslash && p + 1 == end) {
                break;
            } else if (kind == backslash && (p[1] == '\\' || p[1] == quote)) {
                p += 2;
            } else {
                p = in_string ? run_from<'\n', '"', '\\'>(p + 1, end) : run_from<'\n', '\'', '\\'>(p + 1, end);
            }
        } else if (sc == BLOCK_COMMENT) {
            if (kind == star && p + 1 == end)
                break;
            if (kind == star && p[1] == '/') {
                p += 2;
                sc = INITIAL;
            } else {
                p = run_from<'\n', '*'>(p + 1, end);
            }
        } else if (sc == LINE_COMMENT) {
            p = run_from<'\n'>(p + 1, end);
        } else {
            break;
        }
    }
    emit_up_to(p);
    if (p != start)
        at_bol = p[-1] == '\n';
    condition = sc;
    next = reinterpret_cast<const char *>(p);
}

int direct_scanner::scan()
{
    for (;;) {
        bool in_carry = carry_next < carry.size();
        if (!in_carry && next == limit && !read_window())
            break;
        if (!in_carry && condition != VERBATIM && condition != DIRECTIVE && !scanner_single_byte_input) {
            take_ordinary_text();
            if (next == limit)
                continue;
        }
        const char *text = in_carry ? carry.data() + carry_next : next;
        const char *end = in_carry ? carry.data() + carry.size() : limit;
        in_place ready{reinterpret_cast<const unsigned char *>(text), static_cast<std::size_t>(end - text)};
        decision d = decide(ready, condition, at_bol);
        if (d.act == action::undecided) {
            // The match goes on past these bytes: into the carry with it, before the read.
            if (!in_carry) {
                carry.assign(next, limit);
                carry_next = 0;
                next = limit;
                in_carry = true;
            }
            taking more{*this, carry_next};
            d = decide(more, condition, at_bol);
            if (d.act == action::end_of_input)
                break;
            text = carry.data() + carry_next;
            end = carry.data() + carry.size();
        } else if (d.taken > scanner_buffer_limit) {
            buffer_overflow();
        }
        const char *after = text + d.length;
        at_bol = after[-1] == '\n';
        act(d.act, text, d.length, after, end, in_carry);
        if (!in_carry) {
            next = after;
        } else if ((carry_next = static_cast<std::size_t>(after - carry.data())) == carry.size()) {
            carry.clear();
            carry_next = 0;
        }
    }
    condition = INITIAL;
    carry.clear();
    carry_next = 0;
    next = limit = nullptr;
    return 0;
}

template <std::uint16_t plain_class>
void direct_scanner::copy_run(const char *text, const char *&after, const char *end, stop_bytes stops)
{
    if (!scanner_single_byte_input) {
        if (stops.bytes[0] != 0) {
            after += plain_span(after, static_cast<std::size_t>(end - after), stops);
        } else {
            while (after != end && byte_class::has(static_cast<unsigned char>(*after), plain_class))
                ++after;
        }
    }
    emit_text(std::string_view(text, static_cast<std::size_t>(after - text)));
}

void direct_scanner::take_directive_run(const char *&after, const char *end)
{
    if (scanner_single_byte_input)
        return;
    std::size_t n = plain_span_of<'\n', '/', '\\'>(after, static_cast<std::size_t>(end - after));
    directive_text.append(after, n);
    after += n;
}

// What the directive pushes comes before the rest of the window, which goes
// back to its frame. (Nothing of the carry is left after a terminator: no
// terminator is decided by a byte past it.)
void direct_scanner::end_directive_line(const char *after, bool in_carry, const char *terminator)
{
    if (!in_carry)
        next = after;
    give_back_to_source(std::string_view(next, static_cast<std::size_t>(limit - next)));
    limit = next;
    end_directive(terminator);
}

void direct_scanner::act(action a, const char *text, std::size_t length, const char *&after, const char *end,
                         bool in_carry)
{
    std::string_view match(text, length);
    switch (a) {
    case action::text_line_feed:
    case action::verbatim_line_feed:
    case action::block_line_feed:
        emit_byte('\n');
        ++current_line;
        break;
    case action::verbatim_open:
        emit_text(match);
        ++current_line;
        condition = VERBATIM;
        break;
    case action::string_open:
        emit_byte('"');
        condition = STRING_LITERAL;
        break;
    case action::char_open:
        emit_byte('\'');
        condition = CHAR_LITERAL;
        break;
    case action::file_name: emit_file_name(); break;
    case action::line_number: emit_line_number(); break;
    case action::identifier: substitute_identifier(match); break;
    case action::block_open:
        emit_text(match);
        condition = BLOCK_COMMENT;
        break;
    case action::line_open:
        emit_text(match);
        condition = LINE_COMMENT;
        break;
    case action::directive_open:
        condition = DIRECTIVE;
        directive_text.clear();
        take_directive_run(after, end);
        break;
    case action::text_byte: copy_run<byte_class::plain_in_text>(text, after, end); break;
    case action::string_close:
    case action::char_close:
    case action::verbatim_close:
    case action::block_close:
        emit_text(match);
        condition = INITIAL;
        break;
    case action::string_pair:
    case action::char_pair: emit_text(match); break;
    case action::string_line_end:
    case action::char_line_end:
    case action::line_end:
        emit_byte('\n');
        ++current_line;
        condition = INITIAL;
        break;
    case action::string_byte:
        copy_run<byte_class::plain_in_string>(text, after, end, stop_bytes('\n', '"', '\\'));
        break;
    case action::char_byte: copy_run<byte_class::plain_in_char>(text, after, end, stop_bytes('\n', '\'', '\\')); break;
    case action::verbatim_byte: copy_run<byte_class::plain_in_verbatim>(text, after, end, stop_bytes('\n')); break;
    case action::block_byte:
        copy_run<byte_class::plain_in_block_comment>(text, after, end, stop_bytes('\n', '*'));
        break;
    case action::line_byte: copy_run<byte_class::plain_in_line_comment>(text, after, end, stop_bytes('\n')); break;
    case action::directive_line_feed:
        condition = INITIAL;
        ++current_line;  // first: an error in the line is reported on it
        end_directive_line(after, in_carry, "\n");
        break;
    case action::directive_block:
        condition = INITIAL;
        end_directive_line(after, in_carry, "/*");
        break;
    case action::directive_line:
        condition = INITIAL;
        end_directive_line(after, in_carry, "//");
        break;
    case action::continuation:
        emit_byte('\n');
        ++current_line;
        break;
    case action::directive_byte:
        directive_text += text[0];
        take_directive_run(after, end);
        break;
    case action::undecided:
    case action::end_of_input: break;
    }
}

void direct_scanner::reset()
{
    condition = INITIAL;
    at_bol = true;
    input_ended = false;
    next = limit = nullptr;
    carry.clear();
    carry_next = 0;
    if (carry.capacity() > kept_carry)
        std::string().swap(carry);
}

direct_scanner scanner;

}  // namespace

void scanner_restart() { scanner.reset(); }

int scan_input() { return scanner.scan(); }

void scanner_reset()
{
    std::string().swap(directive_text);
    scanner.reset();
}
