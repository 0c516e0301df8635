// sslcertupload, sslcertdownload and sslcsrgen: certificates and signing
// requests moved with the transport's file transfer.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/nowait_file.h"
#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_groups.h"
#include "legacy/engine/spadm_ctl.h"
#include "legacy/engine/spadm_logs.h"
#include "legacy/os/oscommon_number.h"

namespace {

constexpr size_t kMaxFileName = 160;
constexpr int kPutAttempts = 6;
constexpr int kLoadAttempts = 6;
constexpr int kGetAttempts = 5;
constexpr int kRetryWait = 3;
// The status is asked up to 12 times with 20 seconds between, so Generate gives up after 11 waits,
// about 220 seconds.
constexpr int kCsrPolls = 12;
constexpr int kCsrPollWait = 20;
constexpr uint32_t kCsrInProgress = 0x40040006;
constexpr uint32_t kCsrUnknown = 0xFFFFFFFF;
constexpr char kCertName[] = "sslcert";
constexpr char kCsrName[] = "sslcsr";

// Each string returns to the line's start, blanks out a "please wait" text and returns again. The
// blanks must cover that text: 40 for the 30 characters of the generating message, 49 for the 40
// of the download message.
const std::string kClearGenerate = "\r" + std::string(40, ' ') + "\r";
const std::string kClearDownload = "\r" + std::string(49, ' ') + "\r";

// The checks every certificate command makes before anything else.
int Supported() {
  if (g_bRemote && !spadm_is_pumo4_form()) {
    spadm_print(kSpadmErr, "ERROR: Specified command is not supported remotely with target \nQEL configuration\n");
    return kSpadmRefused;
  }
  if (!(card_type & kCardPumo4) && firmwareAtLeast("2.0") != 0) return kSpadmRefused;
  return 0;
}

int NameTooLong() {
  spadm_printf(kSpadmErr, "%s ERROR: filename too long\n", g_hdr);
  return kSpadmRefused;
}

// -t and -f of the upload and the download.
int TypeAndFile(int argc, char** argv, std::string* typePart, std::string* file) {
  // The scanner keeps its position in shared state, so it is rewound first. An option that is not
  // given leaves the caller's default in typePart or file.
  spadm_getopt_reset();
  int c;
  while ((c = spadm_getopt(argc, argv, "t:f:")) != -1) {
    switch (c) {
      case 't': {
        uint32_t type = 0;
        if (!spadm_parse_number(spadm::optarg, &type) || (type != 1 && type != 2)) {
          spadm_printf(kSpadmErr, "%s ERROR: invalid certificate type\n", g_hdr);
          return kSpadmRefused;
        }
        *typePart = std::string(" -t ") + spadm::optarg;
        break;
      }
      case 'f':
        if (std::strlen(spadm::optarg) >= kMaxFileName) return NameTooLong();
        *file = spadm::optarg;
        break;
      default:
        return kSpadmRefused;
    }
  }
  return 0;
}

// Sends one command. The return value is the transport's result, *status the controller's own;
// *status is preset to 0, so callers must look at the return value first. answer must have
// kSpadmAnswerSize + 1 bytes, because the terminator goes to index 4096.
int Send(const std::string& command, char* answer, uint32_t* status) {
  answer[0] = '\0';
  *status = 0;
  const int rc = spadm_send_rec_cmd(command.c_str(), answer, status);
  answer[kSpadmAnswerSize] = '\0';
  return rc;
}

// "sslcsrgen -s": the transport result, the status word and the
// generation status (kCsrUnknown when the answer holds no number).
int CsrStatus(char* answer, uint32_t* status, uint32_t* generation) {
  const int rc = Send("sslcsrgen -s", answer, status);
  *generation = kCsrUnknown;
  if (rc != 0 || *status != 0) return rc;
  std::string text(answer);
  // The last two characters are cut before parsing, and an answer shorter than that becomes empty:
  // of 12 characters the first 10 are parsed. Text that is no number leaves kCsrUnknown, which is
  // nonzero and so does not count as finished.
  text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  uint32_t value = 0;
  if (OSCommonParseUnsigned(text.c_str(), 0, &value)) *generation = value;
  return 0;
}

int Generate(char* answer) {
  spadm_print(kSpadmOut, "Generating CSR, please wait...");
  uint32_t status = 0;
  int rc = Send("sslcsrgen -g", answer, &status);
  if (rc != 0 || status != 0) {
    spadm_print(kSpadmErr, kClearGenerate.c_str());
    spadm_put_transport_text(rc != 0 ? rc : int(status));
    return kSpadmRefused;
  }
  uint32_t generation = kCsrUnknown;
  for (int poll = 1; poll <= kCsrPolls; ++poll) {
    uint32_t now = kCsrUnknown;
    rc = CsrStatus(answer, &status, &now);
    // Keeps the last status a good poll gave. A failed poll does not end the loop, so a passing
    // transport error costs one of the 12 polls.
    if (rc == 0 && status == 0) generation = now;
    if (rc == 0 && status == 0 && generation == 0) {
      spadm_print(kSpadmOut, kClearGenerate.c_str());
      return 0;
    }
    if (poll < kCsrPolls) spadm_delay(kCsrPollWait);
  }
  // The polls are used up: never a success.
  spadm_print(kSpadmOut, kClearGenerate.c_str());
  // rc and status are those of the last poll: a transport error is reported first, then a nonzero
  // status, else the generation status, such as 40040006 when it was still in progress.
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  spadm_printf(kSpadmErr, "%s ERROR: SSL CSR generation failed, status = %08x\n", g_hdr,
               status != 0 ? status : generation);
  return kSpadmRefused;
}

// Generate returns 0 just when the generation status was 0, so the state is asked here only if
// this run did not generate. A status of kCsrUnknown is also refused, and nothing is fetched.
int Download(const std::string& file, bool generated, char* answer) {
  if (!generated) {
    uint32_t status = 0;
    uint32_t generation = 0;
    const int rc = CsrStatus(answer, &status, &generation);
    if (rc != 0) return spadm_print_error(uint32_t(rc));
    if (status != 0) return spadm_print_result(status, answer[0] ? answer : "ERROR");
    if (generation == kCsrInProgress) {
      spadm_printf(kSpadmErr, "%s ERROR: ssl CSR generation in progress, rc = %08x\n", g_hdr, generation);
      return kSpadmRefused;
    }
    if (generation != 0) {
      spadm_printf(kSpadmErr, "%s ERROR: ssl CSR download failed, rc = %08x\n", g_hdr, generation);
      return kSpadmRefused;
    }
  }
  spadm_print(kSpadmOut, "Downloading CSR from QEL, please wait...");
  const int rc = spadm_getfile(file.c_str(), kCsrName);
  spadm_print(kSpadmOut, kClearDownload.c_str());
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  return 0;
}

}  // namespace

