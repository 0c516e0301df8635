// What the remote subcommand handlers share: running one controller command,
// reporting a refusal, the line eraser and local files written whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "remote/remote_main.h"
#include "remote/remote_services.h"

// Output sizes of the execs.
constexpr size_t kRemoteOutputLarge = 65536;
constexpr size_t kRemoteOutputMedium = 32768;
constexpr size_t kRemoteOutputSmall = 256;

struct RemoteExecResult {
  bool noMemory = false;
  bool exchanged = false;  // a complete answer arrived
  uint32_t code = 1;       // the controller's return code
  std::string output;
  bool ok() const { return exchanged && code == 0; }
};

// Runs "command" on the controller with an output buffer of `capacity` bytes.
RemoteExecResult RemoteExec(XmlHttpSession** session, const std::string& command, size_t capacity);
// The same, tracing `traced` (the command with its secrets masked) instead.
RemoteExecResult RemoteExec(XmlHttpSession** session, const std::string& command, size_t capacity,
                            const std::string& traced);
// What a trace shows in place of a password, key or PIN.
constexpr char kRemoteMasked[] = "********";

// The controller's output, or "Firmware failed request rc = %08x" when it is empty.
void RemotePrintRefusal(const RemoteExecResult& result);
// The output as one message line, when there is any.
void RemotePrintOutput(const RemoteExecResult& result);

// "Unable to run the command on the QEL." for an exchange that broke off; 1.
int RemoteExchangeFailed();

// A carriage return, 77 blanks and a carriage return: wipes a progress note.
void RemotePrintLineEraser();

// Size of a regular file, or -1 when it is no regular file or cannot be
// opened or read through; the open never waits on a FIFO or device.
long long RemoteFileSize(const char* path);

// Whether the text names an existing file (FileExists).
bool RemoteFileExists(const char* path);
