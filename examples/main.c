/* ˆ¥ŽA‚ð•\Ž¦‚·‚é—á */
#include <greeting.h>
#define COUNT 3

int main(void)
{
#ifdef LANG_JA
    const char *text = GREETING_JA;   // •\Ž¦‚·‚é•¶Žš—ñ
#else
    const char *text = GREETING_EN;
#endif
    // With COUNT at 3, i takes 0, 1 and 2: three lines of text.
    for (int i = 0; i < COUNT; i++)
        puts(text);
    printf("%s:%d\n", __FILE__, __LINE__);
    return 0;
}
