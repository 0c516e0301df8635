// The older command engine: its state, output sink, services, option
// scanner, command table and dispatcher.
#pragma once

#include <cstdint>
#include <cstdio>

#include "legacy/transport/libqel_interface.h"

// Output classes of the sink.
constexpr uint32_t kSpadmOut = 1;
constexpr uint32_t kSpadmErr = 2;
constexpr uint32_t kSpadmNote = 4;

// Controller-kind bits of card_type and the table's masks.
constexpr uint32_t kCardWoxO = 1;
constexpr uint32_t kCardWox = 2;
constexpr uint32_t kCardWoxMc = 4;
constexpr uint32_t kCardPumo3 = 8;
constexpr uint32_t kCardPumo3Xt = 16;
constexpr uint32_t kCardPumo4 = 64;
constexpr uint32_t kCardAll = 0xFFFF;

constexpr int kSpadmRefused = 255;
constexpr uint32_t kSpadmAnswerSize = 4096;

extern uint32_t card_type;
extern uint32_t g_spadmTransportType;
extern const uint32_t g_zubType;
extern uint32_t g_bRemote;
extern uint32_t g_verbo;
extern uint32_t g_log;
extern char g_logfile[160];
extern char g_hdr_str[80];
extern char* g_hdr;
extern char msg[256];
extern uint32_t g_tp_tout;
extern FILE* g_fp;

// Option scanner state (apart from the C library's getopt).
namespace spadm {
extern int optind;
extern char* optarg;
}  // namespace spadm
int spadm_getopt(int argc, char** argv, const char* options);
void spadm_getopt_reset();

// The output sink and what is built on it.
int spadm_print(uint32_t cls, const char* text);
int spadm_printf(uint32_t cls, const char* format, ...) __attribute__((format(printf, 2, 3)));
int spadm_start_log();
void spadm_stop_log();
int spadm_print_error(uint32_t code);
int spadm_print_result(uint32_t status, const char* answer);

// The transport library record, fetched once.
const LibqelInterfaceRecord* spadm_lib();
int spadm_send_rec_cmd(const char* command, char* answer, uint32_t* status);
int spadm_getfile(const char* localPath, const char* remoteName);
int spadm_putfile(const char* localPath, const char* remoteName);
int spadm_join_args(int count, char** words, char* destination);
int spadm_delay(int seconds);

int spadm_open(LibqelSessionInfo* info);
int spadm_close();
int spadm_is_target_command(const char* word);
int spadm_main(int argc, char** argv);

// The command table.
constexpr int kSpadmSlots = 10;
constexpr int kSpadmRows = 128;
constexpr uint32_t kSpadmListed = 3;
constexpr uint32_t kSpadmHidden = 2;

struct SpadmOption {
  const char* option;
  const char* argument;
  const char* description;
  uint32_t mask;
  uint32_t help;
};

using SpadmHandler = int (*)(int argc, char** argv);

struct SpadmCommand {
  const char* name;
  SpadmHandler handler;
  const char* description;
  uint32_t mask;
  uint32_t help;
  SpadmOption options[kSpadmSlots];
};

extern const SpadmCommand spadm_cmdtable[kSpadmRows];

// Help and version.
int spadm_help(int argc, char** argv);
int spadm_version(int argc, char** argv);
int spadm_version_banner();
int spadm_usage(const char* word);
// The general help; the controller's own commands are added when asked.
int spadm_general_help(bool withController);

// Handlers.
int spadm_passthru(int argc, char** argv);
