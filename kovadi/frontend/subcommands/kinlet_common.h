// What the SD-card and virtual-media subcommands share: texts, the method
// status decoding and the "check" reply.
#pragma once

#include <cstdint>

#include "frontend/dispatch.h"

inline constexpr char kKinletMsgPrivilege[] = "Insufficient user privileges to perform operation.";
inline constexpr char kKinletMsgSyntax[] = "The syntax of the command specified is not correct.";
inline constexpr char kKinletMsgMemory[] = "Unable to allocate memory needed to perform operation.";
inline constexpr char kKinletMsgLocalConfig[] =
    "Unable to perform requested operation. \nIf the operation attempted was to configure PUMO, possible reason "
    "may be that \nLocal Configuration using KOVADI is disabled.";
inline constexpr char kKinletMsgInvalidSubcommand[] = "Invalid subcommand specified.";
inline constexpr char kKinletMsgSdFailed[] = "Failed to perform Kinlet SD operation.";
inline constexpr char kKinletMsgPartFailed[] = "Failed to perform Kinlet Partition operation.";
constexpr int kKinletExitPrivilege = 9;
constexpr uint32_t kKinletCheckBuffer = 64;
constexpr uint32_t kKinletCheckLength = 512;

// True when the method status counts as accepted; otherwise its message (if
// any) has been printed and the run ends with exit code 2.
bool KinletStatusAccepted(uint32_t methodStatus);

// The check reply's keys: -1 absent, else the key's first digit.
struct KinletCheckReply {
  int present;
  int enabled;
};
KinletCheckReply KinletReadCheck(const char* reply);

// The description of a subcommand row (local or internal table), or "".
const char* KinletCommandDescription(const char* word);
