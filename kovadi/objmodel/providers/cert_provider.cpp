// OEM_VORN_Certificate: upload, download and view of the controller's
// certificates, key and keytab by file name; OEM_VORN_PKSSH: users' SSH keys.
#include "objmodel/providers/cert_provider.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/strutil.h"
#include "base/trace.h"
#include "property/certfiles.h"
#include "property/property_table.h"
#include "property/sshkeys.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"

namespace {

// Runs the methods of two method-only classes, one for certificate files and one for users' SSH
// keys, by reading text parameters from the input string and passing them to the property
// functions. Both entry points check the pointers first, then the write right, then clear the
// method status, and read parameters after that. The certificate side returns OBJMGR_OK once the
// property call was made and leaves its outcome in the method status, while the SSH side returns
// the call's own result. Views are read into a zeroed heap buffer and appended to the caller's
// output, which must hold terminated text on entry.
constexpr uint16_t kParamSize = 1025;
constexpr uint32_t kViewWork = 65536;
constexpr uint16_t kFieldSize = 64;

// The text starts zeroed, so it reads as an empty string when the lookup wrote nothing. Test found
// before using it.
struct Param {
  char text[kParamSize] = {};
  bool found = false;
};

// Any result other than kStrOk leaves found false, so callers cannot tell an absent key from
// another failed lookup.
Param Get(const char* input, const char* key) {
  Param p;
  p.found = StrGetKeyValue(input, key, kParamSize, p.text) == kStrOk;
  return p;
}

// An object without an authContext passes; with one, bit 0x2 of its privileges must be set. Both
// entry points ask this before they look at the method name, so views and downloads need the bit
// as well.
bool MayWrite(const ProviderObject* provider) {
  return provider->authContext == nullptr || (provider->authContext->privileges & 0x2) != 0;
}

// Writes behind the text already in output, so successive calls build up one string. The format
// must take exactly one string argument. Text that does not fit is cut and still terminated: with
// length 10 and "abcdef" present, used is 6 and three more characters fit.
void Append(char* output, uint32_t length, const char* format, const char* value) {
  const size_t used = strnlen(output, length);
  if (used + 1 >= length) return;
  std::snprintf(output + used, length - used, format, value);
}

// The key is looked up in a token, and the label serves as the printf format for its value, so a
// label must keep exactly one %s and its line end.
struct FieldRow {
  const char* key;
  const char* label;
};
// Rows are tried from the top and the first key found wins. The newline that opens the notBefore
// label puts a blank line before the validity dates.
constexpr FieldRow kFields[] = {
    {"C", "Country Code (CC)        : %s\n"},  {"ST", "State (S)                : %s\n"},
    {"L", "Locality (L)             : %s\n"},  {"O", "Organization (O)         : %s\n"},
    {"OU", "Organizational Unit (OU) : %s\n"}, {"CN", "Common Name (CN)         : %s\n"},
    {"notBefore", "\nValid From               : %s\n"}, {"notAfter", "Valid To                 : %s\n"},
};

// Turns one token into at most one entry of the output, trying the serial number, then the two
// section words, then the field table. A token that matches none of them is dropped.
void FormatToken(const std::string& token, bool headers, char* output, uint32_t length) {
  char value[kFieldSize] = {};
  if (StrGetKeyValue(token.c_str(), "serial", kFieldSize, value) == kStrOk) {
    Append(output, length, headers ? "Serial Number            : %s\n" : "%s\n", value);
    return;
  }
  // Section words carry no value of their own, so without headers they print nothing.
  if (token.find("subject=") != std::string::npos) {
    if (headers) Append(output, length, "%s", "\nSubject Information:\n");
    return;
  }
  if (token.find("issuer=") != std::string::npos) {
    if (headers) Append(output, length, "%s", "\nIssuer Information:\n");
    return;
  }
  for (const FieldRow& row : kFields) {
    if (StrGetKeyValue(token.c_str(), row.key, kFieldSize, value) != kStrOk) continue;
    // For a CN value of "host" this writes the full label line with headers, and just "host" on
    // its own line without them.
    Append(output, length, headers ? row.label : "%s\n", value);
    return;
  }
}

// Serves both View and UserView: the user flag makes Index a required parameter and picks the
// property call. The property call's result goes to methodStatus, so OBJMGR_OK here does not mean
// that a certificate was read.
ObjMgrStatus View(const char* input, bool user, uint8_t type, uint32_t outLength, char* output,
                  uint32_t* methodStatus) {
  if (output == nullptr || outLength == 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  uint8_t index = 0;
  if (user) {
    const Param p = Get(input, "Index");
    if (!p.found) {
      QEL_TRACE_ERROR("'Index' parameter not specified, but required\n");
      return OBJMGR_BAD_PARAMETER;
    }
    index = StrToUint8(p.text);
  }
  // The raw view goes to a zeroed scratch buffer because the formatter needs terminated text. A
  // failed allocation is reported as OBJMGR_BAD_PARAMETER.
  std::unique_ptr<char[]> work(new (std::nothrow) char[kViewWork]());
  if (!work) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  const int status = user ? CertUserView(work.get(), kViewWork, type, index) : CertView(work.get(), kViewWork, type);
  *methodStatus = uint32_t(status);
  // Output is written only after a successful read; on any other status the caller's buffer stays
  // as it was.
  if (status == 0) {
    const Param headers = Get(input, "ShowHeaders");
    // Headers are on by default. Only the exact text "FALSE" turns them off, so "false" or "0"
    // keeps them.
    MeCertFormatView(work.get(), !(headers.found && std::strcmp(headers.text, "FALSE") == 0), output, outLength);
  }
  return OBJMGR_OK;
}

}  // namespace

// Cuts the view at each slash and line end and hands the pieces to FormatToken in order. For
// example "subject=/C=US/CN=host" gives "subject=", "C=US" and "CN=host", that is a heading
// followed by two fields.
void MeCertFormatView(const char* view, bool headers, char* output, uint32_t length) {
  std::string token;
  for (const char* p = view;; ++p) {
    if (*p == '/' || *p == '\n' || *p == '\0') {
      // Empty pieces, as between a line end and a following slash, are skipped. The terminator
      // also ends a piece, so a last line without a newline is still formatted.
      if (!token.empty()) FormatToken(token, headers, output, length);
      token.clear();
      if (*p == '\0') break;
    } else {
      token.push_back(*p);
    }
  }
}

// Picks the method by exact name. The return value tells whether the request was acceptable, and
// methodStatus carries what the property call answered.
ObjMgrStatus MeCertInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input,
                                uint32_t outLength, char* output, uint32_t* methodStatus) {
  if (provider == nullptr || method == nullptr || methodStatus == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!MayWrite(provider)) return OBJMGR_ACCESS_DENIED;
  *methodStatus = 0;
  if (input == nullptr) {
    QEL_TRACE_ERROR("Input parameters required for certificate methods!\n");
    return OBJMGR_BAD_PARAMETER;
  }
  const bool keytab = std::strcmp(method, "KrbKeytabUpload") == 0;
  const Param type = Get(input, "Type");
  // Only KrbKeytabUpload may leave Type out. The test comes before the method name is fully
  // checked, so an unknown method without Type gives OBJMGR_BAD_PARAMETER and not
  // OBJMGR_NOT_SUPPORTED.
  if (!keytab && !type.found) {
    QEL_TRACE_ERROR("Certificate 'Type' parameter not specified, but required\n");
    return OBJMGR_BAD_PARAMETER;
  }
  const uint8_t kind = type.found ? StrToUint8(type.text) : 0;
  // The two views branch off here because they take no FileName, which the methods below require.
  if (std::strcmp(method, "View") == 0) return View(input, false, kind, outLength, output, methodStatus);
  if (std::strcmp(method, "UserView") == 0) return View(input, true, kind, outLength, output, methodStatus);
  const bool upload = std::strcmp(method, "Upload") == 0;
  const bool keyUpload = std::strcmp(method, "KeyUpload") == 0;
  const bool userUpload = std::strcmp(method, "UserUpload") == 0;
  const bool download = std::strcmp(method, "Download") == 0;
  // Unknown names are refused before FileName is read, and this lets the final else branch below
  // stand for the keytab upload alone.
  if (!upload && !keyUpload && !userUpload && !download && !keytab) return OBJMGR_NOT_SUPPORTED;
  const Param file = Get(input, "FileName");
  if (!file.found) {
    if (keyUpload) {
      QEL_TRACE_ERROR("'FileName' parameter not specified\n");
    } else {
      QEL_TRACE_ERROR("Certificate 'FileName' parameter not specified\n");
    }
    return OBJMGR_BAD_PARAMETER;
  }
  int status = 0;
  if (upload) {
    const Param reset = Get(input, "Reset");
    if (reset.found && !StrIsBoolean(reset.text)) {
      QEL_TRACE_DEBUG("Invalid parameter for Reset: %s\n", reset.text);
      return OBJMGR_BAD_PARAMETER;
    }
    if (reset.found) QEL_TRACE_DEBUG("Reset=%s\n", reset.text);
    status = CertUpload(kind, file.text);
  } else if (keyUpload) {
    status = CertKeyUpload(file.text);
  } else if (userUpload) {
    const Param index = Get(input, "Index");
    if (!index.found) {
      QEL_TRACE_ERROR("'Index' parameter not specified, but required\n");
      return OBJMGR_BAD_PARAMETER;
    }
    status = CertUserUpload(kind, file.text, StrToUint8(index.text));
  } else if (download) {
    status = CertDownload(kind, file.text);
  } else {
    status = CertKrbKeytabUpload(file.text);
  }
  *methodStatus = uint32_t(status);
  return OBJMGR_OK;
}

