// Helpers shared by the unit tests: readable bytes, scratch directories.
#pragma once

#include <string>

// The bytes as C-like text, non-printable ones as \xNN.
std::string shown(const std::string &bytes);

// A fresh empty directory, removed with everything in it when destroyed.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir &) = delete;
    scratch_dir &operator=(const scratch_dir &) = delete;

    const std::string &path() const { return root; }
    std::string file(const std::string &name) const { return root + "/" + name; }
    void write(const std::string &name, const std::string &bytes) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;

private:
    std::string root;
};