int spadm_sslcertupload(int argc, char** argv) {
  if (int rc = Supported()) return rc;
  std::string type;
  std::string file = kCertName;
  if (int rc = TypeAndFile(argc, argv, &type, &file)) return rc;
  // Only a regular file is sent; the check never waits on a FIFO or device.
  if (const int fd = qel::OpenNoWait(file.c_str(), O_RDONLY, qel::kFileRegular); fd >= 0) {
    close(fd);
  } else {
    spadm_printf(kSpadmErr, "%s ERROR: cannot open ssl certificate file \"%s\"\n", g_hdr, file.c_str());
    return kSpadmRefused;
  }
  int rc = 0;
  // Up to six tries with 3 seconds between, five waits at most; the last failure's code is the one
  // reported. The file is sent under kCertName whatever its local name.
  for (int attempt = 1; attempt <= kPutAttempts; ++attempt) {
    if ((rc = spadm_putfile(file.c_str(), kCertName)) == 0) break;
    if (attempt == kPutAttempts) return spadm_print_error(uint32_t(rc));
    spadm_delay(kRetryWait);
  }
  char answer[kSpadmAnswerSize + 1];
  uint32_t status = 0;
  for (int attempt = 1; attempt <= kLoadAttempts; ++attempt) {
    // The controller's commands are named from its own side: an upload here is its
    // sslcertdownload, and the download below uses sslcertget. A transport error ends the loop at
    // once; just a nonzero status is tried again.
    if ((rc = Send("sslcertdownload " + type, answer, &status)) != 0) return spadm_print_error(uint32_t(rc));
    if (status == 0) {
      spadm_print(kSpadmOut, "SSL certificate successfully uploaded to QEL\n");
      return 0;
    }
    if (attempt < kLoadAttempts) spadm_delay(kRetryWait);
  }
  if (answer[0] == '\0')
    std::snprintf(answer, sizeof answer, "ERROR sending upload request to firmware, rc = %08x\n", status);
  return spadm_print_result(status, answer);
}

