// sslcsrgen: generate a certificate signing request on the controller, show
// its status and save it to a file, through OEM_VORN_CSR.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/cfgtempfile.h"
#include "base/sys.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/method_call.h"
#include "objmodel/map.h"

namespace {

// Drives certificate signing requests through three methods of one controller class: Generate,
// GetStatusMessage and Download. The command turns its options into a bit mask and refuses bad
// combinations before it calls the controller. It then either shows the status or runs generation
// and download, in that order. Generation needs a common name and is followed by polling of the
// status text. Status and download fill one work buffer that the command owns.
constexpr char kCsrClass[] = "OEM_VORN_CSR";
constexpr uint32_t kWorkBuffer = 65536;
constexpr uint32_t kPollBuffer = 512;
constexpr int kPolls = 60;
constexpr uint32_t kPollMs = 1000;
// Covers the mode bits 8, 16 and 32; -f is refused when one of them is set.
constexpr uint32_t kModesWithoutFiles = 0x38;
constexpr char kInterfaceTempFile[] = "/fwupd/sslcsrgen.tmp";

// One bit per option, so a combination is a single number: -g with -f gives 3.
constexpr unsigned kGenerate = 1, kFile = 2, kStatus = 4;

int Syntax() {
  KovadiPrintError("%s", kMsgSyntax);
  return 2;
}

void TraceStatus(const MethodResult& r) {
  QEL_TRACE_DEBUG("CIM_STATUS = %d, rc = %d\n", int(r.status), int(r.methodStatus));
}

// The call can go through while the method itself reports an error, so both codes must be zero.
bool Failed(const MethodResult& r) { return r.status != 0 || r.methodStatus != 0; }

// 0 when a common name is set, else the exit code after the message.
int CheckCommonName(KovadiContext* context) {
  char name[kPollBuffer] = {};
  // The read has no separate answer for missing rights: a nonzero status of whatever kind gives
  // the same message and 1.
  if (context->mapApiTable->ops.GetProperty(context->session, kCsrClass, "CommonName", sizeof name, name) != 0) {
    QEL_TRACE_ERROR("Unable to query Common Name field of CSR\n");
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    return 1;
  }
  if (name[0] == '\0') {
    KovadiPrintError("The Common Name (CN) field of the CSR Security group must\n"
                     "be configured before a CSR can be generated.");
    return 1;
  }
  return 0;
}

// Starts the generation and waits for it: 0, or the exit code (-1: the wait
// failed, which ends a run with -g alone).
int Generate(KovadiContext* context) {
  KovadiPrintPartial("Generating CSR. Please wait...");
  // The text has no line end, so it is flushed to be visible before the wait starts.
  KovadiFlushOutput();
  const MethodResult started = KovadiInvoke(context, kCsrClass, "Generate", nullptr);
  // Status 2 would also count as Failed, so it is tested first to give 9 instead of 1. The
  // progress text is erased before each error message.
  if (started.status == 2) {
    KovadiPrintPartial("%s", kMsgEraser);
    KovadiPrintError("%s", kMsgPrivilege);
    return 9;
  }
  if (Failed(started)) {
    KovadiPrintPartial("%s", kMsgEraser);
    KovadiPrintError("Unable to generate CSR.");
    TraceStatus(started);
    return 1;
  }
  // Sleeps before each query, so 60 rounds of 1000 ms bound the wait at about a minute plus the
  // time of the calls.
  for (int poll = 0; poll < kPolls; ++poll) {
    SysSleepMs(kPollMs);
    // Cleared in each round, so the search below cannot find text from the round before.
    char text[kPollBuffer] = {};
    const MethodResult r = KovadiInvoke(context, kCsrClass, "GetStatusMessage", nullptr, sizeof text, text);
    if (Failed(r)) {
      KovadiPrintPartial("%s", kMsgEraser);
      KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
      TraceStatus(r);
      return -1;
    }
    QEL_TRACE_DEBUG("CSRGEN status: %s\n", text);
    // Depends on the controller's exact wording, case included.
    if (std::strstr(text, "in progress") == nullptr) break;
  }
  return 0;
}

// An empty status prints nothing and still returns 0.
int ShowStatus(KovadiContext* context, char* work) {
  const MethodResult r = KovadiInvoke(context, kCsrClass, "GetStatusMessage", nullptr, kWorkBuffer, work);
  if (r.status == 2) {
    KovadiPrintError("%s", kMsgPrivilege);
    return 9;
  }
  if (Failed(r)) {
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    TraceStatus(r);
    return 1;
  }
  // A reply may fill the buffer to the end, so the last byte is forced to zero before the text is
  // used as a string.
  work[kWorkBuffer - 1] = '\0';
  if (work[0] != '\0') KovadiPrint("%s", work);
  return 0;
}

// The length comes from strlen, so the data is saved as text up to its first zero byte. Both
// failure cases share one message.
int Save(const char* path, const char* text) {
  QEL_TRACE_DEBUG("Saving CSR data to file: %s\n", path);
  constexpr char kCannotSave[] = "Unable to open file for writing.";
  if (KovadiSaveWholeFile(path, text, std::strlen(text), kCannotSave, kCannotSave) == CfgSaveResult::kOk) return 0;
  QEL_TRACE_DEBUG("Unable to save file\n");
  return 1;
}

// Fetches the request into work and saves it; generated only chooses the wording of the closing
// message. That message comes after the save, so a failed save returns its code without it.
int Download(KovadiContext* context, char* work, const char* path, bool generated) {
  const MethodResult r = KovadiInvoke(context, kCsrClass, "Download", nullptr, kWorkBuffer, work);
  if (r.status == 2) {
    KovadiPrintError("%s", kMsgPrivilege);
    return 9;
  }
  if (Failed(r)) {
    KovadiPrintError("Unable to download CSR file.");
    TraceStatus(r);
    return 1;
  }
  work[kWorkBuffer - 1] = '\0';
  QEL_TRACE_DEBUG("CSR Data:\n%s\n", work);
  if (const int rc = Save(path, work); rc != 0) return rc;
  KovadiPrint(generated ? "CSR generated and downloaded from QEL successfully"
                        : "CSR file downloaded from QEL successfully");
  return 0;
}

}  // namespace

