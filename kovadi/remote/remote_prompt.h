// Credentials asked for at the terminal (-i).
#pragma once

#include <cstdio>

// Reads one blank-delimited user name; 0 ok, 1 too long or no input.
int RemotePromptUser(FILE* in, char* user, size_t capacity);
// Reads the password with echo off for the whole entry; backspace removes
// the last character; Enter, NUL or end of input ends it. 0 ok, 1 too long.
int RemotePromptPassword(FILE* in, char* password, size_t capacity);
