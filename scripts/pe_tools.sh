# shellcheck shell=bash
# Sourced by the scripts that look inside the Windows binaries
# (package_windows.sh, tests/windows/run.sh, tests/windows/release_zip.sh).
# objdump runs in the C locale, so that the headings read below are not
# translated.

pe_objdump=x86_64-w64-mingw32-objdump

# The names in the export table of a PE file, one per line.
pe_exports() {
    LC_ALL=C "$pe_objdump" -p "$1" | awk '
        /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
        table && /^[ \t]*$/ { table = 0 }
        table { sub(/^[ \t]*\[ *[0-9]+\][ \t]*/, ""); print }'
}

# The DLLs a PE file imports, one per line.
pe_imports() { LC_ALL=C "$pe_objdump" -p "$1" | sed -n 's/^[ \t]*DLL Name: //p'; }

# The DLLs of a list (on standard input) that Windows does not bring along.
foreign_dlls() { grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true; }
