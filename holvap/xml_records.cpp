/*
 * Builds the XML records as text and writes them to standard output and the log, along with
 * failure names on standard error. The Format functions only return strings; the Write functions
 * feed them from the globals, and the Report functions add the error code and the options.
 * RunInventory gathers the controller and image data before choosing its record, since the version
 * string must be set before a record is formatted.
 */
#include "holvap/xml_records.h"

#include <cstdio>

#include "holvap/host_ipmi.h"
#include "holvap/image_check.h"
#include "holvap/output.h"
#include "holvap/state.h"
#include "holvap/versions.h"

namespace holvap {
namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::string_view kDevice = "<Device componentID=\"15051\" display=\"Tovik\">\n";
constexpr size_t kXmlBufSize = 1000;

// The caller's end decides the element's form: ">" leaves it open for the status children of an
// execution record, "/>" closes it at once in an inventory record.
std::string ApplicationLine(std::string_view version, std::string_view end) {
  std::string line = "\t<Application componentType=\"FRMW\" version=\"";
  line += version;
  line += "\" display=\"Tovik\"";
  line += end;
  return line;
}

}  // namespace

// Message and version are inserted as they are, without escaping, so they must not contain XML
// markup characters.
std::string FormatExecutionRecord(bool result, uint8_t code, std::string_view message, std::string_view version) {
  std::string x;
  x += kXmlDeclaration;
  x += "<SVMExecution lang=\"en\">\n";
  x += kDevice;
  x += ApplicationLine(version, ">\n");
  x += "<Package version=\"4.01\"/>\n";
  x += result ? "\t<SPStatus result=\"true\">\n" : "\t<SPStatus result=\"false\">\n";
  x += Format("\t<Message id=\"%u\">", unsigned(code));
  x += message;
  x += "</Message>\n";
  x += "</SPStatus>\n";
  x += "</Application>\n";
  x += "</Device>\n";
  x += "<RebootRequired>0</RebootRequired>\n";
  x += "</SVMExecution>\n";
  return x;
}

std::string FormatInventoryRecord(std::string_view version) {
  std::string x;
  x += kXmlDeclaration;
  x += "<SVMInventory lang=\"en\">\n";
  x += kDevice;
  x += ApplicationLine(version, "/>\n");
  x += "\t</Device>\n";
  x += "</SVMInventory>\n";
  return x;
}

std::string FormatDeviceNotFoundRecord() {
  std::string x;
  x += kXmlDeclaration;
  x += "<SVMInventory lang=\"en\">\n";
  x += "\t<SPStatus result=\"false\">\n";
  x += "\t\t<Message>";
  x += kDeviceNotFound;
  x += "</Message>\n";
  x += "\t</SPStatus>\n";
  x += "</SVMInventory>\n";
  return x;
}

void WriteRecord(std::string_view record) {
  // Every record fits the fixed record buffer; the version text is bounded.
  if (record.size() > kXmlBufSize) record = record.substr(0, kXmlBufSize);
  if (!gQuietModeFlag) PrintConsole(record);
  PrintLog(record);
}

void WriteExecutionRecord(bool result) {
  WriteRecord(FormatExecutionRecord(result, gErrorCode, gErrorMessage, gFlashFirmwareVersionString));
}

void WriteInventoryRecord() { WriteRecord(FormatInventoryRecord(gFlashFirmwareVersionString)); }

void WriteDeviceNotFoundRecord() { WriteRecord(FormatDeviceNotFoundRecord()); }

void NameFailure(std::string_view text) {
  // A string_view need not end in a null byte, so the precision limits what is printed.
  std::fprintf(stderr, "holvap: %.*s\n", int(text.size()), text.data());
  std::fflush(stderr);
}

// The code must be set first, because both the failure name and the record take their text from
// the globals it fills.
void ReportResult(uint8_t code) {
  SetErrorCode(code);
  if (code != kResultSuccess) NameFailure(gErrorMessage);
  // Every non-zero code is a failure in the record.
  if (!gNoXMLOptionFlag) WriteExecutionRecord(code == kResultSuccess);
}

void ReportDeviceNotFound() {
  NameFailure(kDeviceNotFound);
  if (!gNoXMLOptionFlag) WriteDeviceNotFoundRecord();
}

// A code of 16 or more lies past the table and gets an empty message, while gErrorCode still keeps
// the number.
void SetErrorCode(uint8_t code) {
  gErrorCode = code;
  gErrorMessage = code < gXMLErrorMessages.size() ? std::string(gXMLErrorMessages[code]) : std::string();
}

void RunInventory() {
  // The attempt count is tested before the request, so the loop ends at the first success or after
  // kIpmiAttempts requests. Its outcome is not kept; found depends on GetControllerFeature alone.
  for (int attempt = 0; attempt < kIpmiAttempts && FlashGetDeviceID() != 0; ++attempt) {
  }
  bool found = false;
  for (int attempt = 0; attempt < kIpmiAttempts; ++attempt) {
    if (GetControllerFeature() == 0) {
      gFlashFirmwareVersionString = FormatFlashVersion(gFlashMajorFirmwareRevision, gFlashMinorFirmwareRevision);
      found = true;
      break;
    }
  }
  const bool imageGood = CheckImageIntoGlobals() == kImageGood;
  // The device-not-found record needs both a good image and a controller that did not answer.
  // Otherwise the inventory record is written with the version string as it stands.
  if (!imageGood || found) {
    WriteInventoryRecord();
  } else {
    ReportDeviceNotFound();
  }
}

}  // namespace holvap
