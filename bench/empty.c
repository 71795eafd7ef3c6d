/* The floor of the one-process-a-file case: an empty statically linked C
 * program, started the same way as the preprocessors. */
int main(void) { return 0; }
