// The end of the web login on a signal. While a LoginSignals lives, SIGINT,
// SIGTERM, SIGHUP and SIGQUIT (each one not ignored when it starts) end the
// wget child at once and remove the private folder with the pages, the
// cookies and the form that holds the password; then the signal takes the
// action it had before the login (by default the run ends as that signal
// ends it). Only async-signal-safe calls run in the handler: the folder's
// paths are laid out when it is made.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace morbay {

class LoginSignals {
 public:
  LoginSignals();
  ~LoginSignals();
  LoginSignals(const LoginSignals&) = delete;
  LoginSignals& operator=(const LoginSignals&) = delete;
};

// The folder (relative to the working directory) and the names of the files
// a signal removes from it; ForgetLoginFolder once it is removed.
void RememberLoginFolder(const std::string& folder, const char* const* files, size_t count);
void ForgetLoginFolder();

// fork(2) for a child of the login: a signal that comes meanwhile waits
// until the parent knows the child, and the child starts with the signals'
// actions of before the login.
pid_t ForkLoginChild();
// Waits for the child and reaps it; its wait status, or -1.
int WaitLoginChild(pid_t pid);

}  // namespace morbay
