// The XML records the flasher writes to the program that started it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace holvap {

inline constexpr std::array<std::string_view, 16> gXMLErrorMessages = {
    "Update Successful",
    "Target System ID not Supported",
    "Data File does not contain image for the target system",
    "Update completed, but Revision check failed",
    "Update Failure, Error while updating",
    "Data File not recognized",
    "Failed to load Data File",
    "Out of Memory",
    "Data File Version not Supported",
    "No Devices Found",
    "vMedia attach Failed on KCS Interface",
    "Log File Creation Failed",
    "Invalid Command Line Options",
    "Inventory Revision Check Failed",
    "Invalid Image: Generation or Platform Mismatch",
    "The hardware configuration requires a current version of Tovik6 firmware. Firmware update is aborted !",
};
static_assert(gXMLErrorMessages[15].size() == 102);

// The message of the device-not-found record.
inline constexpr std::string_view kDeviceNotFound = "Device Not Found.";

// Result codes the run sets.
enum ResultCode : uint8_t {
  kResultSuccess = 0,
  kResultRevisionCheckFailed = 3,
  kResultUpdateFailure = 4,
  kResultNotRecognized = 5,
  kResultLoadFailed = 6,
  kResultNoDevices = 9,
  kResultVMediaAttachFailed = 10,
  kResultLogFileFailed = 11,
  kResultInvalidCommandLine = 12,
  kResultNotNewer = 13,
  kResultMismatch = 14,
  kResultHardwareIncompatible = 15,
};

std::string FormatExecutionRecord(bool result, uint8_t code, std::string_view message, std::string_view version);
std::string FormatInventoryRecord(std::string_view version);
std::string FormatDeviceNotFoundRecord();

// Standard output unless -q, then the log file when one is open.
void WriteRecord(std::string_view record);
void WriteExecutionRecord(bool result);
void WriteInventoryRecord();
void WriteDeviceNotFoundRecord();

// Sets gErrorCode and copies its text into gErrorMessage.
void SetErrorCode(uint8_t code);

// A failure a record carries is named on standard error in every form
// ("holvap: " and the record's message), so -noxml and -q, which write no
// record to standard output, say it too.
void NameFailure(std::string_view text);
// Sets the code, names a failure, and writes the execution record unless
// -noxml.
void ReportResult(uint8_t code);
// Names the missing controller and writes its record unless -noxml.
void ReportDeviceNotFound();

// The -xml mode.
void RunInventory();

}  // namespace holvap
