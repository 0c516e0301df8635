// ExecuteCommand: one command record per library operation.
#include <iterator>

#include "device/debug_log.h"
#include "device/nvme_interface.h"

namespace {

// Runs one library operation from a command record. ExecuteCommand looks up the command id in a
// table of log texts, which also serves as the list of accepted ids, then calls the matching
// method with the input and output fields of the same record. The method's return code goes back
// unchanged; the texts affect only the log. A new command needs both a table row and a switch
// case.
struct CommandTexts {
  uint32_t id;
  const char* success;
  const char* failure;
};

constexpr CommandTexts kCommandTexts[] = {
    {kCmdGetLogPage, "Successfully executed Log Page Info Command.\n\n",
     "Unable to execute Log Page Info Command.\n\n"},
    {kCmdFlush, "Successfully executed NVMe Flush Command.\n\n",
     "Unable to execute NVMe Flush Command.\n\n"},
    {kCmdSecureErase, "Successfully executed NVMe Secure Erase Command.\n\n",
     "Unable to execute NVMe Secure Erase Command.\n\n"},
    {kCmdFirmwareUpdate, "Successfully executed Vorn NVMe FW Download Command.\n\n",
     "Unable to execute Vorn NVMe FW Download Command.\n\n"},
    {kCmdDriveInfo, "Successfully executed  get drive info Command.\n\n",
     "Unable to get drive info Info.\n\n"},
    {kCmdDiscoveryData, "Successfully executed  get device discovery data.\n\n",
     "Unable to get device discovery data.\n\n"},
    {kCmdChangeDeviceStatus, "Successfully executed NVMe Change Device Status Command.\n\n",
     "Unable to execute NVMe Change Device Status Command.\n\n"},
};
// The count must change with the table, and the switch in ExecuteCommand has to gain or lose the
// same id.
static_assert(std::size(kCommandTexts) == 7);

const CommandTexts* FindTexts(uint32_t id) {
  for (const CommandTexts& t : kCommandTexts)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

uint32_t CNVMeInterface::ExecuteCommand(_OSV_NVME_COMMAND_SMART_VEC& cmd) {
  NVME_DEBUG("Execute Command Started. \n\n");
  const CommandTexts* texts = FindTexts(cmd.commandId);
  // An unlisted id ends here, before the record is changed, so the switch needs no default.
  if (!texts) return NEVRIM_STATUS_GENERAL_FAILURE;
  uint32_t rc = 0;
  switch (cmd.commandId) {
    case kCmdGetLogPage:
      // On success logPageData points to a new[] block that the caller now owns.
      rc = ExecuteNVMeGetLogPageRequest(cmd.logPageId, &cmd.logPageData, &cmd.logPageLength);
      break;
    case kCmdFlush:
      rc = ExecuteNVMeFlushData();
      break;
    case kCmdSecureErase:
      rc = ExecuteSecureErase(cmd.secureEraseSetting);
      break;
    case kCmdFirmwareUpdate:
      // Terminates a path that fills all 1024 bytes, since the download opens it as a C string.
      cmd.firmwarePath[sizeof cmd.firmwarePath - 1] = '\0';
      rc = ExecuteVORNNVMeFWDownloadRequest(cmd.firmwarePath);
      break;
    case kCmdDriveInfo:
      rc = ExecuteGetDriveInfo(cmd.inventory);
      break;
    case kCmdDiscoveryData:
      rc = ExecuteGetDevDiscoveryData(cmd.discovery);
      break;
    case kCmdChangeDeviceStatus:
      rc = ExecuteChangeDeviceStatus(int(cmd.requestedState));
      break;
  }
  if (rc == 0)
    NVME_DEBUG("%s", texts->success);
  else if (cmd.commandId == kCmdFirmwareUpdate && rc == 0x10B)
    NVME_DEBUG("Firmware Application Requires Conventional Reset\n\n");
  else
    NVME_DEBUG("%s", texts->failure);
  return rc;
}
