/* è„å¿íl */
#ifndef UTIL_LIMITS_H
#define UTIL_LIMITS_H
/* This value reaches report.c, where it sets report_rows to 16. */
#define MAX_ITEMS 16
#endif
