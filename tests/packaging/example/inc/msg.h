/* Two texts for one message; main.c picks by LANG_JA. */
#define MSG_JA "表示するソフト"
#define MSG_EN "Hello"
