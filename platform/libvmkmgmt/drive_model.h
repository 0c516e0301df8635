// A simulated NVMe drive: answers admin commands from its adapter's settings
// in the state file, and keeps firmware images in files beside it.
#pragma once

#include <cstdint>

#include "sim_state.h"

namespace nvmesim {

struct AdminCommand {
  uint8_t opcode = 0;
  uint32_t nsid = 0;
  uint32_t cdw10 = 0;
  uint32_t cdw11 = 0;
};

// NVMe status as (status code type << 8) | status code; 0 is success.
using NvmeStatus = uint16_t;

constexpr NvmeStatus kInvalidOpcode = 0x001;
constexpr NvmeStatus kInvalidField = 0x002;
constexpr NvmeStatus kInvalidNamespace = 0x00B;
constexpr NvmeStatus kInvalidFirmwareSlot = 0x106;
constexpr NvmeStatus kInvalidFirmwareImage = 0x107;
constexpr NvmeStatus kInvalidLogPage = 0x109;
constexpr NvmeStatus kInvalidFormat = 0x10A;
constexpr NvmeStatus kOverlappingRange = 0x114;

constexpr uint32_t kRegisterDumpSize = 8192;

// Runs one admin command on the drive of `adapter`. `data` holds `length`
// bytes; commands that return data fill at most that many. `changed` is set
// when the adapter's settings were altered and the state must be saved.
NvmeStatus RunAdmin(Section& adapter, const AdminCommand& cmd, uint8_t* data, uint32_t length,
                    bool& changed);

// Fills the controller's register space (CAP, VS) into `data`.
void DumpRegisters(const Section& adapter, uint8_t* data, uint32_t length);

}  // namespace nvmesim
