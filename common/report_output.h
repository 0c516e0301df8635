// The rule for what a run reports on standard output or in a file the user
// names: a write that fails is said once on standard error, as the system's
// tools say it ("kovadi: write error: No space left on device", with the
// file's name for a named file), and the run then exits non-zero. A closed
// pipe is no write error: the program's SIGPIPE action decides (by default
// the run ends at once), and a program that goes on loses the text quietly.
#pragma once

#include <cstddef>
#include <cstdio>

namespace qel {

// Called first in main: `program` names the run in the message, and
// standard output becomes a stream whose failed writes are noted. On a
// terminal it is written a line at a time; to a pipe or a file in blocks of
// `block` bytes (0: what the C library would take, the file's block size).
// A write that a signal interrupts goes on.
void ReportOutputStart(const char* program, size_t block = 0);

// Notes a failed write of a report (`error` is its errno; `file` names a
// named file, nullptr for standard output). The first one of the run is
// said on standard error; EPIPE is not noted.
void NoteReportWriteError(int error, const char* file = nullptr);

// Writes all of `size` bytes to `fd`, going on after an interrupted write;
// a failure is noted. False when not all was written.
bool WriteReport(int fd, const void* bytes, size_t size);

// Flushes a report stream and notes a failed write; false when any write to
// it failed. `file` as for NoteReportWriteError.
bool CheckReport(std::FILE* stream, const char* file = nullptr);
// Checks and closes a report file; false when a write or the close failed.
bool CloseReport(std::FILE* stream, const char* file);

// True once a write of a report failed (a closed pipe aside).
bool ReportWriteFailed();

// The exit code of a run whose result is `rc`: standard output is flushed
// and checked; a run that succeeded but could not write its report gives 1.
int ReportExitCode(int rc);

}  // namespace qel
