/*
 * Runs the stop menu while the redirection threads serve, and ends once both killer flags are set
 * or an eject leaves no medium running. The outer loop prints a numbered menu; the inner one waits
 * for a typed line, a wake from a thread or a timeout, and leaves when the menu has to be printed
 * again or nothing runs. Ejects are handled here and not on the serving thread, because
 * StopRedirect joins that thread.
 */
#include "app/stop_menu.h"

#include <cstdio>

#include "iusb/media_flags.h"

namespace morbay {
namespace {

constexpr int kPollMs = 1000;

// Zero marks a medium that the printed menu did not offer.
struct MenuNumbers {
  int m_stopfd = 0;
  int m_stopcd = 0;
};

// Numbers run from 1 over the running media, so CD/DVD is 2 beside a running floppy and 1 without
// it. floppyEntry is a printf format that takes the number as its one %d.
MenuNumbers PrintMenu(const char* floppyEntry) {
  MenuNumbers numbers;
  std::printf("\nEnter the Media to be stopped from redirecting... \n");
  if (g_mediaFlags.floppykiller) std::printf("Floppy/USB is not redirected at this time ..\n");
  if (g_mediaFlags.cdromkiller) std::printf("CD/DVD is not redirected at this time ..\n");
  int next = 1;
  if (!g_mediaFlags.floppykiller) {
    numbers.m_stopfd = next++;
    std::printf(floppyEntry, numbers.m_stopfd);
  }
  if (!g_mediaFlags.cdromkiller) {
    numbers.m_stopcd = next++;
    std::printf("%d.Cdrom/DVD  \n", numbers.m_stopcd);
  }
  std::fflush(stdout);
  return numbers;
}

bool NoneRunning() { return g_mediaFlags.floppykiller && g_mediaFlags.cdromkiller; }

// The controller ejected an image: stop that medium. Returns true when the
// run must end (no medium left), as the eject ends the process.
bool HandleEjectCommand(const RedirectedMedia& media, MenuNumbers* numbers) {
  g_mediaFlags.m_HandleEjectCmd = 0;
  // A killer flag is also set for a medium that was not started, so the image flag decides. The
  // serving thread leaves it set after an eject, and StopRedirect clears it.
  if (g_mediaFlags.floppykiller && g_mediaFlags.floppyimage && media.floppy) {
    media.floppy->StopRedirect();
  } else if (g_mediaFlags.cdromkiller && g_mediaFlags.cdromimage && media.cd) {
    media.cd->StopRedirect();
  }
  if (NoneRunning()) return true;
  *numbers = PrintMenu("%d.Floppy/USB \n");
  return false;
}

bool AnyServed(const RedirectedMedia& media) {
  return (media.floppy && media.floppy->served()) || (media.cd && media.cd->served());
}

}  // namespace

int RunStopMenu(Console& console, const RedirectedMedia& media) {
  for (;;) {
    if (g_mediaFlags.m_HandleEjectCmd) {
      MenuNumbers ignored;
      if (HandleEjectCommand(media, &ignored)) return 1;
    }
    if (NoneRunning()) {
      std::printf("No media is redirected...Quiting... \n");
      std::fflush(stdout);
      // Nothing was ever served: the redirection failed.
      return AnyServed(media) ? 0 : 1;
    }
    MenuNumbers numbers = PrintMenu("%d.Floppy/USB  \n");
    bool again = false;
    while (!again) {
      std::string line;
      switch (console.ReadLine(&line, kPollMs, MainWakeFd())) {
        case InputEvent::kWake:
          // The descriptor is emptied before the flags are read, so a change that comes later
          // makes it readable again and is not lost.
          DrainMainWake();
          if (g_mediaFlags.m_HandleEjectCmd && HandleEjectCommand(media, &numbers)) return 1;
          again = NoneRunning();
          break;
        case InputEvent::kTimeout:
        case InputEvent::kEnd:
          // At the end of input the media keep being served; the menu ends
          // once none runs.
          again = NoneRunning();
          break;
        case InputEvent::kLine: {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (line.size() > 1) {
            std::printf("Invalid Choice. Please select a valid one.\n");
            std::fflush(stdout);
            break;
          }
          // The character '2' gives 2; an empty line gives -1, which matches no entry.
          const int choice = line.empty() ? -1 : line[0] - '0';
          if (numbers.m_stopfd && choice == numbers.m_stopfd && !g_mediaFlags.floppykiller) {
            media.floppy->StopRedirect();
          } else if (numbers.m_stopcd && choice == numbers.m_stopcd && !g_mediaFlags.cdromkiller) {
            media.cd->StopRedirect();
          } else {
            std::printf("Invalid choice\n");
            std::fflush(stdout);
          }
          again = true;
          break;
        }
      }
    }
  }
}

}  // namespace morbay
