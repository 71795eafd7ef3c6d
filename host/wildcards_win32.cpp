// The arguments reach cpp_main as given: mingw-w64's start-up code expands
// no wildcards in the command line.
int _dowildcard = 0;
