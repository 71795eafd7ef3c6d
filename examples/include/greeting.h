/* Each name stands for a whole string literal, quotes included. */
#define GREETING_JA "В±ВсВ…ВњВЌБAРҐКE"
#define GREETING_EN "Hello, world"
