// The shared property validator of the service classes.
#include <cerrno>
#include <cstring>

#include "objmodel/providers/provider_base.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "property/consred.h"
#include "property/service_ports.h"

// Checks new values for service ports and idle timeouts before they are stored, and accepts other
// properties as they are. A port is compared with the current port of each other service in a
// table whose getters are called at check time, so the answer reflects the settings at that
// moment. The table is reached through a file-wide pointer that can be exchanged, and its walk
// ends at the row with a null class name. Timeout limits depend on the class.
const ServicePortEntry servicePortTable[9] = {
    {"OEM_VORN_Webserver", "HttpPortNumber", WebServerGetHttpPortNumber},
    {"OEM_VORN_Webserver", "HttpsPortNumber", WebServerGetHttpsPortNumber},
    {"OEM_VORN_Telnet", "PortNumber", TelnetGetPortNumber},
    {"OEM_VORN_ConsoleRedirection", "KMPortNumber", ConsredGetKMPortNumber},
    {"OEM_VORN_ConsoleRedirection", "VideoPortNumber", ConsredGetVideoPortNumber},
    {"OEM_VORN_SSH", "PortNumber", SshGetPortNumber},
    {"OEM_VORN_VirtualMedia", "PortNumber", VirtMedGetPortNumber},
    {"OEM_VORN_VirtualMedia", "SslPortNumber", VirtMedGetSslPortNumber},
    {nullptr, nullptr, nullptr},
};

namespace {

// Never null, since the one function that changes it falls back to the real table. The change
// affects later validations of all classes.
const ServicePortEntry* g_portTable = servicePortTable;

// Decides by the property name alone; the class matters later, when a service's own row is
// skipped.
bool IsPortProperty(const char* property) {
  return std::strcmp(property, "HttpPortNumber") == 0 || std::strcmp(property, "HttpsPortNumber") == 0 ||
         std::strcmp(property, "PortNumber") == 0;
}

// The port a text names, as the object model would store it (decimal, 0x
// hexadecimal or octal); false for text that is no 16-bit number.
bool PortValue(const char* text, uint32_t* port) {
  if (!StrIsUint16(text)) return false;
  // Cleared first because errno keeps old errors, and a leftover one would make a good number look
  // unreadable.
  errno = 0;
  *port = StrToUint32(text);
  return errno == 0 && *port <= 0xFFFF;
}

ObjMgrStatus ValidatePort(const char* className, const char* property, const char* value) {
  // The caller has let just three names through, so anything but PortNumber is one of the two web
  // ports. For those the text must be a 16-bit number other than 0.
  bool http = std::strcmp(property, "PortNumber") != 0;
  if (http) {
    if (!StrIsUint16(value)) {
      QEL_TRACE_DEBUG("Value not UINT16\n");
      return OBJMGR_BAD_PARAMETER;
    }
    if (StrToUint16(value) == 0) {
      QEL_TRACE_DEBUG("HTTP/HTTPS Port number should be in the 1-65535 range\n");
      return OBJMGR_BAD_PARAMETER;
    }
  }
  // Ports are compared as numbers ("0x16" and "022" are both 22); a port
  // that cannot be read does not skip the checks of the others.
  uint32_t wanted = 0;
  bool numeric = PortValue(value, &wanted);
  // Walks the services and returns at the first match. A table in use must therefore end with a
  // null className.
  for (const ServicePortEntry* row = g_portTable; row->className; ++row) {
    // The row being changed is left out, so that writing a port's present value again is not taken
    // for a conflict with itself.
    if (std::strcmp(row->className, className) == 0 && std::strcmp(row->property, property) == 0) continue;
    char current[32] = {};
    // A service whose port cannot be read is passed over, so one failing getter does not block
    // changes to the others.
    if (row->getter(current, sizeof current) != 0) {
      QEL_TRACE_ERROR("Unable to get port info!\n");
      continue;
    }
    uint32_t port = 0;
    // Numbers are compared when both sides can be read, otherwise the texts. With a new value of
    // "0x50", wanted is 80 and a current "80" is a duplicate, although the texts differ.
    bool same = numeric && PortValue(current, &port) ? port == wanted : std::strcmp(current, value) == 0;
    if (same) {
      QEL_TRACE_DEBUG("Duplicate port exists!\n");
      return OBJMGR_EXISTS;
    }
  }
  QEL_TRACE_DEBUG("Duplicate port does not exist, validation OK.\n");
  return OBJMGR_OK;
}

// Two classes refuse 0 and take any other 32-bit value. For the rest 0 is allowed, but 1 to 59 are
// not. A value of 30 thus passes for OEM_VORN_Webserver and fails for OEM_VORN_SSH, where 60 is
// the lowest nonzero value.
ObjMgrStatus ValidateIdleTimeout(const char* className, const char* value) {
  if (!StrIsUint32(value)) {
    QEL_TRACE_DEBUG("Value not UINT32\n");
    return OBJMGR_BAD_PARAMETER;
  }
  uint32_t seconds = StrToUint32(value);
  bool zeroRefused = std::strcmp(className, "OEM_VORN_Kovadi") == 0 || std::strcmp(className, "OEM_VORN_Webserver") == 0;
  if (zeroRefused && seconds == 0) {
    QEL_TRACE_DEBUG("0 is not allowed for timeout of specified property\n");
    return OBJMGR_BAD_PARAMETER;
  }
  if (!zeroRefused && seconds >= 1 && seconds <= 59) {
    QEL_TRACE_DEBUG("Value out of required range\n");
    return OBJMGR_BAD_PARAMETER;
  }
  return OBJMGR_OK;
}

}  // namespace

// Keeps the pointer and copies nothing, so the given table must live until another is set.
void MeSetServicePortTable(const ServicePortEntry* table) { g_portTable = table ? table : servicePortTable; }

// Dispatches on the property name; the provider and table arguments are unused. OBJMGR_OK
// therefore also means that no rule exists for the property.
ObjMgrStatus MeCommonPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                      const void*) {
  if (!className || !property || !value) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (IsPortProperty(property)) return ValidatePort(className, property, value);
  if (std::strcmp(property, "IdleTimeout") == 0) return ValidateIdleTimeout(className, value);
  return OBJMGR_OK;
}
