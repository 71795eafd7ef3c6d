// The command's reading of dependency-file names, for the trial beside it:
//   name_table table   prints the table of misread bytes, one row a line:
//                      the byte and the other byte in hex, and where
//   name_table words   reads names separated by zero bytes and writes, for
//                      each, 'w' or 'r' (written or refused) and the
//                      escaped name, each ended by a zero byte
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "dependency_names.h"

namespace {

const char *where_name(misread_where where)
{
    switch (where) {
    case misread_where::anywhere:
        return "anywhere";
    case misread_where::at_start:
        return "at_start";
    case misread_where::at_end:
        return "at_end";
    case misread_where::right_before:
        return "right_before";
    case misread_where::before_later:
        return "before_later";
    }
    return "?";
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "table") == 0) {
        for (std::size_t i = 0; i < misread_byte_count; ++i) {
            const misread_byte &m = misread_bytes[i];
            std::printf("%02x %s %02x\n", static_cast<unsigned char>(m.byte), where_name(m.where),
                        static_cast<unsigned char>(m.other));
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "words") == 0) {
        std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        std::string out;
        for (std::size_t start = 0; start < input.size();) {
            std::size_t end = input.find('\0', start);
            if (end == std::string::npos)
                end = input.size();
            std::string name = input.substr(start, end - start);
            out += make_word(name) ? 'w' : 'r';
            out += escaped_name(name);
            out += '\0';
            start = end + 1;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: name_table table | name_table words <NAMES\n");
    return 2;
}
