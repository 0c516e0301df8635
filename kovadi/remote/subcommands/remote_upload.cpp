// Remote uploads: a local file goes into a slot on the controller, then a
// controller command installs it from there. Forms without a local file go
// to the generic exec.
#include <cstdlib>
#include <memory>
#include <new>
#include <cstring>
#include <string>

#include "frontend/argtable.h"
#include "remote/remote_handlers.h"
#include "remote/subcommands/remote_subcommand.h"

namespace {

constexpr char kSyntaxError[] = "The syntax of the command specified is not correct.";
constexpr char kNeedsParameters[] = "Subcommand requires parameters";
// CheckFile compares with "greater than", so a file of exactly 65536 bytes still passes and one of
// 65537 is refused.
constexpr long long kUploadLimit = 65536;
constexpr long long kSshKeyLimit = 1024;
// A marker rather than a size: CheckFile skips the size test when it sees it, and SendFile turns
// it into UINT64_MAX.
constexpr long long kNoLimit = -1;
// Applies to the value as typed, before the fixed image name is appended, so the path finally sent
// may be longer than 200.
constexpr size_t kMaxBootblockPath = 200;

// One file upload: the slot, its size limit and its messages.
struct UploadRule {
  // Destination name handed to the transfer. The install commands don't repeat it; they use fixed
  // names of their own, such as sslcertfile.
  const char* slot;
  long long limit;
  // May be null only together with kNoLimit, because CheckFile prints it whenever a real limit is
  // exceeded.
  const char* tooBig;
  const char* transferFailed;
  // Also returned for a file that exists but can't be read. The value 1 has a second effect: it
  // makes SendFile report a refused upload as missing privileges.
  int failCode;  // missing file and failed transfer (21/1, or 2 for edid and bootblock)
  int missingCode;
};

constexpr UploadRule kCertRule = {"QELSSLCERT1", kUploadLimit, "Certificate file is too big.",
                                  "Unable to transfer certificate to the QEL.", 1, 21};
constexpr UploadRule kPrivateKeyRule = {"QELSSLPVTKEY1", kUploadLimit, "Private Key file is too big.",
                                        "Unable to transfer private key to the QEL.", 1, 21};
// Shares slot and limit with kCertRule; only the two messages differ.
constexpr UploadRule kKeyRule = {"QELSSLCERT1", kUploadLimit, "Key file is too big.",
                                 "Unable to transfer key to the QEL.", 1, 21};
constexpr UploadRule kSshRule = {"QELPKSSHAUTHKEY1", kSshKeyLimit, "SSH PK auth key file is too big.",
                                 "Unable to transfer SSH PK Auth key file to the QEL.", 1, 21};
constexpr UploadRule kKeytabRule = {"QELKRBKEYTAB1", kUploadLimit, "Kerberos keytab file is too big.",
                                    "Unable to transfer kerberos keytab to the QEL.", 1, 21};
constexpr UploadRule kEdidRule = {"QELEDID", kNoLimit, nullptr, "Unable to transfer EDID file to the QEL.", 2, 2};
constexpr UploadRule kBootblockRule = {"QELBOOTBLOCK", kNoLimit, nullptr,
                                       "Unable to transfer bootblock image file to the QEL.", 2, 2};

// Checks a local file against its rule before anything is sent; 0 or the exit code.
int CheckFile(const char* path, const UploadRule& rule) {
  if (!RemoteFileExists(path)) {
    KovadiPrintError("Specified file %s does not exist.", path);
    return rule.missingCode;
  }
  const long long size = RemoteFileSize(path);
  // A path can pass the existence test and still end here, for instance a directory, since
  // RemoteFileSize gives -1 for whatever is no regular file.
  if (size < 0) {
    KovadiPrintError("Unable to open specified file for reading.");
    return rule.failCode;
  }
  // With kSshRule a file of 1024 bytes passes and one of 1025 is refused. The kNoLimit test has to
  // come first, or each size would exceed -1.
  if (rule.limit != kNoLimit && size > rule.limit) {
    KovadiPrintError("%s", rule.tooBig);
    return 1;
  }
  return 0;
}

int SendFile(XmlHttpSession** session, const char* path, const UploadRule& rule) {
  // The limit goes along with the transfer too, separately from the size CheckFile measured
  // earlier. A rule without one passes the largest 64-bit value.
  const uint64_t limit = rule.limit == kNoLimit ? UINT64_MAX : uint64_t(rule.limit);
  const int rc = xmlHttpPutFile(*session, path, rule.slot, limit);
  if (rc == XMLHTTP_OK) return 0;
  QEL_TRACE_ERROR("upload into %s failed, rc = %d\n", rule.slot, rc);
  // Rules with failCode 1 report a refusal as a lack of privileges. For edid and bootblock, which
  // use 2, the same rc falls through to their own transfer message.
  if (rc == XMLHTTP_UPLOAD_REFUSED && rule.failCode == 1) {
    KovadiPrintError("Insufficient user privileges to perform operation.");
    return 1;
  }
  KovadiPrintError("%s", rule.transferFailed);
  return rule.failCode;
}

int CheckAndSend(XmlHttpSession** session, const char* path, const UploadRule& rule) {
  // Zero means the file passed. A nonzero code goes straight back to the handler, and nothing has
  // been sent by then.
  if (int rc = CheckFile(path, rule)) return rc;
  return SendFile(session, path, rule);
}

// Runs the install command; prints `success` (when not null) on success.
int Install(XmlHttpSession** session, const std::string& command, const std::string& traced, const char* success) {
  RemoteExecResult result = RemoteExec(session, command, kRemoteOutputLarge, traced);
  // Running out of memory also leaves exchanged false, so it ends in this message too. The test
  // precedes the one on code, which counts as an answer only after a complete exchange.
  if (!result.exchanged) return RemoteExchangeFailed();
  if (result.code != 0) {
    RemotePrintRefusal(result);
    return 1;
  }
  // On success the controller's own output is dropped and only this text is shown; with a null
  // success the command ends silently.
  if (success != nullptr) KovadiPrint("%s", success);
  return 0;
}

int Install(XmlHttpSession** session, const std::string& command, const char* success) {
  return Install(session, command, command, success);
}

// edid and bootblock: the controller's own output is the report.
int InstallImage(XmlHttpSession** session, const char* command, const char* emptyFailure) {
  RemoteExecResult result = RemoteExec(session, command, kRemoteOutputSmall);
  if (result.ok()) {
    RemotePrintOutput(result);
    return 0;
  }
  // A broken exchange leaves the output empty, so emptyFailure covers it as well as a refusal
  // without text. That is why RemoteExchangeFailed isn't called here.
  if (result.output.empty())
    KovadiPrintError("%s", emptyFailure);
  else
    KovadiPrint("%s", result.output.c_str());
  return 1;
}

// The one option table of sslcertupload and sslkeyupload.
struct CertOptions {
  arg_str* f = arg_str0("f", nullptr, "file", "");
  arg_str* k = arg_str0("k", nullptr, "privatekeyfile", "");
  arg_int* t = arg_int0("t", nullptr, "type", "");
  arg_int* e = arg_int0("e", nullptr, "encrypt", "");
  arg_str* p = arg_str0("p", nullptr, "PkcsPin", "");
  // Must stay below the five options: members are initialised in the order of declaration, and the
  // table copies their pointers.
  ArgTable table{f, k, t, e, p, arg_end(kArgEndErrors)};
  // 0 for the handler's own command with -f and -t, else the exit code.
  int Start(XmlHttpSession** session, int argc, char** argv, const char* word, const char* what) const {
    if (argc < 1 || !argv || std::strcmp(argv[0], word) != 0) return kRemoteNotMine;
    if (argc < 2 || session == nullptr) {
      QEL_TRACE_ASSERT();
      KovadiPrintError("%s", kSyntaxError);
      return 2;
    }
    // A line that doesn't parse or has no -f isn't an error here: kRemoteNotMine passes it on. The
    // -t test comes afterwards, so a line lacking both options is passed on instead of being
    // refused.
    if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || f->count == 0) return kRemoteNotMine;
    if (t->count == 0) {
      KovadiPrintError("Invalid syntax. %s type (-t) must be specified.", what);
      return 2;
    }
    return 0;
  }
};

