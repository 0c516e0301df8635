// Entry record of the older command engine (legacy/engine/), fetched by the remote entry.
#pragma once

#include <cstdint>

struct kovadixtInterfaceRecord {
  uint32_t version;
  uint32_t reserved;
  uint32_t size;
  int (*probe)(int argc, char** argv, uint32_t* result);
  int (*run)(int argc, char** argv);
};

// The engine's global options, as its scanner reads them.
constexpr char kKovadixtOptions[] = "v:Sl:L:t:iu:p:r:db";

// The caller-signature constant the remote entry and the getter share.
constexpr uint32_t kKovadixtSignature = 0x4B565854;

const kovadixtInterfaceRecord* getKovadixtInterface(uint32_t signature);
int spadm_probe(int argc, char** argv, uint32_t* result);
int spadm_run(int argc, char** argv);
