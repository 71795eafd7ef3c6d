#include "source/conversion.h"

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

using byte = unsigned char;

constexpr byte single_escape = 0x8E;  // one byte carried as is
constexpr byte triple_lead = 0x8F;    // rows 95-120: lead bytes 0xF0-0xFC

std::string_view up_to_zero(std::string_view text)
{
    std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Appends the internal form of the code page 932 character at s[i]; returns its length.
std::size_t encode_char(std::string_view s, std::size_t i, std::string &out)
{
    byte s1 = static_cast<byte>(s[i]);
    if (s1 < 0x80) {
        out += static_cast<char>(s1);
        return 1;
    }
    byte s2 = i + 1 < s.size() ? static_cast<byte>(s[i + 1]) : 0;
    if (is_cp932_lead(s1) && is_cp932_trail(s2)) {
        if (s1 >= 0xF0) {
            int row = 95 + 2 * (s1 - 0xF0) + (s2 >= 0x9F ? 1 : 0);
            int cell = s2 <= 0x7E ? s2 - 0x3F : s2 <= 0x9E ? s2 - 0x40 : s2 - 0x9E;
            out += static_cast<char>(triple_lead);
            out += static_cast<char>(0xA1 + (row - 95));
            out += static_cast<char>(0xA0 + cell);
            return 2;
        }
        int k = s1 <= 0x9F ? (s2 < 0x9F ? 0xE1 : 0xE0) : (s2 < 0x9F ? 0x161 : 0x160);
        int m = s2 < 0x7F ? 0x1F : s2 < 0x9F ? 0x20 : 0x7E;
        out += static_cast<char>(((2 * s1 - k) | 0x80) & 0xFF);
        out += static_cast<char>(((s2 - m) | 0x80) & 0xFF);
        return 2;
    }
    // Half-width katakana and every byte that forms no character.
    out += static_cast<char>(single_escape);
    out += static_cast<char>(s1);
    return 1;
}

// Appends the Shift_JIS form of the internal character at e[i]; returns its length.
std::size_t decode_char(std::string_view e, std::size_t i, std::string &out)
{
    byte c = static_cast<byte>(e[i]);
    std::size_t left = e.size() - i;
    if (c < 0x80) {
        out += static_cast<char>(c);
        return 1;
    }
    if (c == single_escape) {
        if (left >= 2)
            out += e[i + 1];
        return left >= 2 ? 2 : 1;
    }
    if (c == triple_lead) {
        if (left < 3)
            return left;
        byte f = static_cast<byte>(e[i + 1]), g = static_cast<byte>(e[i + 2]);
        if (f >= 0xA1 && f <= 0xBA && g >= 0xA1 && g <= 0xFE) {
            int row = 95 + (f - 0xA1), cell = g - 0xA0;
            int odd_row = (row - 95) & 1;
            out += static_cast<char>(0xF0 + (row - 95) / 2);
            out += static_cast<char>(odd_row ? cell + 0x9E : cell <= 63 ? cell + 0x3F : cell + 0x40);
        }
        return 3;  // JIS X 0212 has no Shift_JIS form
    }
    int a = c & 0x7F;
    int b = left >= 2 ? static_cast<byte>(e[i + 1]) & 0x7F : 0;
    out += static_cast<char>(((a < 0x5F ? a + 0xE1 : a + 0x161) >> 1) & 0xFF);
    out += static_cast<char>(((a & 1) ? (b < 0x60 ? b + 0x1F : b + 0x20) : b + 0x7E) & 0xFF);
    return left >= 2 ? 2 : 1;
}

// Length of the run of ASCII bytes at the start of text, eight at a time.
std::size_t ascii_run(const char *text, std::size_t size)
{
    std::size_t n = 0;
    for (; n + 8 <= size; n += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + n, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (n < size && static_cast<byte>(text[n]) < 0x80)
        ++n;
    return n;
}

template <typename Step>
std::string convert(std::string_view text, Step step)
{
    text = up_to_zero(text);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = ascii_run(text.data() + i, text.size() - i);
        out.append(text.data() + i, run);
        i += run;
        if (i < text.size())
            i += step(text, i, out);
    }
    return out;
}

}  // namespace

std::string sjis_to_euc(std::string_view text) { return convert(text, encode_char); }

void euc_to_sjis_in_place(std::string &text)
{
    text.resize(up_to_zero(text).size());
    std::size_t n = text.size();
    // A high byte at the very end becomes two bytes: room for the second.
    text.push_back('\0');
    std::string_view input(text.data(), n);
    std::string character;  // one converted character, within the small-string buffer
    std::size_t written = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t run = ascii_run(text.data() + i, n - i);
        std::memmove(&text[written], text.data() + i, run);
        written += run;
        i += run;
        if (i < n) {
            // Shift_JIS is never longer than what it came from, so writing never
            // overtakes reading.
            character.clear();
            i += decode_char(input, i, character);
            text.replace(written, character.size(), character);
            written += character.size();
        }
    }
    text.resize(written);
}

std::string euc_to_sjis(std::string_view text)
{
    std::string converted(text);
    euc_to_sjis_in_place(converted);
    return converted;
}
