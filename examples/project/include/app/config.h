/* アプリケーションの設定 */
#ifndef APP_CONFIG_H
#define APP_CONFIG_H
#include <util/limits.h>
#ifndef VERSION
/* A VERSION defined earlier, as with -DVERSION=2, is kept instead. */
#define VERSION 1
#endif
#define TITLE "商品一覧表"
#endif