bool Is(int argc, char** argv, const char* word) { return argc >= 1 && argv && std::strcmp(argv[0], word) == 0; }

}  // namespace

// Leaves *type untouched on a failure, and also when the answer holds no type although the return
// is 0, so the caller must set a default first. A refusal returns the controller's own code.
int RemoteQueryQelType(XmlHttpSession** session, uint32_t* type) {
  RemoteExecResult result = RemoteExec(session, "kovadi getconfig -g idQelInfo", kRemoteOutputLarge);
  if (result.noMemory) {
    KovadiPrintError("Failed to allocate memory");
    return 2;
  }
  if (!result.exchanged) return 1;
  if (result.code != 0) return int(result.code);
  const size_t at = result.output.find("Type");
  const size_t eq = at == std::string::npos ? at : result.output.find('=', at);
  // Four characters after the equals sign are enough, as atoi skips leading blanks and stops at
  // the first non-digit: "Type = 10" followed by a line end yields 10.
  if (eq != std::string::npos) *type = uint32_t(std::atoi(result.output.substr(eq + 1, 4).c_str()));
  return 0;
}

int RemoteKovadiSslcertupload(XmlHttpSession** session, int argc, char** argv) {
  CertOptions o;
  if (int rc = o.Start(session, argc, argv, "sslcertupload", "Certificate")) return rc;
  arg_str *f = o.f, *k = o.k, *p = o.p;
  arg_int *t = o.t, *e = o.e;
  const int type = t->ival[0];
  // Without -e the value is 1. Otherwise only the low byte counts, so 258 acts as 2.
  const unsigned encryption = e->count ? unsigned(e->ival[0]) & 0xFF : 1;
  if (type < 1 || type > 4) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  // Everything that can refuse the command is checked before anything is sent.
  const bool pkcs12 = type >= 3;
  // Only encryption 2 needs a PIN. For types 1 and 2, or another encryption value, a given -p is
  // parsed but not used.
  if (pkcs12 && encryption == 2 && p->count == 0) {
    KovadiPrintError("Pin not specified for PKCS12 certificate");
    return 1;
  }
  // Both files are checked before the first one goes out, so a bad private key file can't leave a
  // lone certificate in its slot.
  if (int rc = CheckFile(f->sval[0], kCertRule)) return rc;
  const bool withKey = k->count > 0;
  if (withKey)
    if (int rc = CheckFile(k->sval[0], kPrivateKeyRule)) return rc;
  if (int rc = SendFile(session, f->sval[0], kCertRule)) return rc;
  if (withKey)
    if (int rc = SendFile(session, k->sval[0], kPrivateKeyRule)) return rc;

  uint32_t qelType = 0;
  // The return code is deliberately not needed: if the query fails, qelType stays 0, and as it
  // only selects the closing message, the install goes ahead.
  RemoteQueryQelType(session, &qelType);
  std::string command;
  // The file names here are fixed words for the controller, not the local paths. Types 1 and 2 may
  // name a key file, while types 3 and 4 send the encryption value instead.
  if (!pkcs12) {
    command = withKey ? "kovadi sslcertupload -f sslcertfile -k pvtkeyfile -t " + std::to_string(type)
                      : "kovadi sslcertupload -f sslcertfile -t " + std::to_string(type);
  } else {
    command = "kovadi sslcertupload -f sslcertfile -e " + std::to_string(encryption) + " -t " + std::to_string(type);
  }
  // The PIN goes to the controller, never into a trace.
  std::string traced = command;
  // The two strings differ only from here on. For type 3 with encryption 2, the command ends in
  // "-e 2 -t 3 -p" and the PIN, the traced one in the same options and the mask. A new secret
  // option needs the same pair of lines.
  if (pkcs12 && encryption == 2) {
    command += std::string(" -p ") + p->sval[0];
    traced += std::string(" -p ") + kRemoteMasked;
  }
  // On a QEL of type 10, certificate types 1, 3 and 4 announce a reset; on the others, or when the
  // type is unknown, only type 1 does.
  const bool resets = qelType == 10 ? type != 2 : type == 1;
  return Install(session, command, traced,
                 resets ? "Certificate successfully uploaded to the QEL. The QEL will now reset\n"
                          "to enable the new certificate and may be offline temporarily."
                        : "Certificate successfully uploaded to the QEL.");
}

