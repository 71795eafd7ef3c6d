// Shift_JIS <-> EUC-JP, lossless in both directions: for every byte string s,
// euc_to_sjis(sjis_to_euc(s)) == s, and no byte >= 0x80 of s becomes ASCII.
#pragma once

#include <string>
#include <string_view>

// Converts Shift_JIS text (up to its first zero byte) to the internal EUC-JP form.
std::string sjis_to_euc(std::string_view text);

// Converts internal EUC-JP text (up to its first zero byte) back to Shift_JIS.
std::string euc_to_sjis(std::string_view text);
// The same, in the text's own storage.
void euc_to_sjis_in_place(std::string &text);

// A path (in the code page of paths) as it is written into the output, in
// markers and for __FILE__: converted in, so the output shows its own bytes.
inline std::string path_for_output(std::string_view path) { return sjis_to_euc(path); }
