// The sjpp command: explains its command line and runs cpp_main, linked in
// from the preprocessor's own objects, with the arguments as given.
#include "sjpp.h"
#include "usage.h"

int main(int argc, char **argv)
{
    int answer = host_own_answer(argc, argv);
    return answer >= 0 ? answer : cpp_main(argc, argv);
}
