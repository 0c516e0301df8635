// The run: modes, checks before flashing, outcomes and exit status.
#pragma once

namespace holvap {

// Exit statuses of a run besides the result codes it reports.
inline constexpr int kExitOk = 0;
inline constexpr int kExitLogFile = 11;
inline constexpr int kExitInvalidCommandLine = 12;

int HolvapMain(int argc, const char* const* argv);

}  // namespace holvap