// Walks the key=value pairs from the left until the key matches, then takes the whole rest of the
// text as its value. In "UserIndex=2,KeyIndex=1,KeyText=ssh-rsa AA== a,b" two pairs are stepped
// over and the result is "ssh-rsa AA== a,b". The wanted key must therefore be the last parameter,
// or those after it become part of its value.
int MePKSSHGetParameter(const char* text, const char* key, uint32_t length, char* buffer) {
  if (buffer == nullptr || length == 0) return 4;
  // Cleared before the text is looked at, so the buffer holds an empty string on each failure that
  // follows.
  std::memset(buffer, 0, length);
  if (text == nullptr || *text == '\0') return 4;
  const char* pair = text;
  while (*pair != '\0') {
    const char* equals = std::strchr(pair, '=');
    const char* comma = std::strchr(pair, ',');
    // A pair needs its equals sign before the next comma; "abc,KeyText=x" is malformed.
    if (equals == nullptr || (comma != nullptr && comma < equals)) return 1;
    const size_t keyLength = size_t(equals - pair);
    if (keyLength == std::strlen(key) && std::strncmp(pair, key, keyLength) == 0) {
      const size_t n = std::strlen(equals + 1);
      // One byte is kept for the terminator: a length of 1026 takes 1025 characters, and one more
      // gives 3.
      if (n > length - 1) return 3;
      std::memcpy(buffer, equals + 1, n);
      return 0;
    }
    if (comma == nullptr) return 4;
    // A pair that is stepped over may hold only one equals sign, so "A=1=2,KeyText=x" is
    // malformed. The matched value is not held to this, since key text can end in equals signs.
    const char* second = std::strchr(equals + 1, '=');
    if (second != nullptr && second < comma) return 1;
    pair = comma + 1;
  }
  return 4;
}

