/* 画面に出す文言 */
#ifndef APP_MESSAGES_H
#define APP_MESSAGES_H
#include <app/config.h>
#ifdef LANG_JA
/* LANG_JA must be defined before this header to select this pair. */
#define MSG_START "表示を開始します"
#define MSG_DONE "完了しました"
#else
#define MSG_START "Starting"
#define MSG_DONE "Done"
#endif
#endif
