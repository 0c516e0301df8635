// Entry of kovadi's remote path: -r runs one command on a controller over HTTPS.
#pragma once

#include "net/xml_http.h"

// Returned when the command line is not remote, so the local path runs.
// A remote run may end with 20 too (an older controller's "object name too
// long", a controller's return code): only `*notRemote` tells them apart.
constexpr int kRemoteNotRemote = 20;
// Returned by a remote subcommand handler that leaves the command to others.
constexpr int kRemoteNotMine = 19;

using RemoteKovadiHandler = int (*)(XmlHttpSession** session, int argc, char** argv);
extern const RemoteKovadiHandler remoteKovadiCommandTable[18];
extern const char* remoteEndpoint;

// The global options of a remote run, as RemoteGetOpt reads them.
constexpr char kRemoteOptions[] = "v:l:L:t:iSu:p:r:P:d";

// The run: argv is the program's own copy of its words (secrets already
// wiped from the argument text, see app/secret_words.h).
int RemoteKovadiMain(int argc, char** argv);
int RemoteKovadiMain(int argc, char** argv, bool* notRemote);
void RemoteKovadiUsage();
bool RemoteIsLegacyEndpoint(int argc, char** argv);
int RemoteGetOpt(int argc, char** argv, const char* options);
// Resets the scanner's position inside a grouped word (with optind = 1).
void RemoteGetOptReset();

// The joined command line: words from the subcommand on, a word holding a
// blank quoted, an empty word as "". False when the buffer limit cut it.
bool RemoteJoinCommandLine(int argc, char** argv, char* buffer, size_t capacity);
// The process exit code for a controller return code: a non-zero code never exits 0.
int RemoteExitCode(uint32_t returnCode);
