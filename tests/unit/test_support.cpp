/*
 * Turns bytes into printable text and gives a test its own directory, which lives as long as the
 * scratch_dir object.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

std::string shown(const std::string &bytes)
{
    std::string out;
    char hex[8];
    // Unsigned, so that byte 0xA4 prints as \xA4 and is not sign-extended to \xFFFFFFA4.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

scratch_dir::scratch_dir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sjpp-test-XXXXXX";
    // mkdtemp overwrites the six X's in place, so pattern then holds the real path.
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

scratch_dir::~scratch_dir()
{
    std::string command = "rm -rf '" + root + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", root.c_str());
}

void scratch_dir::write(const std::string &name, const std::string &bytes) const
{
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

std::string scratch_dir::read(const std::string &name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream all;
    // A missing file gives an empty string, just as an empty file does; exists tells them apart.
    all << in.rdbuf();
    return all.str();
}

bool scratch_dir::exists(const std::string &name) const
{
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as existing.
    return ::lstat(file(name).c_str(), &st) == 0;
}
