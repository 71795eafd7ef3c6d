#include "source/conversion.h"

#include <algorithm>
#include <cstring>

#include "byte_class.h"
#include "platform/platform.h"
#include "source/conversion_blocks.h"

namespace conversion_blocks {

bool avx2_runs_here() { return SJPP_AVX2_BLOCKS && processor_has_avx2(); }

block_code chosen = avx2_runs_here() ? block_code::avx2 : block_code::vector16;

}  // namespace conversion_blocks

namespace {

using namespace internal_form;
using conversion_blocks::block_bytes;
using conversion_blocks::block_room;

// The row and cell arithmetic of both directions, as tables (no branches
// on the bytes of mixed text).
struct conversion_tables {
    byte encode_first[2][256];  // [second byte >= 0x9F][lead byte 0x81-0xEF]
    byte encode_second[256];    // [trail byte]
    byte cell[256];             // [trail byte]: cell 1-94 within its row
    byte decode_first[128];     // [row byte & 0x7F]
    byte decode_second[2][128]; // [row odd][cell byte & 0x7F]
};

constexpr conversion_tables make_tables()
{
    conversion_tables t{};
    for (int s1 = 0; s1 < 256; ++s1)
        for (int high = 0; high < 2; ++high) {
            int k = s1 <= 0x9F ? (high ? 0xE0 : 0xE1) : (high ? 0x160 : 0x161);
            t.encode_first[high][s1] = static_cast<byte>(((2 * s1 - k) | 0x80) & 0xFF);
        }
    for (int s2 = 0; s2 < 256; ++s2) {
        int m = s2 < 0x7F ? 0x1F : s2 < 0x9F ? 0x20 : 0x7E;
        t.encode_second[s2] = static_cast<byte>(((s2 - m) | 0x80) & 0xFF);
        t.cell[s2] = static_cast<byte>(s2 <= 0x7E ? s2 - 0x3F : s2 <= 0x9E ? s2 - 0x40 : s2 - 0x9E);
    }
    for (int a = 0; a < 128; ++a) {
        t.decode_first[a] = static_cast<byte>(((a < 0x5F ? a + 0xE1 : a + 0x161) >> 1) & 0xFF);
        for (int odd = 0; odd < 2; ++odd)
            t.decode_second[odd][a] = static_cast<byte>((odd ? (a < 0x60 ? a + 0x1F : a + 0x20) : a + 0x7E) & 0xFF);
    }
    return t;
}

constexpr conversion_tables tables = make_tables();

const byte *bytes(const char *p) { return reinterpret_cast<const byte *>(p); }

// The character step in: the internal form of the one character at s (not
// the end of the text, so at least one more byte follows), written at w.
sjis_step convert_char(const byte *s, byte *w, bool text_mode)
{
    byte s1 = s[0], s2 = s[1];
    if (s1 < 0x80) {
        bool crlf = text_mode && s1 == '\r' && s2 == '\n';
        w[0] = s[crlf];
        return {crlf ? 2u : 1u, 1};
    }
    if (!is_cp932_lead(s1) || !is_cp932_trail(s2)) {
        // Half-width katakana and every byte that forms no character.
        w[0] = single_escape;
        w[1] = s1;
        return {1, 2};
    }
    if (s1 >= 0xF0) {
        w[0] = triple_lead;
        w[1] = static_cast<byte>(0xA1 + 2 * (s1 - 0xF0) + (s2 >= 0x9F));
        w[2] = static_cast<byte>(0xA0 + tables.cell[s2]);
        return {2, 3};
    }
    w[0] = tables.encode_first[s2 >= 0x9F][s1];
    w[1] = tables.encode_second[s2];
    return {2, 2};
}

// One character of a step, converted into room bytes at w; false at the end
// of the text, before a stop byte and when its form does not fit.
bool step_char(const byte *&s, byte *&w, std::size_t room, bool text_mode, stop_bytes stops)
{
    const char *at = reinterpret_cast<const char *>(s);
    if (*s < 0x80 && (sjis_text_ended(at, text_mode) || sjis_stops_at(at, text_mode, stops)))
        return false;
    // Into w where any form fits (an ASCII byte's is one byte), else aside.
    byte form[max_internal_char];
    byte *to = room >= (*s < 0x80 ? 1 : max_internal_char) ? w : form;
    sjis_step step = convert_char(s, to, text_mode);
    if (step.written > room)
        return false;
    if (to == form)
        std::memcpy(w, form, step.written);
    s += step.taken;
    w += step.written;
    return true;
}

// The Shift_JIS pair of the three-byte form 0x8F f g, or nothing for a
// JIS X 0212 character (which has no Shift_JIS form).
byte *decode_triple(byte f, byte g, byte *w)
{
    if (f >= 0xA1 && f <= 0xBA && g >= 0xA1 && g <= 0xFE) {
        int offset = f - 0xA1, cell = g - 0xA0;
        *w++ = static_cast<byte>(0xF0 + offset / 2);
        *w++ = static_cast<byte>((offset & 1) ? cell + 0x9E : cell <= 63 ? cell + 0x3F : cell + 0x40);
    }
    return w;
}

// The character step out: the Shift_JIS bytes of the one character at r
// (not a zero byte) written at w, a line feed as CR LF where line_ends.
// False, with nothing taken, where they may not fit (no character gives
// more than two bytes) or where the character is cut by the end of a piece
// that is not the last. A character cut by the end of the text or by a zero
// byte gives what its bytes make: a row byte takes the zero as its cell,
// an escape or a three-byte form cut short gives nothing.
bool decode_char(const byte *&r, const byte *end, bool last, bool line_ends, byte *&w, const byte *w_end)
{
    byte c = *r;
    std::size_t room = static_cast<std::size_t>(w_end - w);
    if (c < 0x80) {
        bool crlf = line_ends && c == '\n';
        if (room < 1u + crlf)
            return false;
        if (crlf)
            *w++ = '\r';
        *w++ = *r++;
        return true;
    }
    if (room < 2)
        return false;
    std::size_t left = static_cast<std::size_t>(end - r), need = c == triple_lead ? 3 : 2, have = 1;
    while (have < need && have < left && r[have] != 0)
        ++have;
    if (have < need && have == left && !last)
        return false;  // its rest is still to come
    if (c == single_escape) {
        if (have == 2 && line_ends && r[1] == '\n')
            *w++ = '\r';
        if (have == 2)
            *w++ = r[1];
    } else if (c == triple_lead) {
        if (have == 3)
            w = decode_triple(r[1], r[2], w);
    } else {
        int a = c & 0x7F;
        *w++ = tables.decode_first[a];
        *w++ = tables.decode_second[a & 1][have == 2 ? r[1] & 0x7F : 0];
    }
    r += have;
    return true;
}

}  // namespace

