// The firmware update's bounded status poll.
#pragma once

namespace spadm_fw {

enum class PollKind {
  Tftp,        // a fetch by the controller, ending when the file arrived
  TftpUpdate,  // a fetch, then the update
  Update,      // the update of an image the controller holds
};

// Polls until the controller reports the end; 0 only for an update or fetch
// that completed, else the controller's status word or 1.
int PollStatus(PollKind kind);

extern const char kFwClearLine[];

}  // namespace spadm_fw
