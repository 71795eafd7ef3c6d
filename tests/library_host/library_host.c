/* Hands its arguments, unchanged, to cpp_main of the shared library and exits
 * with its result: the black-box cases run through it to show that the
 * library itself behaves as the sjpp command does. */
#include <sjpp.h>

int main(int argc, char **argv) { return cpp_main(argc, argv); }