sjis_step sjis_to_euc_step(const char *text, std::size_t size, char *out, std::size_t room, bool text_mode,
                           stop_bytes stops)
{
    const byte *s = bytes(text), *const s_end = s + size;
    byte *const w_begin = reinterpret_cast<byte *>(out);
    byte *w = w_begin;
    // Counted, not compared with an end pointer: the room may be any size_t.
    auto left = [&] { return room - static_cast<std::size_t>(w - w_begin); };
    do {
        if (left() >= block_room && static_cast<std::size_t>(s_end - s) >= block_bytes)
            conversion_blocks::convert(s, s_end, w, left(), text_mode, stops.bytes);
    } while (step_char(s, w, left(), text_mode, stops));
    return {static_cast<std::size_t>(s - bytes(text)), static_cast<std::size_t>(w - w_begin)};
}

sjis_step sjis_to_euc_char(const char *text, char *out, bool text_mode)
{
    return convert_char(bytes(text), reinterpret_cast<byte *>(out), text_mode);
}

std::string sjis_to_euc(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    // ASCII is its own form: most paths and names are nothing else.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    std::string in(text);  // followed by its zero byte
    std::string out(2 * in.size(), '\0');  // no byte takes more than two
    out.resize(sjis_to_euc_step(in.c_str(), in.size(), &out[0], out.size(), false).written);
    return out;
}

std::size_t output_encoder::encode(const char *text, std::size_t size, bool last, char *out, std::size_t room,
                                   std::size_t &read)
{
    const byte *r = bytes(text), *const end = r + size;
    byte *const w_begin = reinterpret_cast<byte *>(out), *w = w_begin, *const w_end = w + room;
    while (!ended && r < end) {
        if (static_cast<std::size_t>(end - r) >= block_bytes && static_cast<std::size_t>(w_end - w) >= block_room)
            conversion_blocks::decode(r, end, w, w_end, line_ends);
        if (r == end)
            break;
        if (*r == 0)
            ended = true;
        else if (!decode_char(r, end, last, line_ends, w, w_end))
            break;
    }
    if (ended)
        r = end;  // nothing after the first zero byte is written
    read = static_cast<std::size_t>(r - bytes(text));
    return static_cast<std::size_t>(w - w_begin);
}

std::string euc_to_sjis(std::string_view text)
{
    // Never longer than the text but for a row byte at its end, which takes
    // one byte more; the room of a block past that lets the blocks run on
    // while the text has one.
    std::string out(text.size() + block_room, '\0');
    std::size_t read = 0;
    out.resize(output_encoder(false).encode(text.data(), text.size(), true, &out[0], out.size(), read));
    return out;
}
