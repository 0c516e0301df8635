// What getconfig and config share: messages, value buffers, file-mode flags
// and the readers config uses from getconfig.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/dispatch.h"

// file_flag and file_flag_getconfig: the SD-card providers stay silent while set.
#include "objmodel/providers/kinlet_modes.h"

constexpr uint16_t kCfgValueBuffer = 1026;
constexpr uint16_t kCfgProbeBuffer = 256;
constexpr uint16_t kCfgValueTextBuffer = 64;

inline constexpr char kCfgMsgSyntax[] = "The syntax of the command specified is not correct.";
inline constexpr char kCfgMsgInvalidGroup[] = "Invalid group name specified.";
inline constexpr char kCfgMsgInvalidObject[] = "Invalid object name specified.";
inline constexpr char kCfgMsgNeedsIndex[] = "The indexed group specified requires -i <index>.";
inline constexpr char kCfgMsgNotIndexed[] = "The specified group is not indexed and does not support -i.";
#define KOVADI_CFG_MSG_INDEX_RANGE "Invalid index value. Only index values %d - %d are permitted."
#define KOVADI_CFG_MSG_NO_OBJECT_AT "The specified object at index %u does not exist."
inline constexpr char kCfgMsgNotRecognized[] = "The specified object is not recognized by Tovik.";
inline constexpr char kCfgMsgNoPrivilege[] = "Insufficient user privileges to perform operation.";
inline constexpr char kCfgMsgNotSupported[] = "The specified option is not supported with the interface being used.";
inline constexpr char kCfgMsgGetFailed[] = "Failed to get object value.";

// The file getconfig -f writes to, or NULL.
inline std::FILE* KovadiCfgOutputFile(const KovadiContext* context) {
  return context->fileInUse > 1 ? reinterpret_cast<std::FILE*>(context->fileInUse) : nullptr;
}
inline bool KovadiCfgFileInUse(const KovadiContext* context) { return context->fileInUse != 0; }

// Lines of writable objects the getconfig -f writer wrote and left out
// (values config -f would refuse) in this run.
struct KovadiCfgFileCounts {
  unsigned written = 0;
  unsigned leftOut = 0;
  unsigned sections = 0;   // sections saved
  unsigned notServed = 0;  // sections the controller serves nothing of
};
KovadiCfgFileCounts& KovadiCfgFileTally();

// Erases the progress text of the current line.
void KovadiCfgEraseProgress();

// The group reader's result when the controller serves none of the group's
// objects (the result of a group the controller kind leaves out, too).
constexpr int kCfgGroupNotServed = 11;

// The readers of getconfig.
int KovadiGetconfigObject(KovadiContext* context, const char* group, const char* object, uint16_t index,
                          int displayMode);
int KovadiGetconfigIsUnspecified(KovadiContext* context, const char* group, const char* object, uint16_t index);
int KovadiGetconfigGroup(KovadiContext* context, const char* group, uint16_t index, bool verbose);
int KovadiGetconfigValueText(KovadiContext* context, const char* className, const char* property,
                             const char* value, char* buffer, uint16_t length);
int KovadiGetconfigUser(KovadiContext* context, const char* userName, bool verbose);
int KovadiGetconfigListGroups(KovadiContext* context);
int KovadiGetconfigToFile(KovadiContext* context, const char* path, const char* groupFilter);
bool KovadiGetConfigIsEmptyGroup(KovadiContext* context, const char* group, uint16_t index);

// config.
struct CfgGroup;
int KovadiConfigSetObject(KovadiContext* context, const char* group, const char* object, uint16_t index,
                          const char* value, bool validateOnly);
// The dependencies between settings for one object, printing nothing: 0
// when none refuses it, 12 when the setting it depends on does (a file then
// leaves it as it is), 1 when that setting cannot be read.
int KovadiConfigCheckDependencies(KovadiContext* context, const char* group, const char* object, uint16_t index,
                                  const char* value);
int KovadiConfigApplyGroup(KovadiContext* context, const CfgGroup* section, bool validateOnly);
int KovadiConfigFromFile(KovadiContext* context, const char* path, uint32_t optionBits);
uint16_t KovadiConfigFindIndex(KovadiContext* context, const char* group, const char* indexObject,
                               const char* indexValue);

// Option bits of config.
constexpr uint32_t kConfigOptFile = 0x01;
constexpr uint32_t kConfigOptIndex = 0x02;
constexpr uint32_t kConfigOptGroup = 0x04;
constexpr uint32_t kConfigOptObject = 0x08;
constexpr uint32_t kConfigOptStripPasswords = 0x10;
constexpr uint32_t kConfigOptCheckOnly = 0x20;

// The index of -i as both subcommands keep it: `absent` without -i, the
// invalid index for a value above 65535 or with its low 16 bits 0. False when
// the text is not a number.
bool KovadiCfgParseIndex(const char* text, uint16_t absent, uint16_t* index);
