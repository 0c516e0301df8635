// Running a fixed shell command line. Callers pass fixed text only, never
// text from a user, a file or a peer.
#pragma once

int OSCommonRunShellCommand(const char* commandLine, int wait);
int OSCommonReboot();
int OSCommonPowerOff();
