/* ˆê——‚Ì‘® */
#include <app/config.h>
#include <util/limits.h>

const char *report_title = TITLE;
int report_width = REPORT_WIDTH;
int report_rows = MAX_ITEMS;
#if DETAIL
/* In C an undefined DETAIL counts as 0, which leaves this out. */
int report_detail = 1;
#endif
int report_version = VERSION;
