/*
 * Sends method calls to the object model and turns their outcome into printed text and an exit
 * code. KovadiStandardResult takes what KovadiInvoke returned, so a caller can read the result
 * first. The text check has to run before the method text is built.
 */
#include "frontend/subcommands/method_call.h"

#include "base/trace.h"
#include "frontend/output.h"
#include "objmodel/map.h"

MethodResult KovadiInvoke(KovadiContext* context, const char* className, const char* method, char* input,
                          uint32_t outLength, char* output) {
  MethodResult r;
  r.status = context->mapApiTable->ops.InvokeMethod(context->session, className, method, input, outLength, output,
                                                &r.methodStatus);
  return r;
}

int KovadiStandardResult(const MethodResult& r) {
  if (r.status == 2) {
    KovadiPrintError("%s", kMsgPrivilege);
    return 9;
  }
  // methodStatus counts only when the dispatch gave 0; a dispatch of 0 with methodStatus 5 still
  // ends in code 2.
  if (r.status != 0 || r.methodStatus != 0) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    QEL_TRACE_DEBUG("CIM_STATUS = %d, rc = %d\n", int(r.status), int(r.methodStatus));
    return 2;
  }
  return 0;
}

bool KovadiRefuseListText(const char* value) {
  if (value == nullptr || std::strchr(value, ',') == nullptr) return false;
  KovadiPrintError("%s", kMsgSyntax);
  return true;
}

int KovadiPrintHelpText(const char* name, const char* description, std::initializer_list<const char*> lines) {
  KovadiPrint("%s -- %s", name, description);
  KovadiPrint("\nUsage:\n");
  for (const char* line : lines) KovadiPrint("%s", line);
  return 0;
}
