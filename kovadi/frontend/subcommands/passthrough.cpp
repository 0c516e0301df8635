// Subcommands carried out by the controller's own command line through the
// KCS pass-through: the command text goes over, the reply is printed; the
// certificate, key and CSR files travel as numbered file types.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "access/identity.h"
#include "base/cfgtempfile.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/method_call.h"
#include "property/syscore.h"

namespace {

// Length limit for a command built from user arguments. SendAndReport refuses a text of this size
// or more, so the longest one sent has 32767 characters and still leaves room for an end byte.
constexpr uint32_t kCommandBuffer = 32768;
constexpr uint32_t kReplyBuffer = 65536;
constexpr uint32_t kUploadBuffer = 65536;
constexpr uint32_t kDownloadBuffer = 32768;
constexpr unsigned kFileCert = 0, kFileKey = 2, kFileCsr = 6;
constexpr char kMsgResetNotice[] =
    "Certificate successfully uploaded to the QEL. The QEL will now reset\nto enable the new certificate and may be "
    "offline temporarily.";

// The nothrow form returns null when memory runs out, which lets callers print the memory message
// and return 7. The trailing () fills the buffer with zeros.
std::unique_ptr<char[]> Zeroed(uint32_t n) { return std::unique_ptr<char[]>(new (std::nothrow) char[n]()); }

// Turns a pass-through result into user text. Result 0 says only that the exchange worked, so the
// reply is still searched for the controller's complaint about an unknown subcommand. For any
// other result the reply is ignored and a fixed text printed.
void ReportResult(uint32_t result, const char* reply) {
  if (result == 0) {
    if (std::strstr(reply, "Invalid subcommand specified") != nullptr) {
      KovadiPrintError(
          "The current firmware version does not support this sub command.\n For more information, see the KOVADI "
          "Command Line Reference Guide");
    } else {
      KovadiPrint("%s", reply);
    }
    return;
  }
  if (result == 11 || result == 192) {
    KovadiPrintError("Unable to perform requested operation");
  } else if (result == 193) {
    KovadiPrintError("The specified subcommand is not supported in the interface that is \ncurrently being used");
  } else if (result == 255) {
    KovadiPrintError("Failed to perform the requested operation");
  } else {
    KovadiPrintError("Unknown error occurred");
  }
}

// Sends one command line; the reply text in `reply` (kReplyBuffer bytes).
uint32_t Send(const std::string& command, char* reply) {
  // Callers may use one buffer for several commands, as KcsPtSslcsrgen does for -g followed by -f.
  // Clearing it keeps the earlier reply from being taken for the new one.
  std::memset(reply, 0, kReplyBuffer);
  return SyscoreKcsPtProcessCmd(command.c_str(), reply, kReplyBuffer);
}

// Returns 2 for an overlong command, 7 without memory, otherwise the pass-through result as it is.
// Since only that result counts, a reply about an unsupported subcommand prints an error but still
// returns 0.
int SendAndReport(const std::string& command) {
  if (command.size() >= kCommandBuffer) {
    KovadiPrintError("%s", kMsgSyntax);
    return 2;
  }
  auto reply = Zeroed(kReplyBuffer);
  if (!reply) {
    KovadiPrintError("%s", kMsgNoMemory);
    return 7;
  }
  const uint32_t result = Send(command, reply.get());
  ReportResult(result, reply.get());
  return int(result);
}

// A reply left empty (or a lone blank) prints nothing.
void PrintReply(const char* reply) {
  if (reply[0] != '\0' && std::strcmp(reply, " ") != 0) KovadiPrint("%s", reply);
}

// Looks for a refusal that arrives as text although the exchange itself gave 0. The marker may
// stand anywhere in the reply. The reply is printed here, so callers must not print it again.
bool Refused(const char* reply) {
  if (std::strstr(reply, "ERROR: ") == nullptr) return false;
  KovadiPrint("%s", reply);
  return true;
}

// Reads a whole file of at most kUploadBuffer bytes; false after the message.
bool ReadFile(const char* path, const char* tooBig, std::string* bytes) {
  struct stat st {};
  // This first look only serves to give a missing file its own message. The decisions on type and
  // size are made on the opened descriptor.
  if (stat(path, &st) != 0) {
    KovadiPrintError("Specified file %s does not exist.", path);
    return false;
  }
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG check then
  // rejects whatever is not a regular file.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Asking the descriptor rather than the path again means the checks hold for the file that is
  // really read, even if the path was replaced after stat.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    KovadiPrintError("Unable to open specified file for reading.");
    return false;
  }
  if (st.st_size > off_t(kUploadBuffer)) {
    close(fd);
    KovadiPrintError("%s", tooBig);
    return false;
  }
  // The one extra byte reveals a file that grew after the size check: 65536 bytes are accepted,
  // but if a 65537th arrives, `got` exceeds the limit and the file is refused.
  bytes->assign(size_t(kUploadBuffer) + 1, '\0');
  size_t got = 0;
  while (got <= kUploadBuffer) {
    const ssize_t n = read(fd, bytes->data() + got, kUploadBuffer + 1 - got);
    if (n <= 0) break;
    // A read may deliver less than was asked for, so the loop adds up the pieces until the end of
    // the file or the extra byte is reached.
    got += size_t(n);
  }
  close(fd);
  if (got > kUploadBuffer) {
    KovadiPrintError("%s", tooBig);
    return false;
  }
  // Cuts off the unused zeros, so the size passed to the transfer is the number of bytes read.
  bytes->resize(got);
  return true;
}

