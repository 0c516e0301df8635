// One key from standard input, for the screen-at-a-time prompts.
#pragma once

// Shows the prompt and reads one character with the terminal non-canonical
// and silent, restoring its settings at once; end of input reads as 'q'. The
// terminal goes silent before the prompt, so a key typed as soon as the
// prompt shows is never echoed.
char KovadiReadKey(void (*prompt)());
