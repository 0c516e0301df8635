// Starting the external programs of a run: no shell, an argument vector.
#pragma once

#include <string>
#include <vector>

namespace holvap {

// Runs a program found through PATH (e.g. "modprobe"); returns its exit
// status, or a non-zero value when it could not be started.
int RunProgram(const std::vector<std::string>& argv);

// Runs a script of the working directory (e.g. "./finddev.sh") from its
// resolved path. A script that is not a regular file, is not owned by root
// or by the running user, or is writable by group or others is refused with
// a non-zero result and not started.
int RunLocalScript(const std::string& name, const std::vector<std::string>& args);

}  // namespace holvap
