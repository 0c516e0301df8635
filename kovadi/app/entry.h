// Process entry and local start-up of kovadi.
#pragma once

int KovadiRunLocal(int argc, char** argv);
int KovadiOSInit();
int KovadiOSUninit();
void KovadiControlHandler(int signalNumber);
void KovadiLocalUsage();
