/*
 * Takes one run from its arguments to its exit status. HolvapMain parses the options, opens the
 * log, answers help and version requests at once, and otherwise chooses inventory, revision
 * display or flashing. FlashFlow checks controller and image first and turns the first failed
 * check into a reported code; only then does it start an update, whose result is looked up in a
 * table. Options and revisions pass between the steps as global state, so the order of the calls
 * matters.
 */
#include "holvap/main_flow.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "holvap/flash_sequence.h"
#include "holvap/host_ipmi.h"
#include "holvap/image_check.h"
#include "holvap/options.h"
#include "holvap/output.h"
#include "holvap/state.h"
#include "holvap/versions.h"
#include "holvap/xml_records.h"

namespace holvap {
namespace {

constexpr const char* kFlasherVersion = "4.6";

// What a flash attempt's result becomes: code, and the console text.
struct FlashOutcome {
  int flashResult;
  uint8_t errorCode;
  std::string_view noXmlText;
};

// The order of the rows matters: ReportFlashAttempt takes its default by index. The size is fixed
// too, so a new row needs a larger count.
constexpr std::array<FlashOutcome, 7> kFlashOutcomes = {{
    {kFlashSuccess, kResultSuccess, "\nFirmware Updated Successfully\n"},
    {kFlashNoDevice, kResultNoDevices, "No Devices found\n"},
    {kFlashUpdateFailed, kResultUpdateFailure, "Firmware Update Failed\n"},
    {kFlashNotRecognized, kResultNotRecognized, "Data File Not Recognized\n"},
    {kFlashRevisionCheckFailed, kResultRevisionCheckFailed, "Revision Check Failed\n"},
    {kFlashAttachFailed, kResultVMediaAttachFailed, "Unable to Attach Virtual Media"},
    {kFlashHardwareIncompatible, kResultHardwareIncompatible,
     "Firmware Update Failed due to hardware incompatibility\n"},
}};

// Reports one flash attempt; returns its result code.
uint8_t ReportFlashAttempt(int result) {
  // A result without a row of its own is reported as a plain update failure, the row at index 2.
  const FlashOutcome* outcome = &kFlashOutcomes[2];
  for (const FlashOutcome& row : kFlashOutcomes) {
    if (row.flashResult == result) outcome = &row;
  }
  if (outcome->errorCode == kResultSuccess) {
    PrintDebug("Firmware Update Successful\n");
  } else {
    PrintDebug("Firmware Update Failed\n");
    PrintNoXml("Firmware Update Failed\n");
  }
  PrintNoXml(outcome->noXmlText);
  ReportResult(outcome->errorCode);
  // Standard output keeps its texts and records; the reason goes beside them.
  if (outcome->errorCode != kResultSuccess && !FlashFailure().empty()) NameFailure(FlashFailure());
  return outcome->errorCode;
}

void ShowRevisions() {
  // The call in the condition does the work: at most three tries, ending with the first success.
  for (int attempt = 0; attempt < kIpmiAttempts && FlashGetDeviceID() != 0; ++attempt) {
  }
  for (int attempt = 0; attempt < kIpmiAttempts; ++attempt) {
    if (GetControllerFeature() == 0) {
      gFlashFirmwareVersionString = FormatFlashVersion(gFlashMajorFirmwareRevision, gFlashMinorFirmwareRevision);
      // Controller revisions are printed in hexadecimal because the IPMI minor revision is BCD:
      // 0x25 shows as 25. The image's numbers below are decimal.
      PrintConsoleAndLog(Format("Flash Firmware Major Revision = %02x\n", gFlashMajorFirmwareRevision));
      PrintConsoleAndLog(Format("Flash Firmware Minor Revision = %02x\n", gFlashMinorFirmwareRevision));
      PrintConsoleAndLog(Format("Flash Build Number            = %d\n", gFlashBuildNum));
      break;
    }
  }
  if (CheckImageIntoGlobals() == kImageGood) {
    PrintConsoleAndLog(Format("Data File Firmware Major Revision = %d\n", gImageMajorFirmwareRevision));
    PrintConsoleAndLog(Format("Data File Firmware Minor Revision = %d\n", gImageMinorFirmwareRevision));
  }
}

// The checks before flashing, then the flash attempts; returns the exit status.
int FlashFlow() {
  PrintNoXml("\nChecking Firmware Version\n");
  const int check = CheckFirmwareVersions();
  // The image text gives the minor revision in decimal, the controller in BCD. Converting once,
  // ahead of the comparisons below, puts both in the same form: 25 becomes 0x25.
  gImageMinorFirmwareRevision = ToBcd(gImageMinorFirmwareRevision);
  if (check == kControllerNotReachable) {
    ReportDeviceNotFound();
    return kResultNoDevices;
  }
  if (check == kImageUnreadable) {
    ReportResult(kResultLoadFailed);
    return kResultLoadFailed;
  }
  if (check == kImageNotRecognized) {
    ReportResult(kResultNotRecognized);
    return kResultNotRecognized;
  }
  if (!ImageFitsController()) {
    ReportResult(kResultMismatch);
    return kResultMismatch;
  }
  // Force lifts only this test. An image that does not fit the controller has been refused above,
  // forced or not.
  if (!ImageIsNewer() && !gForceFlag) {
    ReportResult(kResultNotNewer);
    return kResultNotNewer;
  }
  if (gForceFlag) PrintNoXml("\nForce Flash Tovik6 ....");
  uint8_t code = 0;
  // One attempt is made in any case. With gLoopFlag set the next follows whatever the result was,
  // and only the last code is returned.
  do {
    code = ReportFlashAttempt(FlashFirmware());
  } while (gLoopFlag);
  // A failed update is not a successful run.
  return code;
}

}  // namespace

int HolvapMain(int argc, const char* const* argv) {
  if (!ParseCommandLine(argc, argv)) {
    PrintConsole("Error: Invalid Command Line Options\n");
    PrintHelp();
    return kExitInvalidCommandLine;
  }
  // The log's name comes from the options, so it cannot be opened earlier; help and version texts
  // below can then reach it too.
  if (gLogFileFlag && !OpenLogFile(gLogFileName)) {
    PrintConsole(Format("Error: Unable to create a log file \"%s\"\n", gLogFileName.c_str()));
    return kExitLogFile;
  }
  PrintNoXml("Tovik6 Firmware Upgrade Utility\n");

  if (gHelpFlag) {
    PrintHelp();
    return kExitOk;
  }
  if (gAdvHelpFlag) {
    PrintAdvancedHelp();
    return kExitOk;
  }
  if (gVersionFlag) {
    PrintConsoleAndLog(Format("\nVersion of Flasher Program is %s\n", kFlasherVersion));
    return kExitOk;
  }
  // Inventory and revision display leave this at kExitOk, whatever they found; only flashing
  // changes it.
  int status = kExitOk;
  if (gXMLOptionFlag) {
    RunInventory();
  } else if (gRevisionFlag) {
    ShowRevisions();
  } else {
    status = FlashFlow();
  }
  // The three modes above meet here so that a library installed during the run is removed again.
  // The earlier returns send no request and need no undo.
  UndoHelperInstall();
  return status;
}

}  // namespace holvap