// Takes the shared option table, so -k, -e and -p parse here as well but have no effect. The type
// isn't range-checked locally; it goes to the controller as given, and only type 1 prints a
// success message.
int RemoteKovadiSslkeyupload(XmlHttpSession** session, int argc, char** argv) {
  CertOptions o;
  if (int rc = o.Start(session, argc, argv, "sslkeyupload", "SSL key")) return rc;
  arg_str* f = o.f;
  arg_int* t = o.t;
  const int type = t->ival[0];
  if (int rc = CheckAndSend(session, f->sval[0], kKeyRule)) return rc;
  return Install(session, "kovadi sslkeyupload -f sslcertfile -t " + std::to_string(type),
                 type == 1 ? "SSL key successfully uploaded to the QEL." : nullptr);
}

int RemoteKovadiUsercertupload(XmlHttpSession** session, int argc, char** argv) {
  if (!Is(argc, argv, "usercertupload")) return kRemoteNotMine;
  if (argc < 3 || session == nullptr) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* t = arg_int0("t", nullptr, "type", "");
  auto* i = arg_int0("i", nullptr, "index", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{f, t, i, end};
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || f->count == 0) return kRemoteNotMine;
  if (t->count == 0) {
    KovadiPrintError("Invalid syntax. Certificate type (-t) must be specified.");
    return 2;
  }
  const int type = t->ival[0];
  // A wrong value returns kRemoteNotMine after its message, whereas a missing option returns 2.
  // The index test below makes the same distinction.
  if (type != 1 && type != 2) {
    KovadiPrint("Invalid certificate type specified with -t option.");
    return kRemoteNotMine;
  }
  if (i->count == 0) {
    KovadiPrintError("Invalid syntax. User index (-i) must be specified.");
    return 2;
  }
  const int index = i->ival[0];
  if (index < 1 || index > 16) {
    KovadiPrint("Invalid index value. Only index values 1 - 16 are permitted.");
    return kRemoteNotMine;
  }
  // Type and index are settled by now, so a wrong option costs no transfer. Type 2 with index 5
  // then installs with "-t 2 -i 5".
  if (int rc = CheckAndSend(session, f->sval[0], kCertRule)) return rc;
  return Install(session,
                 "kovadi usercertupload -f usercertfile -t " + std::to_string(type) + " -i " + std::to_string(index),
                 type == 1 ? "User certificate successfully uploaded to the QEL."
                           : "User CA certificate successfully uploaded to the QEL.");
}

