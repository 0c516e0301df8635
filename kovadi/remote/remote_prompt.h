// Credentials asked for at the terminal (-i).
#pragma once

#include <cstddef>

// Reads one blank-delimited user name from standard input, the blank or line
// end after it included. 0 ok; 1 too long, or no answer (a signal or the end
// of the input ended the read).
int RemotePromptUser(char* user, size_t capacity);
// Reads the password with echo off for the whole entry, one key at a time:
// backspace removes the last character; Enter or NUL ends it. 0 ok; 1 too
// long, or no answer.
int RemotePromptPassword(char* password, size_t capacity);
