// Files: "kcspt.in.0" certificate, "kcspt.in.2" private key (uploads);
// "kcspt.out.0" certificate, "kcspt.out.6" CSR (downloads). Certificates
// and keys land in the same records as the extended-configuration files
// ("file.22.N"); configuration objects in "cli.<group>.<index>.<object>".
#include "sim_kcspt_cli.h"

#include <map>
#include <vector>

#include "sim_state.h"
#include "sim_x509.h"

namespace qelsim {
namespace {

using Args = std::vector<std::string>;

Args Split(const std::string& line) {
  Args words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !word.empty()) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word.push_back(c);
    }
  }
  if (any || !word.empty()) words.push_back(word);
  return words;
}

// Option values by letter; flags map to "".
std::map<char, std::string> Options(const Args& a) {
  std::map<char, std::string> o;
  for (size_t i = 2; i < a.size(); ++i) {
    if (a[i].size() != 2 || a[i][0] != '-') continue;
    const bool value = i + 1 < a.size() && !(a[i + 1].size() == 2 && a[i + 1][0] == '-');
    const char letter = a[i][1];
    if (value) ++i;
    o[letter] = value ? a[i] : "";
  }
  return o;
}

std::vector<uint8_t> Get(const std::string& key) {
  std::vector<uint8_t> v;
  StoreGet(key, &v);
  return v;
}

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The view in the labelled or plain form of the local subcommand.
std::string CertView(const std::map<char, std::string>& o) {
  const std::string type = o.count('t') ? o.at('t') : "";
  if (type != "1" && type != "2") return "ERROR: Invalid certificate type specified with -t option.\n";
  auto view = X509View(Get("file.22." + type));
  if (!view) return type == "2" ? "ERROR: No valid directory service certificate exists\n" : "ERROR: No certificate\n";
  const bool plain = o.count('A') != 0;
  static const std::map<std::string, std::string> kLabels = {
      {"C", "Country Code (CC)        : "}, {"ST", "State (S)                : "},
      {"L", "Locality (L)             : "}, {"O", "Organization (O)         : "},
      {"OU", "Organizational Unit (OU) : "}, {"CN", "Common Name (CN)         : "},
      {"notBefore", "\nValid From               : "}, {"notAfter", "Valid To                 : "},
      {"serial", "Serial Number            : "}};
  std::string out, token;
  auto flush = [&] {
    const size_t eq = token.find('=');
    if (eq == std::string::npos) return;
    const std::string key = token.substr(0, eq), value = token.substr(eq + 1);
    if (key == "subject" || key == "issuer") {
      if (!plain) out += key == "subject" ? "\nSubject Information:\n" : "\nIssuer Information:\n";
    } else if (kLabels.count(key) && value.size() < 64) {
      out += (plain ? "" : kLabels.at(key)) + value + "\n";
    }
  };
  for (char c : *view) {
    if (c == '/' || c == '\n') {
      flush();
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  return out;
}

std::string CertUpload(const std::map<char, std::string>& o) {
  const std::string type = o.count('t') ? o.at('t') : "";
  const std::vector<uint8_t> cert = Get("kcspt.in.0");
  if (type != "1" && type != "2" && type != "3" && type != "4") return "ERROR: Invalid certificate type\n";
  if ((type == "3" || type == "4") && o.count('e') && o.at('e') == "2" && !o.count('p'))
    return "ERROR: PIN required\n";
  if (type == "1" || type == "2") {
    if (!X509Parses(cert)) return "ERROR: Invalid certificate file\n";
    StorePut("file.22." + type, cert);
  } else {
    StorePut("file.22.pkcs12." + type, cert);
  }
  if (o.count('k')) {
    const std::vector<uint8_t> key = Get("kcspt.in.2");
    if (!PrivateKeyParses(key)) return "ERROR: Invalid private key file\n";
    StorePut("file.22.7", key);
  }
  if (type == "1") Journal("action hard-reset index 0");
  return "Certificate successfully uploaded to the QEL.\n";
}

std::string KeyUpload(const std::map<char, std::string>&) {
  const std::vector<uint8_t> key = Get("kcspt.in.2");
  if (!PrivateKeyParses(key)) return "ERROR: Invalid private key file\n";
  StorePut("file.22.7", key);
  return "SSL key successfully uploaded to the QEL.\n";
}

std::string CertDownload(const std::map<char, std::string>& o) {
  const std::string type = o.count('t') ? o.at('t') : "";
  std::vector<uint8_t> cert;
  if ((type != "1" && type != "2") || !StoreGet("file.22." + type, &cert)) return "ERROR: No certificate\n";
  StorePut("kcspt.out.0", cert);
  return "";
}

std::string CfgKey(const std::string& group, const std::string& index, const std::string& object) {
  return "cli." + group + "." + (index.empty() ? "0" : index) + "." + object;
}

constexpr const char* kCsrObjects[][2] = {
    {"CN", "cfgQelSecCsrCommonName"}, {"O", "cfgQelSecCsrOrganizationName"},
    {"OU", "cfgQelSecCsrOrganizationUnit"}, {"L", "cfgQelSecCsrLocalityName"},
    {"ST", "cfgQelSecCsrStateName"}, {"C", "cfgQelSecCsrCountryCode"},
    {"emailAddress", "cfgQelSecCsrEmailAddr"}};

std::string CsrGen(const std::map<char, std::string>& o) {
  const std::string index = o.count('t') ? o.at('t') : "1";
  if (o.count('s')) {
    return Get("kcspt.csr.done").empty() ? "A CSR has not yet been generated\n" : "The CSR was generated successfully\n";
  }
  if (o.count('g')) {
    std::vector<std::pair<std::string, std::string>> subject;
    for (const auto& row : kCsrObjects) subject.emplace_back(row[0], Text(Get(CfgKey("cfgQelSecurityData", index, row[1]))));
    if (subject[0].second.empty()) return "ERROR: The Common Name (CN) must be configured\n";
    std::string key = Text(Get("kcspt.csr.key"));
    const std::string bits = Text(Get(CfgKey("cfgQelSecurityData", index, "cfgQelSecCsrKeySize")));
    auto csr = MakeCsr(subject, bits == "1024" ? 1024 : 2048, &key);
    if (!csr) return "ERROR: An error occurred during the CSR generate operation\n";
    StorePut("kcspt.csr.key", Bytes(key));
    StorePut("kcspt.csr", Bytes(*csr));
    StorePut("kcspt.csr.done", Bytes("1"));
    Journal("csr generated");
    if (!o.count('f')) return "";
  }
  if (o.count('f')) {
    std::vector<uint8_t> csr;
    if (!StoreGet("kcspt.csr", &csr)) return "ERROR: A CSR has not yet been generated\n";
    StorePut("kcspt.out.6", csr);
    return "";
  }
  return "ERROR: Invalid syntax\n";
}

bool KnownGroup(const std::string& g) { return g == "cfgLogging" || g == "cfgQelSecurityData" || g == "cfgKMSProfile"; }

std::string GetConfig(const std::map<char, std::string>& o) {
  if (!o.count('g') || !o.count('o') || !KnownGroup(o.at('g'))) return "ERROR: Invalid object name\r\n";
  std::vector<uint8_t> v;
  if (!StoreGet(CfgKey(o.at('g'), o.count('i') ? o.at('i') : "", o.at('o')), &v)) {
    if (o.at('g') == "cfgLogging") v = Bytes("0");
    if (o.at('o') == "cfgQelSecCsrKeySize") v = Bytes("2048");
  }
  return Text(v) + "\r\n";
}

std::string Config(const Args& a, const std::map<char, std::string>& o) {
  if (!o.count('g') || !o.count('o') || !KnownGroup(o.at('g'))) return "ERROR: Invalid object name\n";
  const std::string& value = a.back();
  if (o.at('g') == "cfgLogging" && value != "0" && value != "1") return "ERROR: Invalid object value\n";
  if (o.at('o') == "cfgQelSecCsrKeySize" && value != "1024" && value != "2048") return "ERROR: Invalid object value\n";
  StorePut(CfgKey(o.at('g'), o.count('i') ? o.at('i') : "", o.at('o')), Bytes(value));
  return "Object value modified successfully\n";
}

}  // namespace

std::string KcsPtRunCommand(const std::string& line) {
  const Args a = Split(line);
  if (a.size() < 2 || a[0] != "kovadi") return "ERROR: Invalid subcommand specified\n";
  const std::map<char, std::string> o = Options(a);
  const std::string& sub = a[1];
  if (sub == "sslcertview") return CertView(o);
  if (sub == "sslcertupload") return CertUpload(o);
  if (sub == "sslkeyupload") return KeyUpload(o);
  if (sub == "sslcertdownload") return CertDownload(o);
  if (sub == "sslcsrgen") return CsrGen(o);
  if (sub == "getconfig") return GetConfig(o);
  if (sub == "config" && a.size() >= 7) return Config(a, o);
  if (sub == "getversion") return "QEL Version   = 1.0 (stand-in)\n";
  if (sub == "help" && a.size() == 3) return a[2] + " -- help of the controller's command line\n";
  return "ERROR: Invalid subcommand specified\n";
}

std::string KcsPtJournalText(const std::string& line) {
  const size_t pin = line.find(" -p ");
  if (pin == std::string::npos) return line;
  const size_t end = line.find(' ', pin + 4);
  return line.substr(0, pin + 4) + "****" + (end == std::string::npos ? "" : line.substr(end));
}

}  // namespace qelsim
