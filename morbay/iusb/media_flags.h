// State shared between the main thread and the redirection threads. Each
// flag is one word; a change that the main thread must act on also wakes it.
#pragma once

#include <atomic>

namespace morbay {

struct MediaFlags {
  std::atomic<int> floppykiller{0};   // the floppy redirection is not running
  std::atomic<int> cdromkiller{0};    // the CD redirection is not running
  std::atomic<int> floppyimage{0};    // a floppy image (not a drive) is redirected
  std::atomic<int> cdromimage{0};
  std::atomic<int> m_HandleEjectCmd{0};  // the controller ejected an image medium
};

extern MediaFlags g_mediaFlags;

// A descriptor that becomes readable when a redirection thread changed a
// flag; the main thread polls it with standard input.
int MainWakeFd();
void WakeMain();
void DrainMainWake();

}  // namespace morbay
