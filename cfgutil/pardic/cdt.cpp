// pardic's command table, in its stored order (sorted at start-up).
#include "pardic.h"

namespace {

// Supplies pardic's command names paired with their handlers, the parameters listed as secret, and
// the banner text, each through its own getter.
CVCmdCDTEntry cdt[] = {
    {"addlrarespconfig", CmdAddLraRespConfig},
    {"removelrarespconfig", CmdRemoveLraRespConfig},
    {"addlraprotconfig", CmdAddLraProtConfig},
    {"removelraprotconfig", CmdRemoveLraProtConfig},
    {"setmasteruserpw", CmdSetMasterUserPw},
    {"clearthresholds", CmdClearThresholds},
    {"clearmemfailures", CmdClearMemFailures},
    {"hello", CVCmdHello},
};
constexpr int32_t kCdtRows = int32_t(sizeof cdt / sizeof cdt[0]);
// Adding or dropping a row stops the build until this number is changed too.
static_assert(kCdtRows == 8);

}  // namespace

// count must point to real storage here; CVCmdGetCDT is the one that accepts null.
const CVCmdSecretParam* CVCmdGetSecretParams(int32_t* count) {
  static constexpr CVCmdSecretParam kSecrets[] = {
      {"setmasteruserpw", "newpw"},
      {"setmasteruserpw", "oldpw"},
  };
  *count = int32_t(sizeof kSecrets / sizeof kSecrets[0]);
  return kSecrets;
}

CVCmdCDTEntry* CVCmdGetCDT(int32_t* count) {
  if (count) *count = kCdtRows;
  // The array itself is handed out writable, so a caller can reorder its rows in place.
  return cdt;
}

const char* CVCmdGetBanner() { return "pardic: server instrumentation configuration utility"; }
