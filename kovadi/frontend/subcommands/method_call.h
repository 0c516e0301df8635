// Shared steps of the subcommands that call object-model methods: the
// call itself, the standard result and the check of user text that goes
// into a "key=value,..." method text.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "frontend/dispatch.h"

inline constexpr char kMsgSyntax[] = "The syntax of the command specified is not correct.";
inline constexpr char kMsgPrivilege[] = "Insufficient user privileges to perform operation.";
inline constexpr char kMsgNoMemory[] = "Unable to allocate memory needed to perform operation.";
// Erases a progress line written without a line end.
inline constexpr char kMsgEraser[] = "\r                                                                             \r";

struct MethodResult {
  uint32_t status = 0;        // the object model's status of the dispatch
  uint32_t methodStatus = 0;  // the status of the work
};

MethodResult KovadiInvoke(KovadiContext* context, const char* className, const char* method, char* input,
                          uint32_t outLength = 0, char* output = nullptr);
// 9 for status 2, 2 with the failure text and traces for any failure, else 0.
int KovadiStandardResult(const MethodResult& result);
// A value with ',' would add keys to the method text: refused with the
// syntax message (returns true when refused).
bool KovadiRefuseListText(const char* value);

// "<name> -- <description>", "\nUsage:\n", then the lines; returns 0.
int KovadiPrintHelpText(const char* name, const char* description, std::initializer_list<const char*> lines);
