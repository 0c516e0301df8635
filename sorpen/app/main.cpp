// sorpen: attaches local floppy/USB and CD/DVD media or images to a managed
// server as virtual disks, through its controller.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/sorpen_app.h"
#include "common/prompt.h"
#include "foundation/atrace.h"

namespace {

using sorpen::gApp;

// Signals that ask sorpen to stop; a thread of their own takes them, so the
// stop never runs in signal context. Crash signals keep their default action.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGQUIT}) sigaddset(&set, s);
  return set;
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT - interrupt";
    case SIGTERM: return "SIGTERM - software termination";
    default: return "UNKNOWN SIGNAL TYPE";
  }
}

void* SignalThread(void*) {
  const sigset_t set = StopSignals();
  int signalOnce = 0;
  bool promptEnding = false;
  for (;;) {
    int signal = 0;
    if (signalOnce == 0) {
      if (sigwait(&set, &signal) != 0) continue;
    } else {
      // A stop that has not ended the process within this time ends it here.
      timespec grace{10, 0};
      signal = sigtimedwait(&set, nullptr, &grace);
      if (signal < 0 && errno == EINTR) continue;
      if (signal < 0) {
        std::fflush(stdout);
        _exit(0);
      }
    }
    // A prompt being read ends the run itself, once the terminal is back;
    // later signals leave that to it.
    if (promptEnding || qel::PromptSignalled()) {
      promptEnding = true;
      continue;
    }
    if (signalOnce++ > 0) {
      std::fflush(stdout);
      _exit(0);
    }
    SORPEN_TRACE(0, "%s ***** Signal:[%i %s] *****\n", "SignalHandler", signal, SignalName(signal));
    sorpen::SorpenAPP* app = gApp.load();
    if (app == nullptr) {
      std::printf("\nTerminating\n");
      std::fflush(stdout);
      _exit(0);
    }
    // Stopping waits for the session's threads; a second signal must still
    // be taken meanwhile.
    pthread_t stopper;
    if (pthread_create(
            &stopper, nullptr,
            [](void* a) -> void* {
              static_cast<sorpen::SorpenAPP*>(a)->terminate();
              return nullptr;
            },
            app) == 0)
      pthread_detach(stopper);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  pthread_t signals;
  if (pthread_create(&signals, nullptr, SignalThread, nullptr) != 0) {
    std::printf("Error: %s\n", "cannot start the signal thread");
    return 1;
  }
  pthread_detach(signals);

  static sorpen::ATrace trace;
  sorpen::gTrace = &trace;
  try {
    auto app = std::make_unique<sorpen::SorpenAPP>(argc, argv);
    gApp = app.get();
    if (app->start() != 0) {
      std::printf("Error: %s\n", "cannot start the application thread");
      return 1;
    }
    app->join();
    gApp = nullptr;
  } catch (const std::exception& e) {
    std::printf("\nTerminated with Exception: %s\n", e.what());
    return 1;
  } catch (...) {
    std::printf("\nTerminated.");
    return 1;
  }
  return 0;
}
