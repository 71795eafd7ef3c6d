// Finding and calling sjpp.dll, shared by the Windows test hosts.
#pragma once

#include <cstdio>
#include <string>

#include <windows.h>

#include "sjpp.h"

using cpp_main_function = decltype(&cpp_main);

// This program's directory with its final separator, in the ANSI code page;
// the second byte of a double-byte character is never taken for a separator.
inline std::string program_directory()
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::string();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);  // truncated
    }
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (::IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size())
            ++i;
        else if (path[i] == '\\' || path[i] == '/')
            end = i + 1;
    }
    return path.substr(0, end);
}

// The path of the sjpp.dll beside this program.
inline std::string library_path() { return program_directory() + "sjpp.dll"; }

// cpp_main of a loaded sjpp.dll, or null.
inline cpp_main_function find_cpp_main(HMODULE module)
{
    // Through void (*)(): GetProcAddress's type says nothing of the real one.
    return reinterpret_cast<cpp_main_function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, "cpp_main")));
}

// Loads the library at path and finds its cpp_main; on failure says why on
// standard error and gives null (module is then null or still loaded).
inline cpp_main_function load_cpp_main(const std::string &path, HMODULE &module)
{
    module = ::LoadLibraryA(path.c_str());
    if (!module) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", path.c_str(), ::GetLastError());
        return nullptr;
    }
    cpp_main_function entry = find_cpp_main(module);
    if (!entry)
        std::fprintf(stderr, "%s has no cpp_main\n", path.c_str());
    return entry;
}
