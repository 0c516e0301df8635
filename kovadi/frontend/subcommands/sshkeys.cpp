// sshpkauth: view, upload and delete a user's SSH login keys through
// OEM_VORN_PKSSH.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/strutil.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/method_call.h"

namespace {

// Size of the reply buffer for -v, used both for the allocation and as the length passed to the
// method. Uploads and deletions allocate no buffer.
constexpr uint32_t kViewBuffer = 5125;
// Longest key text accepted with -t, without the terminator: 1025 characters pass and 1026 are
// refused before anything is sent.
constexpr size_t kKeyTextMax = 1025;

// Pairs a status returned by the key methods with the message for the user.
struct PkSshError {
  uint32_t status;
  const char* text;
};
// Searched from the top by status, so the order of the rows has no effect but a status must appear
// only once. The command returns 2 whichever row matches.
constexpr PkSshError arrstPkSshAuthError[] = {
    {129, "The key upload failed"},
    {130, "Invalid syntax. Missing key text or key file option."},
    {131, "Key is too long."},
    {132, "Key text appears to be corrupt."},
    {133, "Failed to save key file."},
};
// Fixes the number of rows, so adding or removing one fails to compile until this count is changed
// too.
static_assert(std::size(arrstPkSshAuthError) == 5);

int Syntax() {
  KovadiPrintError("%s", kMsgSyntax);
  return 2;
}

}  // namespace