int RemoteKovadiKrbkeytabupload(XmlHttpSession** session, int argc, char** argv) {
  if (!Is(argc, argv, "krbkeytabupload")) return kRemoteNotMine;
  // argc counts the subcommand word itself, so the word, -f and a file name make 3.
  if (argc < 3 || session == nullptr) {
    KovadiPrintError("%s", kNeedsParameters);
    return 2;
  }
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{f, end};
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || f->count == 0) return kRemoteNotMine;
  if (int rc = CheckAndSend(session, f->sval[0], kKeytabRule)) return rc;
  return Install(session, "kovadi krbkeytabupload -f krbkeytabfile",
                 "Kerberos Keytab successfully uploaded to the QEL.");
}

// Handles only the form that uploads a key file; with -v, -d or -t but no -f, the line goes back
// as kRemoteNotMine. The remaining options are declared so that the parser accepts them, and their
// values reach the controller through the joined line.
int RemoteKovadiSshpkauth(XmlHttpSession** session, int argc, char** argv) {
  if (!Is(argc, argv, "sshpkauth")) return kRemoteNotMine;
  if (argc < 3 || session == nullptr) {
    KovadiPrintError("%s", kNeedsParameters);
    return 2;
  }
  auto* v = arg_lit0("v", nullptr, "");
  auto* d = arg_lit0("d", nullptr, "");
  auto* i = arg_str0("i", nullptr, "index", "");
  auto* k = arg_str0("k", nullptr, "keyindex", "");
  auto* p = arg_str0("p", nullptr, "privilege", "");
  auto* t = arg_str0("t", nullptr, "text", "");
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{v, d, i, k, p, t, f, end};
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || f->count == 0) return kRemoteNotMine;
  constexpr size_t kCommandSize = 32768;
  std::unique_ptr<char[]> joined(new (std::nothrow) char[kCommandSize]);
  if (!joined) {
    KovadiPrintError("Failed to allocate memory");
    return kRemoteNotMine;
  }
  // The whole line is joined before the upload, so a refused line sends nothing.
  if (!RemoteJoinCommandLine(argc, argv, joined.get(), kCommandSize)) return 2;
  if (int rc = CheckAndSend(session, f->sval[0], kSshRule)) return rc;
  // Unlike the other uploads, which build a fixed command, this one forwards the joined arguments
  // behind the "kovadi" prefix.
  return Install(session, std::string("kovadi ") + joined.get(),
                 "PK SSH Authentication Key file successfully uploaded to the QEL.");
}