// Writes the received text; 0 or 2 after the message.
int WriteFile(const char* path, const char* text, const char* cannotOpen, const char* cannotWrite) {
  // The length comes from strlen, so the text must be terminated, and a zero byte inside it would
  // end the saved file at that point.
  return KovadiSaveWholeFile(path, text, std::strlen(text), cannotOpen, cannotWrite) == CfgSaveResult::kOk ? 0 : 2;
}

// Fetches one file from the controller by its type number and saves it under `path`. The local
// file is written only after a complete receive. Result 5 gets its own message; other failures are
// returned without text.
int Receive(unsigned type, const char* path, const char* cannotOpen, const char* cannotWrite) {
  auto file = Zeroed(kDownloadBuffer);
  if (!file) {
    KovadiPrintError("%s", kMsgNoMemory);
    return 7;
  }
  const uint32_t result = SyscoreKcsPtReceiveFile(reinterpret_cast<uint8_t*>(file.get()), type, kDownloadBuffer);
  if (result == 5) {
    // One byte less than the buffer, 32768 - 1 = 32767, is the largest size named to the user,
    // which leaves room for the end byte that WriteFile relies on.
    KovadiPrintError("The file on the QEL is larger than %u bytes.", kDownloadBuffer - 1);
    return 2;
  }
  if (result != 0) return int(result);
  return WriteFile(path, file.get(), cannotOpen, cannotWrite);
}

// The option table the certificate and key uploads share.
struct UploadOptions {
  arg_str* file = arg_str0("f", nullptr, "<filename>", "");
  arg_str* key = arg_str0("k", nullptr, "<filename>", "");
  arg_int* type = arg_int0("t", nullptr, "<type>", "");
  arg_int* encryption = arg_int0("e", nullptr, "<value>", "");
  arg_str* pin = arg_str0("p", nullptr, "<pin>", "");
  // Must stay the last member: members are initialised in the order they are declared, and the
  // table is built from the pointers above it.
  ArgTable table{file, key, type, encryption, pin, arg_end(kArgEndErrors)};
  // NullCheck comes first, so a table with a failed allocation is never parsed.
  bool Parse(int argc, char** argv) const { return table.NullCheck() == 0 && table.Parse(argc, argv) == 0; }
};

int Syntax(int rc = 2) {
  QEL_TRACE_ASSERT();
  KovadiPrintError("%s", kMsgSyntax);
  return rc;
}

}  // namespace

// Rebuilds the command line from the arguments with single blanks: \"getled\" and \"-x\" become
// \"kovadi getled -x\". The subcommand's name is expected in argv[0], as only the program name is
// put in front.
int KcsPtGenericHandler(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) return Syntax();
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) joined += ' ';
    joined += argv[i];
  }
  QEL_TRACE_DEBUG(" ********** KcsPtGenericHandler ************** \n");
  return SendAndReport("kovadi " + joined);
}

static int KcsPtGenericHelpHandler(const char* name) {
  QEL_TRACE_DEBUG(" ********** KcsPtGenericHelpHandler ************** \n");
  // The result is dropped on purpose of the return value below: help ends with 0 even if the
  // exchange failed, and SendAndReport has already printed the error.
  SendAndReport(std::string("kovadi help ") + name);
  return 0;
}

int KcsPtGetledHelp(KovadiContext*) { return KcsPtGenericHelpHandler("getled"); }
int KcsPtSetledHelp(KovadiContext*) { return KcsPtGenericHelpHandler("setled"); }
int KcsPtGetversionHelp(KovadiContext*) { return KcsPtGenericHelpHandler("getversion"); }
int KcsPtGetlqmversionHelp(KovadiContext*) { return KcsPtGenericHelpHandler("getlqmversion"); }
int KcsPtSslencryptionstrengthHelp(KovadiContext*) { return KcsPtGenericHelpHandler("sslencryptionstrength"); }
int KcsPtSslresetcfgHelp(KovadiContext*) { return KcsPtGenericHelpHandler("sslresetcfg"); }
int KcsPtSslkeyuploadHelp(KovadiContext*) { return KcsPtGenericHelpHandler("sslkeyupload"); }