int spadm_sslcertdownload(int argc, char** argv) {
  if (int rc = Supported()) return rc;
  std::string type;
  std::string file = kCertName;
  if (int rc = TypeAndFile(argc, argv, &type, &file)) return rc;
  char answer[kSpadmAnswerSize + 1];
  uint32_t status = 0;
  int rc = Send("sslcertget " + type, answer, &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  if (status == 1) {
    spadm_print(kSpadmOut, "ERROR: SSL certificate download is not supported on the target QEL\n");
    return 1;
  }
  if (status != 0) return spadm_print_error(status);
  for (int attempt = 1; attempt <= kGetAttempts; ++attempt) {
    // The wait comes before every fetch, the first included, so five failures take at least 15
    // seconds.
    spadm_delay(kRetryWait);
    if ((rc = spadm_getfile(file.c_str(), kCertName)) == 0) {
      spadm_print(kSpadmOut, "SSL certificate successfully downloaded from the QEL\n");
      return 0;
    }
  }
  return spadm_print_error(uint32_t(rc));
}

int spadm_sslcsrgen(int argc, char** argv) {
  if (int rc = Supported()) return rc;
  bool generate = false;
  bool download = false;
  bool fileGiven = false;
  std::string file = kCsrName;
  char answer[kSpadmAnswerSize + 1];
  spadm_getopt_reset();
  int c;
  while ((c = spadm_getopt(argc, argv, "gsuf:")) != -1) {
    switch (c) {
      case 'g': generate = true; break;
      case 'u': download = true; break;
      case 'f':
        if (std::strlen(spadm::optarg) >= kMaxFileName) return NameTooLong();
        file = spadm::optarg;
        fileGiven = true;
        break;
      // Answers at once: options after -s are not scanned, and a -g or -u before it has no effect,
      // since the work starts after the loop.
      case 's': {
        uint32_t status = 0;
        const int rc = Send("sslcsrgen -s", answer, &status);
        if (rc != 0) return spadm_print_error(uint32_t(rc));
        return spadm_print_result(status, status != 0 && answer[0] == '\0' ? "ERROR" : answer);
      }
      default:
        return kSpadmRefused;
    }
  }
  // Must come before the -f test: -f alone turns on both steps and is accepted, while -g with -f
  // is refused because nothing would be downloaded.
  if (!generate && !download) generate = download = true;
  if (fileGiven && !download) {
    spadm_printf(kSpadmErr, "%s ERROR: -f opts without -u opts\n", argv[0]);
    return kSpadmRefused;
  }
  // Generation comes first and its failure ends the run, so an old request is not fetched in place
  // of the new one.
  if (generate)
    if (int rc = Generate(answer)) return rc;
  if (download)
    if (int rc = Download(file, generate, answer)) return rc;
  spadm_print(kSpadmOut, generate && download ? "SSL CSR successfully generated and downloaded from QEL\n"
                         : generate           ? "SSL CSR successfully generated\n"
                                              : "SSL CSR successfully downloaded from QEL\n");
  return 0;
}