namespace {

constexpr uint32_t kKeyWork = 1025;

// Appends a user heading and then one block per key. Without the all flag, key is the index of the
// one key to show; with it, key is the last index of a run that starts at 1.
ObjMgrStatus SshView(uint8_t user, uint8_t key, bool all, uint32_t outLength, char* output, uint32_t* keyStatus) {
  if (output == nullptr || outLength == 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  std::unique_ptr<char[]> work(new (std::nothrow) char[kKeyWork]());
  if (!work) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  char line[64];
  std::snprintf(line, sizeof line, "\n******* User ID %d *******\n", int(user));
  // Reads the scratch buffer at the time of the call, so PKSSHKeyView must have filled it first.
  auto block = [&](uint8_t k) {
    char id[32];
    std::snprintf(id, sizeof id, "Key ID %d:\n", int(k));
    Append(output, outLength, "%s", id);
    Append(output, outLength, "%s\n", work.get());
  };
  if (!all) {
    // The heading and block are written even if the read fails, and the status is returned after
    // them.
    const int status = PKSSHKeyView(work.get(), uint16_t(kKeyWork), user, key, keyStatus);
    Append(output, outLength, "%s", line);
    block(key);
    return ObjMgrStatus(status);
  }
  Append(output, outLength, "%s", line);
  // A run up to key 0 would show nothing, so it is refused; the user heading is already in the
  // output by then.
  if (key == 0) return OBJMGR_BAD_PARAMETER;
  int status = 0;
  for (uint8_t k = 1; k <= key; ++k) {
    // Cleared before each key: a failed read shows no other key's text.
    std::memset(work.get(), 0, kKeyWork);
    status = PKSSHKeyView(work.get(), uint16_t(kKeyWork), user, k, keyStatus);
    block(k);
  }
  return ObjMgrStatus(status);
}

// Indexes of the key methods: decimal numbers of 0 to 255 only, so that a
// text such as 258 does not wrap to another user.
bool Index(const char* input, const char* key, const char* missing, uint8_t* value) {
  // The value is written only on success. A missing parameter is traced with the caller's text,
  // while one that is not a valid number fails without a trace.
  const Param p = Get(input, key);
  if (!p.found) {
    QEL_TRACE_ERROR("%s\n", missing);
    return false;
  }
  if (!StrIsUint8(p.text)) return false;
  *value = StrToUint8(p.text);
  return true;
}

}  // namespace

// Both indexes are read before the method name is compared, so each method needs them, and an
// unknown name with a bad index gives OBJMGR_BAD_PARAMETER. The property calls get methodStatus to
// fill in, and their return value becomes the result.
ObjMgrStatus MePKSSHInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input,
                                 uint32_t outLength, char* output, uint32_t* methodStatus) {
  QEL_TRACE_DEBUG("In MePKSSHInvokeMethod %s\n", method ? method : "(null)");
  if (provider == nullptr || method == nullptr || methodStatus == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!MayWrite(provider)) return OBJMGR_ACCESS_DENIED;
  *methodStatus = 0;
  if (input == nullptr) {
    QEL_TRACE_ERROR("Input parameters required for PK SSH methods!\n");
    return OBJMGR_BAD_PARAMETER;
  }
  uint8_t user = 0, key = 0;
  if (!Index(input, "UserIndex", "'Use Index' parameter not specified, but required", &user)) return OBJMGR_BAD_PARAMETER;
  if (!Index(input, "KeyIndex", "'KeyIndex' for user parameter not specified, but required", &key))
    return OBJMGR_BAD_PARAMETER;
  if (std::strcmp(method, "PKSSHKeyFileUpload") == 0) {
    const Param file = Get(input, "FileName");
    if (!file.found) {
      QEL_TRACE_ERROR("'FileName' parameter not specified\n");
      return OBJMGR_BAD_PARAMETER;
    }
    return ObjMgrStatus(PKSSHKeyFileUpload(user, key, file.text, methodStatus));
  }
  if (std::strcmp(method, "PKSSHKeyTextUpload") == 0) {
    // Has room for 1025 characters of key text and a terminator. A failed allocation, a malformed
    // pair and an over-long text all end in the same trace and OBJMGR_BAD_PARAMETER.
    std::unique_ptr<char[]> text(new (std::nothrow) char[kParamSize + 1]());
    if (!text || MePKSSHGetParameter(input, "KeyText", kParamSize + 1, text.get()) != 0) {
      QEL_TRACE_ERROR("'KeyText' parameter not specified\n");
      return OBJMGR_BAD_PARAMETER;
    }
    return ObjMgrStatus(PKSSHKeyTextUpload(user, key, text.get(), methodStatus));
  }
  const bool view = std::strcmp(method, "PKSSHKeyView") == 0;
  if (!view && std::strcmp(method, "PKSSHKeyDelete") != 0) return OBJMGR_NOT_SUPPORTED;
  const Param all = Get(input, "OptionAll");
  if (!all.found) {
    QEL_TRACE_ERROR("'OptionAll' parameter not specified\n");
    return OBJMGR_BAD_PARAMETER;
  }
  // OptionAll must be present for view and delete, but only the exact text "1" selects the run of
  // keys; any other text means the single key.
  const bool every = std::strcmp(all.text, "1") == 0;
  if (view) return SshView(user, key, every, outLength, output, methodStatus);
  if (!every) return ObjMgrStatus(PKSSHKeyDelete(user, key, methodStatus));
  // For a run, KeyIndex is its upper end: 3 stands for keys 1, 2 and 3, and 0 would leave nothing
  // to delete.
  if (key == 0) return OBJMGR_BAD_PARAMETER;
  int status = 0;
  for (uint8_t k = 1; k <= key; ++k) status = PKSSHKeyDelete(user, k, methodStatus);
  return ObjMgrStatus(status);
}

