// Certificate, key and keytab subcommands over OEM_VORN_Certificate: the
// methods read and write the named files.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/method_call.h"

namespace {

// Handles the certificate, key and keytab subcommands by turning command-line options into a
// "Name=value,Name=value" string and passing it to one method of the certificate class. A handler
// builds its option table, runs it through Begin, checks the options, formats the input with Text
// and calls KovadiInvoke, directly or through ViewCommon when the method returns text. Bad options
// end with code 2 before the method is called. Afterwards KovadiStandardResult supplies the exit
// code, except for the key upload, which maps the result itself.
constexpr char kCertClass[] = "OEM_VORN_Certificate";
// Used both to allocate the output buffer and as the length told to the method in ViewCommon; the
// two must stay equal.
constexpr uint32_t kViewBuffer = 65536;
constexpr char kMsgBadType[] = "Invalid certificate type specified with -t option.";
constexpr char kMsgNeedType[] = "Invalid syntax. Certificate type (-t) must be specified.";
constexpr char kMsgNeedBoth[] = "Invalid syntax. Both -f and -t must be specified.";
constexpr char kMsgBadIndex[] = "Invalid index value. Only index values 1 - 16 are permitted.";
constexpr char kMsgResetNotice[] =
    "Certificate successfully uploaded to the QEL. The QEL will now reset\nto enable the new certificate and may be "
    "offline temporarily.";
constexpr char kMsgUploaded[] = "Certificate successfully uploaded to the QEL.";

// Context, argument vector and count, then the table's null check and parse.
int Begin(KovadiContext* context, int argc, char** argv, int minArgc, const ArgTable& table) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  // minArgc counts the word ahead of the options as well: 3 for krbkeytabupload is that word, -f
  // and a name; 7 for usercertupload is that word and three options with separate values.
  if (argc < minArgc) {
    KovadiPrintError("%s", kMsgSyntax);
    return 2;
  }
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) {
    KovadiPrintError("%s", kMsgSyntax);
    return 2;
  }
  return 0;
}

// Formats through a fixed buffer: snprintf keeps the text and its terminator within 4200 bytes, so
// a longer result is cut at 4199 characters. The arguments go through as C varargs, so pass char
// pointers rather than std::string and match each conversion.
template <typename... Args>
std::string Text(const char* format, Args... args) {
  char text[4200];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Reduces a number to 0-255 for the %u fields: 2 stays 2, 300 becomes 44 and -1 becomes 255. Range
// checks have to look at the full int before this, or 257 would pass as 1.
unsigned Low8(int value) { return unsigned(value) & 0xFFu; }

// input is taken by value, so the suffix goes on a private copy whose writable data() is handed to
// KovadiInvoke. With -A, "Type=1" becomes "Type=1,ShowHeaders=FALSE".
int ViewCommon(KovadiContext* context, const char* method, std::string input, bool plain) {
  if (plain) input += ",ShowHeaders=FALSE";
  // The trailing () zeroes the buffer, so a method that writes nothing leaves an empty string to
  // print. nothrow turns a failed allocation into null, reported here as code 7.
  std::unique_ptr<char[]> out(new (std::nothrow) char[kViewBuffer]());
  if (!out) {
    KovadiPrintError("%s", kMsgNoMemory);
    return 7;
  }
  const MethodResult r = KovadiInvoke(context, kCertClass, method, input.data(), kViewBuffer, out.get());
  // Method status 27 under a successful call has its own message and code 2, so it is picked out
  // before KovadiStandardResult judges the rest.
  if (r.status == 0 && r.methodStatus == 27) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("No valid directory service certificate exists");
    QEL_TRACE_DEBUG("CIM_STATUS = %d, rc = %d\n", int(r.status), int(r.methodStatus));
    return 2;
  }
  if (const int rc = KovadiStandardResult(r); rc != 0) return rc;
  // The text goes through "%s" because percent signs in it must not be read as conversions.
  KovadiPrint("%s", out.get());
  return 0;
}

}  // namespace

int KovadiSslcertview(KovadiContext* context, int argc, char** argv) {
  auto* type = arg_int0("t", nullptr, "<type>", "");
  auto* plain = arg_lit0("A", nullptr, "");
  ArgTable table({type, plain, arg_end(kArgEndErrors)});
  if (int rc = Begin(context, argc, argv, 2, table); rc != 0) return rc;
  // KovadiPrintError returns 1; the comma operator drops that and the handler returns 2. The count
  // test comes first because ival[0] holds a user's number only when the option was given.
  if (type->count == 0) return KovadiPrintError("%s", kMsgNeedType), 2;
  if (type->ival[0] != 1 && type->ival[0] != 2) return KovadiPrintError("%s", kMsgBadType), 2;
  return ViewCommon(context, "View", Text("Type=%u", Low8(type->ival[0])),
                    plain->count > 0);
}

