// The engine's fwupdate: image upload, TFTP fetch by the controller, update,
// verify and status, with a bounded status poll.
#pragma once

#include <cstddef>
#include <cstdint>

int spadm_fwupdate(int argc, char** argv);

namespace spadm_fw {

// The image file a controller platform expects, or null for one not known.
const char* PlatformImageName(uint32_t platform);

// Appends "_" and text to the requester id, which never grows beyond 22
// characters; `id` holds at least 23.
void ExtendRequester(char* id, const char* text);

// The hexadecimal state before the first blank of a status answer; false
// when the answer has no blank or no number there.
bool ParseState(const char* answer, bool* hasBlank, uint32_t* state);

// Appends text to a command of at most 255 characters (`doubleBackslashes`
// writes every backslash twice); false, the command unchanged, when it
// would not fit.
bool AppendCommand(char* command, const char* text, bool doubleBackslashes = false);

constexpr size_t kCommandMax = 255;
constexpr size_t kNameMax = 235;
constexpr size_t kRequesterMax = 22;
// Polls of the status and the seconds between two.
constexpr int kPollLimit = 60;
constexpr int kPollSeconds = 5;

}  // namespace spadm_fw