// Three uses: -s asks for the status, -g generates, and -f saves the CSR to a local file. With -g
// and -f together the generation runs first and the download follows only if it succeeded.
int KcsPtSslcsrgen(KovadiContext* context, int argc, char** argv) {
  auto* generate = arg_lit0("g", nullptr, "");
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* status = arg_lit0("s", nullptr, "");
  auto* type = arg_int0("t", nullptr, "<type>", "");
  ArgTable table({generate, file, status, type, arg_end(kArgEndErrors)});
  if (context == nullptr || argv == nullptr || table.NullCheck() != 0 || table.Parse(argc, argv) != 0) return Syntax();
  // At least one of -g, -f and -s is needed, and -s excludes the other two. -t may accompany any
  // of them and is not enough alone.
  if ((!generate->count && !file->count && !status->count) || (status->count && (generate->count || file->count)))
    return Syntax();
  auto reply = Zeroed(kReplyBuffer);
  if (!reply) return KovadiPrintError("%s", kMsgNoMemory), 7;
  // Only the low byte of the type is sent, so 257 goes over as \" -t 1\". Without -t the text is
  // empty and the command names no type.
  const std::string t = type->count ? " -t " + std::to_string(unsigned(type->ival[0]) & 0xFF) : "";
  if (status->count) {
    const uint32_t result = Send("kovadi sslcsrgen -s" + t, reply.get());
    if (result == 0 && !Refused(reply.get())) PrintReply(reply.get());
    return int(result);
  }
  if (generate->count) {
    KovadiPrintPartial("Generating CSR. Please wait...");
    // The progress text has no line end and could stay in a buffer during the long call, so it is
    // flushed first.
    KovadiFlushOutput();
    const uint32_t result = Send("kovadi sslcsrgen -g" + t, reply.get());
    if (result != 0) return int(result);
    // Wipes the progress text before the reply or a refusal is printed, so that both start on a
    // clean line.
    KovadiPrintPartial("%s", kMsgEraser);
    if (Refused(reply.get())) return 2;
    if (!file->count) {
      PrintReply(reply.get());
      return 0;
    }
  }
  QEL_TRACE_DEBUG("Saving CSR to file: %s\n", file->sval[0]);
  // \"csrfile\" is a fixed name in the command; the user's path is used only locally by Receive.
  // The command must be accepted before the file is fetched.
  const uint32_t result = Send("kovadi sslcsrgen -f csrfile" + t, reply.get());
  if (result != 0) return int(result);
  if (Refused(reply.get())) return 2;
  if (const int rc = Receive(kFileCsr, file->sval[0], "Unable to open file for writing.", "Unable to open file for writing.");
      rc != 0)
    return rc;
  KovadiPrint(generate->count ? "CSR generated and downloaded from QEL successfully"
                              : "CSR file downloaded from QEL successfully");
  return 0;
}

int KcsPtSslcertdownload(KovadiContext* context, int argc, char** argv) {
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* type = arg_int0("t", nullptr, "<type>", "");
  ArgTable table({file, type, arg_end(kArgEndErrors)});
  if (context == nullptr || argv == nullptr || table.NullCheck() != 0 || table.Parse(argc, argv) != 0) return Syntax();
  if (!type->count) return KovadiPrintError("Subcommand requires certificate type to be specified (-t)"), 2;
  if (!file->count) return KovadiPrintError("Invalid syntax. Both -f and -t must be specified."), 2;
  auto reply = Zeroed(kReplyBuffer);
  if (!reply) return KovadiPrintError("%s", kMsgNoMemory), 7;
  // The type is passed on as typed with no range check here, so a bad number shows up as a refusal
  // in the reply.
  const uint32_t result = Send("kovadi sslcertdownload -f sslcertfile -t " + std::to_string(type->ival[0]), reply.get());
  if (result != 0) return int(result);
  if (Refused(reply.get())) return 2;
  if (const int rc = Receive(kFileCert, file->sval[0], "Unable to open specified certificate file for writing",
                             "Unable to write to specified file");
      rc != 0)
    return rc;
  PrintReply(reply.get());
  return 0;
}

