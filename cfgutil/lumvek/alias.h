// Alias index sections of the service's plug-in kinds.
#pragma once

#include "lumvek.h"

// The names that set one plug-in kind apart. keyPrefix builds the index keys, the other Key
// members are keys in an alias's own section, and the three startup words are values stored under
// startupKey.
struct AliasKindDesc {
  const char* iniFile;
  const char* indexSection;
  const char* keyPrefix;
  const char* imageKey;
  const char* displayKey;
  const char* dispatchKey;
  const char* startupDisabled;
  const char* startupManual;
  const char* startupAutomatic;
  const char* startupKey;
  const char* dependKey;  // none for kinds without dependencies
  uint16_t product;
};

extern const AliasKindDesc kEpiKind;
extern const AliasKindDesc kMpiKind;
extern const AliasKindDesc kPopKind;

// Request flags.
constexpr uint32_t kAliasStartupDisabled = 0x1;
constexpr uint32_t kAliasStartupAutomatic = 0x2;
constexpr uint32_t kAliasStartupManual = 0x4;
constexpr uint32_t kAliasUpdate = 0x8;
// AliasAdd hands the request flags unchanged to the ordinal lookup, so the two update bits have to
// agree.
static_assert(kAliasUpdate == CVCMD_ORDINAL_UPDATE);

// Borrowed pointers that must stay valid during AliasAdd. aliasName is required; a null elsewhere
// means that nothing is written or reordered for that member.
struct AliasSpec {
  const char* aliasName;
  const char* displayName;
  const char* dispatchFn;
  const char* imagePathName;
  const char* dependList;
  const char* loadBefore;
  uint32_t flags;
};

// Statuses of the alias commands.
constexpr int32_t kAliasNoSuchAlias = 256;
constexpr int32_t kAliasDuplicate = 258;

int32_t AliasAdd(CVCmdContext* ctx, const AliasKindDesc& kind, const AliasSpec& request);
int32_t AliasRemove(CVCmdContext* ctx, const AliasKindDesc& kind, const char* aliasName);
int32_t AliasList(CVCmdContext* ctx, const AliasKindDesc& kind, const char* aliasName, bool details);
int32_t AliasInsertBefore(CVCmdContext* ctx, const AliasKindDesc& kind, const AliasSpec& request,
                          const std::string& path, const std::string& ownKey);
