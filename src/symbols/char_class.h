// ASCII byte classes of our own: independent of the locale and of the
// signedness of char. Bytes 0x80-0xFF belong to no class.
#pragma once

inline bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_name_start(char c) { return is_ascii_letter(c) || c == '_'; }
inline bool is_name_part(char c) { return is_name_start(c) || is_ascii_digit(c); }