int RemoteKovadiEdid(XmlHttpSession** session, int argc, char** argv) {
  if (!Is(argc, argv, "edid")) return kRemoteNotMine;
  if (argc < 2 || session == nullptr) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  auto* action = arg_str1(nullptr, nullptr, "action", "");
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{action, f, end};
  // The action is mandatory in the table, so a bare "edid" fails to parse and is passed on, while
  // "edid update" without -f reaches the message below and returns 2.
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0) return kRemoteNotMine;
  if (std::strcmp(action->sval[0], "update") != 0) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  if (f->count == 0) {
    KovadiPrintError("A file must be specified to use for the update (-f <filename>).");
    return 2;
  }
  if (int rc = CheckAndSend(session, f->sval[0], kEdidRule)) return rc;
  return InstallImage(session, "kovadi edid update", "EDID update failed.");
}

int RemoteKovadiBootblock(XmlHttpSession** session, int argc, char** argv) {
  if (!Is(argc, argv, "bootblock")) return kRemoteNotMine;
  // The bound is an upper one, unlike in the other handlers, because the bare word is valid here:
  // it asks for the bootblock information and sends no file.
  if (argc > 3 || session == nullptr) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  if (argc == 1) return InstallImage(session, "kovadi bootblock", "Unable to retrieve bootblock information.");
  auto* u = arg_str0("u", nullptr, "file", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{u, end};
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0) return kRemoteNotMine;
  if (u->count == 0) {
    KovadiPrintError("A file must be specified to use for the update (-u <filename>).");
    return 2;
  }
  const std::string value = u->sval[0];
  if (value.size() > kMaxBootblockPath) {
    KovadiPrintError("Specified path/filename is too long.");
    return 2;
  }
  // A directory holding the image names it by its fixed name.
  const std::string inDirectory = value + "/bootblock.d5";
  // For "/tmp/img" this tries "/tmp/img/bootblock.d5" first and falls back to "/tmp/img" itself.
  // If that is a directory without the image, CheckFile refuses it before anything is sent.
  const std::string path = RemoteFileExists(inDirectory.c_str()) ? inDirectory : value;
  if (int rc = CheckAndSend(session, path.c_str(), kBootblockRule)) return rc;
  return InstallImage(session, "kovadi bootblock -u", "Bootblock update failed.");
}
