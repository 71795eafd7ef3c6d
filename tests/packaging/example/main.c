/* 表示の例: ソースは Shift_JIS */
#include "msg.h"
#ifdef LANG_JA
const char *text = MSG_JA;  // 表
#else
const char *text = MSG_EN;
#endif
int count = COUNT;
const char *where = __FILE__;
int line = __LINE__;
