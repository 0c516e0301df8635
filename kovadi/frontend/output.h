// Output helpers of kovadi: every message to the user goes through these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/cfgtempfile.h"

struct KovadiContext;

// Standard output on a terminal shows each line at once; to a pipe or a
// file it goes out in blocks of 64 KB (set up by KovadiOutputStart before
// any output), flushed by a partial line, before standard error is written,
// before another program is started and at the end of the run. A signal
// whose default action ends the run ends it at once: what the block holds
// is lost then. A write that fails is said once on standard error and the
// run exits non-zero (common/report_output.h). Standard error is written at
// once.
void KovadiOutputStart();
// A line on standard output; the formatted text is written verbatim. Returns 1.
int KovadiPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "ERROR: " and the formatted text on standard error, then a line end. Returns 1.
int KovadiPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard output without a line end (progress text, prompts), shown at once. Returns 1.
int KovadiPrintPartial(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KovadiFlushOutput();

// Saves `length` bytes to `path` whole (CfgSaveWholeFile); a failure prints
// the message of the link not followed, or `cannotCreate` / `cannotWrite`.
CfgSaveResult KovadiSaveWholeFile(const char* path, const void* data, size_t length, const char* cannotCreate,
                                  const char* cannotWrite);

// Prints the message of an object-model status and returns the exit code.
int KovadiPrintStatus(uint32_t status);
void KovadiPrintSectionTitle(const char* title);

// The version banner; returns 0.
int KovadiPrintVersion();
// Handler and help printer of the `version` subcommand.
int KovadiVersion(KovadiContext* context, int argc, char** argv);
int KovadiVersionHelp(KovadiContext* context);

extern const char kKovadiVersion[];
// The failure text of an object-model call without a more specific message.
extern const char kKovadiLocalConfigDisabledText[];
