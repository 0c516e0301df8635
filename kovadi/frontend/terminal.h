// One key from standard input, for the screen-at-a-time prompts.
#pragma once

// Shows the prompt and reads one key with echo off, the terminal's mode put
// back at once; a read ended by a signal or by the end of input answers 'q'.
// The terminal goes silent before the prompt, so a key typed as soon as the
// prompt shows is never echoed.
char KovadiReadKey(void (*prompt)());
