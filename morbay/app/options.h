// morbay's settings and its command line.
#pragma once

#include <string>

namespace morbay {

struct Settings {
  std::string m_ipaddr;
  int m_sslPortNum = 443;
  std::string g_usr_name;
  std::string g_passwd;
  std::string g_certPath;
  bool m_CertValidate = false;
  bool m_redirectFloppy = false;
  bool m_redirectCd = false;
  std::string FdImgIso;
  std::string CdImgIso;
  bool IsFloppyImg = false;
  bool IsCDImg = false;
  bool secureMedia = false;  // -e
};

enum class Action { kLogin, kInteractive, kDone };

struct ParseResult {
  Action action = Action::kLogin;
  int errorClass = 0;  // a PrintError class when the command line is wrong
  std::string text;
};

ParseResult ParseCommandLine(int argc, char** argv, Settings* settings);

// The -r rules; returns the error text, empty when the address is good.
std::string ParseAddress(const std::string& value, Settings* settings);

bool IsNumericAddress(const std::string& address);
bool IsIPv6Address(const std::string& address);

// Floppy and CD path classification (image, drive letter, /dev/ path, drive).
void ClassifyFloppyPath(const std::string& path, Settings* settings);
void ClassifyCdPath(const std::string& path, Settings* settings);

void PrintUsage();
constexpr const char kBanner[] = "Virtual Media Command Line Interface Version 2.9";

}  // namespace morbay
