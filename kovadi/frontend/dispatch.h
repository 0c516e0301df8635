// Local dispatcher: single instance, subcommand context, command tables.
#pragma once

#include <cstdint>

#include "objmodel/map.h"

// The subcommand context every local handler receives first.
struct KovadiContext {
  MapApi* mapApiTable;
  MapSession* session;
  uintptr_t fileInUse;  // 0; the open output file (getconfig -f); 1 (config -f)
  uint32_t privileges;
  uint32_t sessionId;
  uint32_t interfaceWord;
  uint32_t interfaceMode;
  uint32_t sessionId2;
};

using KovadiHandler = int (*)(KovadiContext* context, int argc, char** argv);
using KovadiHelpPrinter = int (*)(KovadiContext* context);

struct KovadiCommandEntry {
  const char* name;
  KovadiHandler handler;
  const char* description;
  KovadiHelpPrinter helpPrinter;
  uint32_t interfaceMask;
};

constexpr uint32_t kInterfaceLocal = 0x1;
constexpr uint32_t kInterfaceModular = 0x10000000;

constexpr char kKovadiPidFile[] = "/var/run/local_kovadi.pid";
constexpr char kKovadiStandaloneMarker[] = "/var/tmp/qel_standalone";

extern const KovadiCommandEntry kovadiCommandTable[64];
// 51 slots, 50 rows and the empty end row.
extern const KovadiCommandEntry* const Kcs_Pt_CommandTable;
extern const KovadiCommandEntry kovadiCommandTableInternal[64];
extern const KovadiCommandEntry* pCommandTableTemp;

int KovadiDispatch(int argc, char** argv, AuthContext* auth, uint32_t interfaceMode);
int KovadiCreateContext(KovadiContext** out, int argc, char** argv, uint32_t interfaceMode);
int KovadiFreeContext(KovadiContext* context);
void KovadiSetInterfaceMode(uint32_t mode);
int KovadiListSubcommands(KovadiContext* context);
int KovadiHelp(KovadiContext* context, int argc, char** argv);
int KovadiHelpHelp(KovadiContext* context);
int KovadiCheckBmc(KovadiContext* context);

// Whether a row may run (or be listed) in the context's interface mode on
// this controller kind.
bool KovadiRowAllowed(const KovadiCommandEntry& row, uint32_t interfaceMode);
bool KovadiRowKindAllowed(const KovadiCommandEntry& row);

// The pid file names a live kovadi other than this process.
bool KovadiOtherInstanceRunning(const char* pidFile);

// Paths the dispatcher uses; tests point them into a private directory.
void KovadiSetFilePaths(const char* pidFile, const char* standaloneMarker);