// The order of the checks decides the message: "-t 5" alone is told about the bad type, not the
// missing index, and "-i 3" alone passes the index checks and is then told that -t is missing.
int KovadiUsercertview(KovadiContext* context, int argc, char** argv) {
  auto* type = arg_int0("t", nullptr, "<type>", "");
  auto* index = arg_int0("i", nullptr, "<index>", "");
  auto* plain = arg_lit0("A", nullptr, "");
  ArgTable table({type, index, plain, arg_end(kArgEndErrors)});
  if (int rc = Begin(context, argc, argv, 2, table); rc != 0) return rc;
  if (type->count > 0 && type->ival[0] != 1 && type->ival[0] != 2) return KovadiPrintError("%s", kMsgBadType), 2;
  if (index->count == 0) return KovadiPrintError("Invalid syntax. User index (-i) must be specified."), 2;
  if (index->ival[0] < 1 || index->ival[0] > 16) return KovadiPrintError("%s", kMsgBadIndex), 2;
  if (type->count == 0) return KovadiPrintError("%s", kMsgNeedType), 2;
  return ViewCommon(context, "UserView",
                    Text("Type=%u,Index=%u", Low8(type->ival[0]), Low8(index->ival[0])),
                    plain->count > 0);
}

int KovadiSslcertdownload(KovadiContext* context, int argc, char** argv) {
  auto* file = arg_str0("f", nullptr, "<filename>", "file to download certificate to");
  auto* type = arg_int0("t", nullptr, "<type>", "certificate type [1=Server, 2=CA/Active Directory]");
  ArgTable table({file, type, arg_end(kArgEndErrors)});
  if (int rc = Begin(context, argc, argv, 2, table); rc != 0) return rc;
  if (file->count == 0 || type->count == 0) return KovadiPrintError("%s", kMsgNeedBoth), 2;
  // The name becomes part of a comma-separated list, so a name this refuses must never reach Text.
  // The handler adds no message of its own.
  if (KovadiRefuseListText(file->sval[0])) return 2;
  std::string input = Text("FileName=%s,Type=%u", file->sval[0], Low8(type->ival[0]));
  if (const int rc = KovadiStandardResult(KovadiInvoke(context, kCertClass, "Download", input.data())); rc != 0)
    return rc;
  KovadiPrint("Certificate successfully downloaded from the QEL");
  return 0;
}

int KovadiSslcertupload(KovadiContext* context, int argc, char** argv) {
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* type = arg_int0("t", nullptr, "<type>", "");
  ArgTable table({file, type, arg_end(kArgEndErrors)});
  if (int rc = Begin(context, argc, argv, 2, table); rc != 0) return rc;
  if (file->count == 0 || type->count == 0) return KovadiPrintError("%s", kMsgNeedBoth), 2;
  if (KovadiRefuseListText(file->sval[0])) return 2;
  // In interface mode 2 the method is given this fixed path instead of the user's name; the checks
  // above still apply to the name typed.
  const char* name = context->interfaceMode == 2 ? "/fwupd/sslcertupload.tmp" : file->sval[0];
  std::string input = Text("FileName=%s,Type=%u", name, Low8(type->ival[0]));
  if (const int rc = KovadiStandardResult(KovadiInvoke(context, kCertClass, "Upload", input.data())); rc != 0)
    return rc;
  // Only type 1 is followed by a reset, and only after the upload succeeded. The result of Reset
  // is not consulted, so the notice and code 0 follow either way.
  if (type->ival[0] == 1) {
    KovadiInvoke(context, "OEM_VORN_QEL", "Reset", nullptr);
    KovadiPrint("%s", kMsgResetNotice);
  } else {
    KovadiPrint("%s", kMsgUploaded);
  }
  return 0;
}

int KovadiSslkeyupload(KovadiContext* context, int argc, char** argv) {
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* type = arg_int0("t", nullptr, "<type>", "");
  ArgTable table({file, type, arg_end(kArgEndErrors)});
  if (int rc = Begin(context, argc, argv, 2, table); rc != 0) return rc;
  if (file->count == 0 || type->count == 0) return KovadiPrintError("Invalid syntax. -f must be specified."), 2;
  if (KovadiRefuseListText(file->sval[0])) return 2;
  std::string input = Text("FileName=%s,Type=%u", file->sval[0], Low8(type->ival[0]));
  const MethodResult r = KovadiInvoke(context, kCertClass, "KeyUpload", input.data());
  // The result is mapped here instead of by KovadiStandardResult: call status 2 gives code 9, and
  // any other call or method failure gives the general text and code 2.
  if (r.status == 2) return KovadiPrintError("%s", kMsgPrivilege), 9;
  if (r.status != 0 || r.methodStatus != 0) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    return 2;
  }
  if (type->ival[0] != 0) KovadiPrint("SSL key successfully uploaded to the QEL.");
  return 0;
}

