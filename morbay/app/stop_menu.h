// The menu from which the user stops redirected media, and the handling of
// a medium that the controller ejected.
#pragma once

#include "app/console.h"
#include "iusb/media_redirect.h"

namespace morbay {

struct RedirectedMedia {
  MediaRedirect* floppy = nullptr;  // pFdRedir
  MediaRedirect* cd = nullptr;      // pCdRedir
};

// Runs until no medium is redirected any more; returns the exit code.
int RunStopMenu(Console& console, const RedirectedMedia& media);

}  // namespace morbay
