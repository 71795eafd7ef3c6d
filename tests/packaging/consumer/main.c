/* A minimal host: hands its own arguments to cpp_main and returns its result. */
#include <sjpp.h>

int main(int argc, char **argv)
{
    return cpp_main(argc, argv);
}
