// Exported C interface of the SNMP configuration library libzqecfl.so.8.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Zero is success; 300 and 301 keep missing operating-system SNMP apart from a missing agent.
enum {
  ECFL_STATUS_SUCCESS = 0,
  ECFL_STATUS_OS_SNMP_NOT_INSTALLED = 300,
  ECFL_STATUS_AGENT_NOT_INSTALLED = 301,
};

int32_t ECFLEnableSNMP(int16_t* shown);
int32_t ECFLDisableSNMP(int16_t* shown);
int32_t ECFLGetSNMPStatus(int16_t* shown, int16_t* enabled);
// Takes `force` by value and has no out-parameter, so the return value is its only direct answer.
int32_t ECFLEnableSNMPSets(int32_t force);
int32_t ECFLDisableSNMPSets(int32_t force);
int32_t ECFLGetSNMPSetsStatus(int32_t force, int16_t* enabled);

#ifdef __cplusplus
}
#endif