int KovadiSslcsrgen(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc < 1) return Syntax();
  auto* generate = arg_lit0("g", nullptr, "");
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* status = arg_lit0("s", nullptr, "");
  ArgTable table({generate, file, status, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) return Syntax();
  unsigned mask = (generate->count ? kGenerate : 0) | (file->count ? kFile : 0) | (status->count ? kStatus : 0);
  if (mask == 0) {
    QEL_TRACE_DEBUG("No options specified, using -g by default\n");
    mask = kGenerate;
  }
  // -s has to stand alone: with -g the mask is 5, with -f it is 6, and both are refused.
  if ((mask & kStatus) != 0 && mask != kStatus) {
    KovadiPrintError("The -s option is not valid with any other options.");
    return 2;
  }
  if ((mask & kFile) != 0 && (context->interfaceMode & kModesWithoutFiles) != 0) {
    KovadiPrint("The specified option is not supported with the interface being used.");
    return 11;
  }
  // The nothrow form turns a failed allocation into exit code 7 instead of an exception, and the
  // trailing parentheses zero the buffer.
  std::unique_ptr<char[]> work(new (std::nothrow) char[kWorkBuffer]());
  if (!work) {
    QEL_TRACE_ASSERT();
    return 7;
  }
  if ((mask & kStatus) != 0) return ShowStatus(context, work.get());
  if ((mask & kGenerate) != 0) {
    if (const int rc = CheckCommonName(context); rc != 0) return rc;
    const int rc = Generate(context);
    // Only positive codes end the run here. With -f, a failed wait (-1) goes on to the download;
    // with -g alone it becomes 1 below.
    if (rc > 0) return rc;
    if (mask == kGenerate) {
      if (rc < 0) return 1;
      KovadiPrintPartial("%s", kMsgEraser);
      KovadiPrint("A CSR was generated successfully");
      return 0;
    }
    KovadiPrintPartial("%s", kMsgEraser);
  }
  // Only masks with -f get this far, so sval[0] is the name given by the user. In interface mode 2
  // that name is ignored and the fixed temporary file is written.
  const char* path = context->interfaceMode == 2 ? kInterfaceTempFile : file->sval[0];
  return Download(context, work.get(), path, (mask & kGenerate) != 0);
}

int KovadiSslcsrgenHelp(KovadiContext*) {
  return KovadiPrintHelpText("sslcsrgen", "generate a certificate CSR from the QEL",
                             {"kovadi sslcsrgen -g", "kovadi sslcsrgen -g -f <filename>", "kovadi sslcsrgen -s\n",
                              "-f : download generated CSR file to local filesystem",
                              "-g : generate new certificate signing request (CSR)",
                              "-s : display current status of CSR operation"});
}