// Works in two stages: the key's bytes are transferred under their file type, then a command tells
// the controller to use them. A failed transfer returns before the command is sent.
int KcsPtSslkeyupload(KovadiContext* context, int argc, char** argv) {
  UploadOptions u;
  if (context == nullptr || argv == nullptr || !u.Parse(argc, argv)) return Syntax();
  auto *file = u.file;
  auto *type = u.type;
  if (!file->count) {
    QEL_TRACE_ASSERT();
    return 19;
  }
  if (!type->count) {
    KovadiPrintError("Invalid syntax. SSL key type (-t) must be specified.");
    QEL_TRACE_ASSERT();
    return 2;
  }
  std::string bytes;
  if (!ReadFile(file->sval[0], "Certificate key file is too big.", &bytes)) return 2;
  QEL_TRACE_DEBUG("Sending the certificate key file \n\n");
  if (const uint32_t r = SyscoreKcsPtTransferFile(reinterpret_cast<const uint8_t*>(bytes.data()), kFileKey,
                                                  uint32_t(bytes.size()), nullptr);
      r != 0)
    return int(r);
  auto reply = Zeroed(kReplyBuffer);
  if (!reply) return KovadiPrintError("%s", kMsgNoMemory), 7;
  const uint32_t result = Send("kovadi sslkeyupload -f sslcertfile -t " + std::to_string(type->ival[0]), reply.get());
  if (result != 0) return int(result);
  if (Refused(reply.get())) return 2;
  // The success line is printed for type 1 only; other accepted types end with 0 and no text.
  if (type->ival[0] == 1) KovadiPrint("SSL key successfully uploaded to the QEL.");
  return 0;
}

int KcsPtSslcertupload(KovadiContext* context, int argc, char** argv) {
  QEL_TRACE_DEBUG("sslcertupload\n");
  UploadOptions u;
  if (context == nullptr || argv == nullptr || !u.Parse(argc, argv)) return Syntax();
  auto *file = u.file, *key = u.key, *pin = u.pin;
  auto *type = u.type, *encryption = u.encryption;
  if (!file->count) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (!type->count) return KovadiPrintError("Invalid syntax. Certificate type (-t) must be specified."), 2;
  const int t = type->ival[0];
  if (t < 1 || t > 4) return KovadiPrintError("Invalid certificate type specified with -t option."), 2;
  // Without -e the value is 1. Only the low byte counts, so -e 258 becomes 2 and then needs a PIN
  // for types 3 and 4.
  const unsigned e = encryption->count ? unsigned(encryption->ival[0]) & 0xFF : 1;
  // Every option is checked before anything is sent; a PIN must not carry
  // a blank or a quote into the command line.
  if ((t == 3 || t == 4) && e == 2 && !pin->count) return KovadiPrintError("Pin not specified for PKCS12 certificate"), 2;
  if (pin->count && std::strpbrk(pin->sval[0], " \t\"") != nullptr) return Syntax();
  std::string cert, privateKey;
  // Both files are read into memory before the first transfer, so an unreadable or oversized key
  // stops the command while nothing has been sent yet.
  if (!ReadFile(file->sval[0], "Certificate file is too big.", &cert)) return 2;
  if (key->count && !ReadFile(key->sval[0], "Certificate key file is too big.", &privateKey)) return 2;
  QEL_TRACE_DEBUG("Sending the certificate file %s %d\n\n", file->sval[0], t);
  if (const uint32_t r = SyscoreKcsPtTransferFile(reinterpret_cast<const uint8_t*>(cert.data()), kFileCert,
                                                  uint32_t(cert.size()), nullptr);
      r != 0)
    return int(r);
  if (key->count) {
    QEL_TRACE_DEBUG("Private Key filesize = %u bytes\n", unsigned(privateKey.size()));
    if (const uint32_t r = SyscoreKcsPtTransferFile(reinterpret_cast<const uint8_t*>(privateKey.data()), kFileKey,
                                                    uint32_t(privateKey.size()), nullptr);
        r != 0)
      return int(r);
  }
  std::string command = "kovadi sslcertupload -f sslcertfile";
  // Types 1 and 2 may name a key, for example \" -k pvtkeyfile -t 2\". Types 3 and 4 carry the
  // encryption value instead, for example \" -e 2 -t 3 -p \" and the PIN.
  if (t <= 2) {
    command += key->count ? " -k pvtkeyfile -t " + std::to_string(t) : " -t " + std::to_string(t);
  } else {
    command += " -e " + std::to_string(e) + " -t " + std::to_string(t);
    // The PIN is present here, because types 3 and 4 with value 2 were refused above without one.
    if (e == 2) command += std::string(" -p ") + pin->sval[0];
  }
  const bool modular = getQelType() == 1;
  auto reply = Zeroed(kReplyBuffer);
  if (!reply) return KovadiPrintError("%s", kMsgNoMemory), 7;
  const uint32_t result = Send(command, reply.get());
  if (result != 0) return int(result);
  if (Refused(reply.get())) return 2;
  // Picks the notice, not the reset itself: modular systems announce a reset for type 1, others
  // for 1, 3 and 4. Type 2 gets the plain line on both.
  const bool reset = modular ? t == 1 : (t == 1 || t == 3 || t == 4);
  KovadiPrint("%s", reset ? kMsgResetNotice : "Certificate successfully uploaded to the QEL.");
  return 0;
}
