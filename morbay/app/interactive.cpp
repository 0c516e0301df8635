/*
 * Asks on the console for address, port, login and media, and fills Settings as the answers come
 * in. The result is -1 once the dialogue is complete; otherwise it is an exit code: 0 for quitting
 * at the first menu, 1 for quitting at the media menu or for input that ends early, or what
 * PrintError returns. Settings may be partly filled after an early return.
 */
#include "app/interactive.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "app/print_error.h"

namespace morbay {
namespace {

constexpr size_t kMaxAddress = 127;
constexpr size_t kMaxUser = 31;
constexpr size_t kMaxPassword = 19;
// Input that ends before an answer ends the run instead of asking forever.
constexpr int kNoAnswer = 1;

void Show(const char* text) {
  std::printf("%s", text);
  std::fflush(stdout);
}

}  // namespace

bool ReadChoice(Console& console, int* choice) {
  std::string line;
  for (;;) {
    if (console.ReadLine(&line) != InputEvent::kLine) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // One character is converted by subtraction without a digit test: "3" gives 3, an empty line
    // -1 and "x" 72. Callers must therefore check the range themselves.
    if (line.size() <= 1) {
      *choice = line.empty() ? -1 : line[0] - '0';
      return true;
    }
    Show("Invalid Choice. Please select a valid one.\n");
  }
}

int RunInteractive(Console& console, Settings* settings) {
  std::printf("%s\n", kBanner);
  for (;;) {
    Show("\nPlease Select a Choice.\n1.To Continue \n2.To Quit \n\nEnter the choice : ");
    int choice;
    if (!ReadChoice(console, &choice)) return kNoAnswer;
    if (choice == 1) break;
    if (choice == 2) return 0;
    Show("Invalid choice.Please enter the right choice.\n ");
    SleepSeconds(1);
  }

  Show("\nIP Address :");
  const std::string address = console.ReadWord();
  if (address.empty()) return kNoAnswer;
  // Text without a colon is cut to 127 characters, text with one must pass as IPv6; the result of
  // either then has to be numeric.
  if (address.find(':') == std::string::npos) settings->m_ipaddr = address.substr(0, kMaxAddress);
  else if (IsIPv6Address(address)) settings->m_ipaddr = address;
  else return PrintError(8, " Invalid IPv6 address ");
  if (!IsNumericAddress(settings->m_ipaddr)) return PrintError(8, " Invalid IP address");

  Show("Port Num[Press enter for Default port]: ");
  std::string line;
  if (console.ReadLine(&line) != InputEvent::kLine) return kNoAnswer;
  long port = 0;
  bool digits = !line.empty() && line.size() <= 10;
  for (char c : line) {
    if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
  }
  // port stays 0 unless the whole line is digits, so an empty line or "abc" leads to 443, "8080"
  // is taken as it is and "70000" is refused.
  if (digits)
    for (char c : line) port = port * 10 + (c - '0');
  if (port > 65535) return PrintError(8, " Invalid port Number..");
  settings->m_sslPortNum = port > 0 ? int(port) : 443;

  Show("Username:");
  const std::string user = console.ReadWord();
  if (user.empty()) return kNoAnswer;
  if (user.size() > kMaxUser) return PrintError(8, " Invalid Username Length..");
  settings->g_usr_name = user;

  if (console.ReadSecretLine("Password:", &line) != InputEvent::kLine) return kNoAnswer;
  // A password over 19 characters is cut, whereas a user name over 31 is refused.
  settings->g_passwd = line.substr(0, kMaxPassword);
  SleepSeconds(1);

  for (;;) {
    Show("Enter the media:\n1.Redirect Floppy/USB key \n2.Redirect CD/DVD \n"
         "3.Redirect Both (Floppy/USB key)/(CD/DVD) \n4.Quit \n");
    int choice;
    if (!ReadChoice(console, &choice)) return kNoAnswer;
    if (choice == 4) return 1;
    if (choice < 1 || choice > 3) {
      Show("Invalid choice. Please select a valid one..\n");
      continue;
    }
    // Choice 3 enters both blocks, floppy first.
    if (choice == 1 || choice == 3) {
      Show("Floppy Path:");
      settings->m_redirectFloppy = true;
      const std::string path = console.ReadWord();
      if (path.empty()) return kNoAnswer;
      ClassifyFloppyPath(path, settings);
      SleepSeconds(1);
    }
    if (choice == 2 || choice == 3) {
      Show("CD/DVD Path:");
      const std::string path = console.ReadWord();
      if (path.empty()) return kNoAnswer;
      settings->m_redirectCd = true;
      ClassifyCdPath(path, settings);
      struct stat st;
      // Needs the flags ClassifyCdPath has just set: the path is looked up only if they don't
      // already settle what it is.
      if (!settings->IsCDImg && settings->CdImgIso.size() != 1 && ::stat(path.c_str(), &st) != 0)
        return PrintError(8, " Invalid drive or Image for CD ");
      SleepSeconds(1);
    }
    break;
  }
  // Reached only after the last question; the earlier returns skip both assignments.
  settings->secureMedia = false;
  settings->m_CertValidate = false;
  return -1;
}

}  // namespace morbay
