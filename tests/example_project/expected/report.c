#line 1 "src/report.c"
/* 一覧の書式 */
#line 1 "include/app/config.h"
/* アプリケーションの設定 */


#line 1 "vendor/include/util/limits.h"
/* 上限値 */




#line 6 "include/app/config.h"





#line 4 "src/report.c"
#line 1 "vendor/include/util/limits.h"
/* 上限値 */




#line 5 "src/report.c"

const char *report_title = "商品一覧表" /* TITLE */;
int report_width = 40 /* REPORT_WIDTH */;
int report_rows = 16 /* MAX_ITEMS */;



int report_version = 3 /* VERSION */;