// Works in stages: check which options go together, check the values, build the request for one of
// four methods, then translate the outcome into a message. Nothing is sent until the checks have
// passed. Returns 0 on success, 2 for bad input or a failed operation, 7 without memory, 9 when
// access is denied and 11 when the interface does not support the file option.
int KovadiSshpkauth(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  // The shortest complete command has six words, as in "sshpkauth -v -i 2 -k 1", counting the
  // command name.
  if (argc <= 5) return Syntax();
  auto* view = arg_lit0("v", nullptr, "");
  auto* del = arg_lit0("d", nullptr, "");
  auto* user = arg_int0("i", nullptr, "<user index>", "");
  auto* key = arg_str0("k", nullptr, "<key index>", "");
  auto* text = arg_str0("t", nullptr, "<PK key text>", "");
  auto* file = arg_str0("f", nullptr, "<PK key file>", "");
  ArgTable table({view, del, user, key, text, file, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) return Syntax();
  // User and key index are needed in every mode. View and delete exclude each other, and so do the
  // two sources of key text.
  if (user->count == 0 || key->count == 0 || (view->count && del->count) || (text->count && file->count))
    return Syntax();
  // There is no option for uploading: it is what remains when neither -v nor -d is given. The next
  // two checks then demand a key source for an upload and forbid one otherwise.
  const bool upload = view->count == 0 && del->count == 0;
  if (!upload && (text->count || file->count)) return Syntax();
  if (upload && text->count == 0 && file->count == 0) return Syntax();
  if (upload && text->count) {
    if (std::strlen(text->sval[0]) > kKeyTextMax) {
      QEL_TRACE_ASSERT();
      KovadiPrintError("Key is too long");
      return 2;
    }
    QEL_TRACE_DEBUG("Key Text Value = %s\n", text->sval[0]);
  }
  // Only the file form depends on the interface; if one of these mode bits is set, -f is refused
  // while -t still goes on.
  if (upload && file->count && (context->interfaceMode & 0x38) != 0) {
    KovadiPrint("The specified option is not supported with the interface being used.");
    return 11;
  }
  if (user->ival[0] < 2 || user->ival[0] > 16) {
    KovadiPrintError("Invalid user index value. Only index values 2 - 16 are permitted.");
    return 2;
  }
  unsigned keyIndex = 0, all = 0;
  // "all" is meant for viewing and deleting, as an upload has to name one slot. "-d -i 3 -k all"
  // leads to the request "UserIndex=3,KeyIndex=4,OptionAll=1".
  if (std::strcmp(key->sval[0], "all") == 0) {
    if (upload) return Syntax();
    keyIndex = 4;
    all = 1;
  } else if (StrIsUint8(key->sval[0]) && StrToUint8(key->sval[0]) >= 1 && StrToUint8(key->sval[0]) <= 4) {
    keyIndex = StrToUint8(key->sval[0]);
  } else {
    KovadiPrintError("Invalid user key index value. Only index values 1 - 4 or \"all \" are permitted.");
    return 2;
  }
  // The key file name goes into a "key=value,..." text; the key text is
  // given last and taken whole by the method.
  if (file->count && KovadiRefuseListText(file->sval[0])) return 2;
  // The range check above has already limited the index to 2 to 16, so the cast and the mask leave
  // its value unchanged.
  const unsigned userIndex = unsigned(user->ival[0]) & 0xFF;
  std::string input;
  const char* method = nullptr;
  // Holds only the fixed keys and small numbers, at most 35 characters. The file name and key text
  // can be much longer and are joined as std::string instead.
  char head[96];
  if (upload && file->count) {
    method = "PKSSHKeyFileUpload";
    input = std::string("FileName=") + file->sval[0];
    std::snprintf(head, sizeof head, ",UserIndex=%u,KeyIndex=%u", userIndex, keyIndex);
    input += head;
  } else if (upload) {
    method = "PKSSHKeyTextUpload";
    std::snprintf(head, sizeof head, "UserIndex=%u,KeyIndex=%u,KeyText=", userIndex, keyIndex);
    input = std::string(head) + text->sval[0];
  } else {
    method = view->count ? "PKSSHKeyView" : "PKSSHKeyDelete";
    std::snprintf(head, sizeof head, "UserIndex=%u,KeyIndex=%u,OptionAll=%u", userIndex, keyIndex, all);
    input = head;
  }
  std::unique_ptr<char[]> out;
  // Only viewing returns text. For the other modes the pointer stays null, and the call below then
  // passes a length of 0 with it.
  if (view->count) {
    out.reset(new (std::nothrow) char[kViewBuffer]());
    if (!out) {
      KovadiPrintError("%s", kMsgNoMemory);
      return 7;
    }
  }
  QEL_TRACE_DEBUG("szParameters = %s\n", input.c_str());
  const MethodResult r =
      KovadiInvoke(context, "OEM_VORN_PKSSH", method, input.data(), out ? kViewBuffer : 0, out.get());
  // The outcome is tested in layers: access denied, then a failed call, then a failure reported by
  // the method. The method status is looked up in the table only once the call itself has
  // succeeded.
  if (r.status == 2) {
    KovadiPrintError("%s", kMsgPrivilege);
    return 9;
  }
  if (r.status != 0) {
    QEL_TRACE_DEBUG("CIM_STATUS = %d, rc = %d\n", int(r.status), int(r.methodStatus));
    QEL_TRACE_ASSERT();
    // Status 9 of the call gets the same message as the local length check, so the user reads one
    // text wherever the limit was hit.
    if (r.status == 9) {
      KovadiPrintError("Key is too long");
    } else {
      KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    }
    return 2;
  }
  if (r.methodStatus != 0) {
    for (const PkSshError& row : arrstPkSshAuthError) {
      if (row.status == r.methodStatus) {
        KovadiPrintError("%s", row.text);
        break;
      }
    }
    return 2;
  }
  if (view->count) {
    KovadiPrint("%s", out.get());
  } else if (del->count) {
    KovadiPrint(all ? "All keys successfully deleted" : "Key successfully deleted");
  } else {
    KovadiPrint(file->count ? "Key file successfully uploaded" : "Key text successfully uploaded");
  }
  return 0;
}

int KovadiSshpkauthHelp(KovadiContext*) {
  // The first two forms carry neither -v nor -d, which is how KovadiSshpkauth recognises an
  // upload.
  return KovadiPrintHelpText("sshpkauth", "manage SSH PK authentication keys on the QEL",
                             {"kovadi sshpkauth -i <user index> -k <key index> -t <PK key text>\n",
                              "kovadi sshpkauth -i <user index> -k <key index> -f <PK key file>\n",
                              "kovadi sshpkauth -v -i <user index> -k <key index>\n",
                              "kovadi sshpkauth -d -i <user index> -k <key index>\n", "-i : index for the user",
                              "-k : index to assign the PK key being uploaded", "-t : key text for PKA key",
                              "-f : file containing key text to upload", "-v : view key text for index provided",
                              "-d : delete key for index provided"});
}