namespace {
// The one row holds null pointers and names no property, as these classes are used through their
// methods alone.
constexpr PropertyTableEntry oemCertPropertyTable[] = {{nullptr, nullptr, nullptr}};
constexpr PropertyTableEntry oemPKSSHPropertyTable[] = {{nullptr, nullptr, nullptr}};
// Sets the method entry only; the other operations keep their value-initialized defaults.
constexpr ProviderOps MethodsOnly(decltype(ProviderOps::InvokeMethod) invoke) {
  ProviderOps ops{};
  ops.InvokeMethod = invoke;
  return ops;
}
}  // namespace

// The class name here must match the one given to the unregister call below, as the name is all
// that call passes.
ObjMgrStatus OemCertificateProviderRegister() {
  return ProviderFileRegister("OEM_VORN_Certificate", oemCertPropertyTable, MethodsOnly(MeCertInvokeMethod));
}
ObjMgrStatus OemCertificateProviderUnregister() { return ProviderFileUnregister("OEM_VORN_Certificate"); }
ObjMgrStatus OemPKSSHProviderRegister() {
  return ProviderFileRegister("OEM_VORN_PKSSH", oemPKSSHPropertyTable, MethodsOnly(MePKSSHInvokeMethod));
}
ObjMgrStatus OemPKSSHProviderUnregister() { return ProviderFileUnregister("OEM_VORN_PKSSH"); }
