/* 起動と終了を知らせる */
#include <app/messages.h>

int puts(const char *text);

int main(void)
{
    puts(TITLE);      // 「表」の第二バイトは '\' と同じ 0x5C
    puts(MSG_START);
    puts(MSG_DONE);
    return 0;
}
