#line 1 "src/main.c"
/* 起動と終了を知らせる */
#line 1 "include/app/messages.h"
/* 画面に出す文言 */


#line 1 "include/app/config.h"
/* アプリケーションの設定 */


#line 1 "vendor/include/util/limits.h"
/* 上限値 */




#line 6 "include/app/config.h"





#line 6 "include/app/messages.h"








#line 4 "src/main.c"

int puts(const char *text);

int main(void)
{
    puts("商品一覧表" /* TITLE */);      // 「表」の第二バイトは '\' と同じ 0x5C
    puts("表示を開始します" /* MSG_START */);
    puts("完了しました" /* MSG_DONE */);
    return 0;
}
