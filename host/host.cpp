// The sjpp command: hands its arguments to cpp_main in the shared library.
#include "sjpp.h"
#include "usage.h"

int main(int argc, char **argv)
{
    int answer = host_own_answer(argc, argv);
    return answer >= 0 ? answer : cpp_main(argc, argv);
}