int KovadiUsercertupload(KovadiContext* context, int argc, char** argv) {
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* type = arg_int0("t", nullptr, "<type>", "");
  auto* index = arg_int0("i", nullptr, "<index>", "");
  ArgTable table({file, type, index, arg_end(kArgEndErrors)});
  if (int rc = Begin(context, argc, argv, 7, table); rc != 0) return rc;
  if (type->count > 0 && type->ival[0] != 1 && type->ival[0] != 2) return KovadiPrintError("%s", kMsgBadType), 2;
  if (index->count > 0 && (index->ival[0] < 1 || index->ival[0] > 16)) return KovadiPrintError("%s", kMsgBadIndex), 2;
  if (file->count == 0 || type->count == 0) return KovadiPrintError("%s", kMsgNeedBoth), 2;
  if (KovadiRefuseListText(file->sval[0])) return 2;
  const char* name = context->interfaceMode == 2 ? "/fwupd/sslcertupload.tmp" : file->sval[0];
  // Outside interface mode 2, "-f a.pem -t 1 -i 3" gives "FileName=a.pem,Type=1,Index=3"; with no
  // -i the index is sent as 0.
  std::string input =
      Text("FileName=%s,Type=%u,Index=%u", name, Low8(type->ival[0]), Low8(index->count ? index->ival[0] : 0));
  if (const int rc = KovadiStandardResult(KovadiInvoke(context, kCertClass, "UserUpload", input.data())); rc != 0)
    return rc;
  // The chosen text is itself the format string, so neither may contain a percent sign unless
  // doubled.
  KovadiPrint(type->ival[0] == 1 ? "User certificate successfully uploaded to the QEL."
                                 : "User CA certificate successfully uploaded to the QEL.");
  return 0;
}

int KovadiKrbkeytabupload(KovadiContext* context, int argc, char** argv) {
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  ArgTable table({file, arg_end(kArgEndErrors)});
  if (int rc = Begin(context, argc, argv, 3, table); rc != 0) return rc;
  if (file->count == 0) return KovadiPrintError("%s", kMsgSyntax), 2;
  if (KovadiRefuseListText(file->sval[0])) return 2;
  const char* name = context->interfaceMode == 2 ? "/fwupd/krbkeytabupload.tmp" : file->sval[0];
  std::string input = Text("FileName=%s", name);
  if (const int rc = KovadiStandardResult(KovadiInvoke(context, kCertClass, "KrbKeytabUpload", input.data()));
      rc != 0)
    return rc;
  KovadiPrint("Kerberos Keytab successfully uploaded to the QEL.");
  return 0;
}

int KovadiSslcertviewHelp(KovadiContext*) {
  return KovadiPrintHelpText("sslcertview", "view SSL certificate information",
                             {"kovadi sslcertview -t <type> [-A]\n",
                              "-t : type of certificate to view [1=server,2=CA certificate for Directory Service]",
                              "-A : do not display headers/labels\n"});
}
int KovadiUsercertviewHelp(KovadiContext*) {
  return KovadiPrintHelpText("usercertview", "view user certificate information",
                             {"kovadi usercertview -t <type> -i  <index> [-A]\n",
                              "-t : type of certificate to view [1=user,2=CA]", "-i : index number of user [1-16]",
                              "-A : do not display headers/labels\n"});
}
int KovadiSslcertuploadHelp(KovadiContext*) {
  return KovadiPrintHelpText("sslcertupload", "upload an SSL certificate to the QEL",
                             {"kovadi sslcertupload -f <filename> -t <type>\n",
                              "-f : source filename on local filesystem to upload from",
                              "-t : type of certificate [1=server,2=CA certificate for Directory Service]\n"});
}
int KovadiSslcertdownloadHelp(KovadiContext*) {
  return KovadiPrintHelpText("sslcertdownload", "download an SSL certificate from the QEL",
                             {"kovadi sslcertdownload -f <filename> -t <type>\n",
                              "-f : target filename on local filesystem to download to",
                              "-t : type of certificate [1=server,2=CA certificate for Directory Service]\n"});
}
int KovadiSslkeyuploadHelp(KovadiContext*) {
  return KovadiPrintHelpText("sslkeyupload", "upload an SSL key to the QEL",
                             {"kovadi sslkeyupload -f <filename> -t <type>\n",
                              "-f : source filename on local filesystem to upload from", "-t : type of key should be 1\n"});
}
// The 1-16 range is written out separately here, in kMsgBadIndex and in the handler's check; keep
// the three in step.
int KovadiUsercertuploadHelp(KovadiContext*) {
  return KovadiPrintHelpText("usercertupload", "upload an user certificate to the PUMO",
                             {"kovadi usercertupload -f <filename> -t <type> -i<index>\n",
                              "-f : source filename on local filesystem to upload from",
                              "-t : type of certificate [1=user,2=CA]", "-i : index number of user [1-16]\n"});
}
int KovadiKrbkeytabuploadHelp(KovadiContext*) {
  return KovadiPrintHelpText("krbkeytabupload", "upload kerberose keytab file to the QEL",
                             {"kovadi krbkeytabupload -f <filename>\n",
                              "-f : source filename on local filesystem to upload from"});
}
