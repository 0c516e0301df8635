// One key from standard input, for the screen-at-a-time prompts.
#pragma once

// Reads one character with the terminal non-canonical and silent, restoring
// its settings at once; end of input reads as 'q'.
char KovadiReadKey();
