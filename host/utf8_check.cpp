#include "utf8_check.h"

#include <cstdint>
#include <cstring>

#include "usage.h"

namespace {

// The length of the well-formed UTF-8 sequence at p (its lead byte at or
// above 0x80), or 0 when there is none there. end bounds the bytes; the
// zero byte that ends the text is never part of a sequence.
std::size_t sequence_length(const unsigned char *p, const unsigned char *end)
{
    auto continues = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    unsigned char lead = p[0];
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 needs A0 and up (no overlong form), ED at most 9F (no surrogate).
        unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

// Whether the bytes from p to end at and above 0x80 form only well-formed
// UTF-8 sequences; three_byte tells whether one of them has three bytes.
bool well_formed(const unsigned char *p, const unsigned char *end, bool &three_byte)
{
    three_byte = false;
    while (p < end) {
        // Runs of ASCII, 32 bytes at a time, then eight.
        std::uint64_t words[4];
        if (end - p >= 32 && (std::memcpy(words, p, 32),
                              ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) == 0)) {
            p += 32;
            continue;
        }
        if (end - p >= 8 && (std::memcpy(words, p, 8), (words[0] & 0x8080808080808080u) == 0)) {
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = sequence_length(p, end);
        if (length == 0)
            return false;
        three_byte = three_byte || length == 3;
        p += length;
    }
    return true;
}

}  // namespace

utf8_verdict judge_utf8(const char *bytes, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const auto *end = p + size;
    if (const void *zero = std::memchr(p, 0, size))
        end = static_cast<const unsigned char *>(zero);
    bool three_byte = false;
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return well_formed(p + 3, end, three_byte) ? utf8_verdict::utf8_after_mark : utf8_verdict::other_after_mark;
    return well_formed(p, end, three_byte) && three_byte ? utf8_verdict::utf8 : utf8_verdict::shift_jis;
}

void utf8_files::file_read(const job_file &file)
{
    if (file.left_out)
        return;
    utf8_verdict verdict = judge_utf8(file.bytes, file.size);
    if (verdict != utf8_verdict::shift_jis && seen.insert(path_on_file_system(file.path)).second)
        found.emplace_back(file.path, verdict);
}

void utf8_files::warn() const
{
    for (const auto &[path, verdict] : found) {
        const char *name = path.c_str();
        switch (verdict) {
        case utf8_verdict::utf8:
            write_error_text({"sjpp: warning: ", name,
                              " looks like UTF-8; sjpp reads Shift_JIS (convert it: iconv -f UTF-8 -t CP932)\n"});
            break;
        case utf8_verdict::utf8_after_mark:
            write_error_text({"sjpp: warning: ", name,
                              " is UTF-8 with a byte order mark; sjpp reads Shift_JIS (convert it: tail -c +4 ", name,
                              " | iconv -f UTF-8 -t CP932)\n"});
            break;
        case utf8_verdict::other_after_mark:
            write_error_text({"sjpp: warning: ", name,
                              " begins with a UTF-8 byte order mark, which sjpp copies as text (remove it: tail -c +4 ",
                              name, ")\n"});
            break;
        case utf8_verdict::shift_jis:
            break;
        }
    }
}
