// Answers typed at a prompt, one rule for every program: a hidden answer is
// read with echo off for the whole line, the terminal's exact mode comes back
// on every way out, and a read ended by a signal or by the end of the input
// is no answer.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string>

namespace qel {

enum class PromptRead { kAnswer, kInterrupted, kEnded };

enum class PromptMode {
  kShown,       // the terminal as it is
  kHidden,      // echo off, the terminal's own line editing
  kHiddenKeys,  // echo off, one key at a time: the caller edits the line
};

// One prompt being read from fd; one at a time in a process. While it lives,
// SIGINT, SIGTERM, SIGHUP and SIGQUIT (those not ignored) end the read. When
// it ends, the terminal's mode is put back as it was, and only then does a
// signal that came meanwhile act as the program has it: its handler runs, or
// its default action ends the process. A stop (the suspend key, SIGTSTP)
// at a prompt whose mode was changed puts the terminal back, stops the
// process, and on its continuing changes the mode again.
class Prompt {
 public:
  Prompt(int fd, PromptMode mode);
  ~Prompt();
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;

  // Whether echo is off as asked (false: no terminal, or it refused the mode).
  bool silent() const { return changed_; }
  // Waits until fd has input.
  PromptRead Wait();
  // What fd has, at most `size` bytes (*got of them), once there is some.
  // A terminal is read through a descriptor of its own that does not wait:
  // the interrupt key empties the terminal's input between the wait and the
  // read, and a read that waited then would outlast the signal.
  PromptRead ReadSome(char* bytes, size_t size, size_t* got);
  // The next byte typed. In kHiddenKeys mode the terminal's end-of-file key
  // ends the input, as it does at a line start in the terminal's own editing.
  PromptRead ReadByte(char* c);
  // One line up to its line feed, at most max characters kept (the rest of a
  // longer line is dropped), a carriage return before the line feed removed.
  // Input that ends before the line feed is no answer.
  PromptRead ReadLine(std::string* line, size_t max);
  // Puts the terminal back now (the destructor does it otherwise).
  void End();

 private:
  int fd_;
  int readFd_ = -1;  // the terminal's own descriptor that does not wait, or -1
  PromptMode mode_;
  PromptRead state_ = PromptRead::kAnswer;
  bool changed_ = false;
  bool ended_ = false;
  termios saved_{};
  struct ::sigaction previous_[4]{};
  bool caught_[4]{};
  struct ::sigaction previousStop_{};
  bool stopCaught_ = false;

  void Suspend();
};

// For a program that takes its stop signals on a thread of its own (sigwait):
// ends the prompt being read as interrupted, and any prompt asked later at
// once. True when a prompt was being read: its reader then puts the terminal
// back and ends the run. Not for signal context.
bool PromptSignalled();

}  // namespace qel
