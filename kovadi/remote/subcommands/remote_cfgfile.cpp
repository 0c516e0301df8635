// Remote getconfig -f and config -f: whole configurations between a local
// file and the controller, carried as text; every other form of getconfig
// and config goes to the generic exec.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "common/secret_args.h"
#include "frontend/argtable.h"
#include "frontend/cfgfile.h"
#include "base/cfgtempfile.h"
#include "remote/remote_handlers.h"
#include "remote/subcommands/remote_subcommand.h"

namespace {

constexpr char kGroupListHeader[] = "Available Configuration Groups:";
constexpr size_t kMaxGroupName = 224;
constexpr char kVersionMarker[] = "idQelVersionInfo=";

// Which reader a controller's files need: the common one below a version.
struct ReaderRow {
  const char* endpoint;
  double remoteFrom;  // version from which the controller reader applies; 0 never
};
constexpr ReaderRow kReaderRows[] = {
    {"Pumo3", 0}, {"Pumo4", 0}, {"Pumo5", 0}, {"Tovik", 1.5}, {"VTM", 3.0}, {"Tovik6M", 3.0},
};
static_assert(std::size(kReaderRows) == 6);

// Picks the reader by endpoint and version. Tovik at 1.4 uses the common reader and at 1.5 the
// controller's; the Pumo rows hold 0 and use the common one at any version. An endpoint that is
// null or not in the table gets the controller's reader.
bool UsesControllerReader(const char* endpoint, double version) {
  for (const ReaderRow& row : kReaderRows) {
    if (endpoint == nullptr || std::strcmp(endpoint, row.endpoint) != 0) continue;
    return row.remoteFrom != 0 && version >= row.remoteFrom;
  }
  return true;
}

// The -f value of a word vector parsed with the subcommand word as program
// name; false when the words are not exactly that form.
struct FileForm {
  std::string file;
  // Set by -p: the passwords are removed from the local file after the run.
  bool p = false;
  // Set by -c: the file is only verified, and nothing is applied.
  bool c = false;
};

bool ParseGetconfigForm(int argc, char** argv, FileForm* form) {
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{f, end};
  // Any extra or unknown word fails the parse, which sends the command to the generic exec instead
  // of reporting an error.
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || f->count == 0) return false;
  form->file = f->sval[0];
  return true;
}

bool ParseConfigForm(int argc, char** argv, FileForm* form) {
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* p = arg_lit0("p", nullptr, "");
  auto* c = arg_lit0("c", nullptr, "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{f, p, c, end};
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || f->count == 0) return false;
  form->file = f->sval[0];
  form->p = p->count > 0;
  form->c = c->count > 0;
  return true;
}

// Asks for the list of group names, fetches each group in turn and appends it to a temporary file.
// Commit is reached only after the whole list has been worked through; every earlier return leaves
// without it.
int SaveGroups(XmlHttpSession** session, const std::string& path) {
  // The file is opened before the first exchange, so a path that cannot be written fails without
  // asking the controller for anything.
  CfgTempFile temp(path);
  if (!temp.ok()) {
    if (!temp.refusal().empty())
      KovadiPrintError("%s", temp.refusal().c_str());
    else
      KovadiPrintError("Unable to open file %s for writing", path.c_str());
    return 1;
  }
  // The group list is read whole: a cut list would lose groups unseen.
  RemoteExecResult list = RemoteExec(session, "kovadi getconfig -h", kRemoteOutputLarge);
  if (!list.exchanged) return RemoteExchangeFailed();
  if (list.code != 0) {
    RemotePrintRefusal(list);
    return 1;
  }
  int skipped = 0;
  const std::string& text = list.output;
  // Each name ends at "\r\n", and the next search starts two characters later. From the header
  // line followed by "idA\r\n" and "idB\r\n" the loop requests idA and idB; text after the last
  // "\r\n" is ignored.
  for (size_t at = 0, eol; (eol = text.find("\r\n", at)) != std::string::npos; at = eol + 2) {
    const std::string name = text.substr(at, eol - at);
    if (name == kGroupListHeader) continue;
    // The limit is checked before the name becomes part of a command, and an oversized name
    // abandons the whole save.
    if (name.size() > kMaxGroupName) {
      KovadiPrintError("The QEL named a configuration group longer than %zu characters.", kMaxGroupName);
      return 1;
    }
    KovadiPrintPartial("[%s]", name.c_str());
    RemoteExecResult group = RemoteExec(session, "kovadi getconfig -f config -g " + name, kRemoteOutputLarge);
    RemotePrintLineEraser();
    if (!group.exchanged) return RemoteExchangeFailed();
    if (group.code != 0) {
      RemotePrintRefusal(group);
      return 1;
    }
    // The controller can return code 0 and still carry an error in its text. Such a group is named
    // to the user and left out, and the loop goes on, while a non-zero code ends the save.
    if (group.output.find("ERROR:") != std::string::npos) {
      KovadiPrintError("Group %s was not saved: the QEL could not report it.", name.c_str());
      ++skipped;
      continue;
    }
    // The extra line end separates this group's block from the next one.
    const std::string block = group.output + "\r\n";
    if (std::fwrite(block.data(), 1, block.size(), temp.stream()) != block.size()) {
      KovadiPrintError("Unable to write file %s", path.c_str());
      return 1;
    }
  }
  // Mode 0600 gives read and write access to the owner alone, which matters because configuration
  // values can include passwords.
  if (!temp.Commit(0600)) {
    KovadiPrintError("Unable to write file %s", path.c_str());
    return 1;
  }
  if (skipped) QEL_TRACE_DEBUG("%d groups not saved\n", skipped);
  KovadiPrint("QEL configuration saved to file successfully");
  return 0;
}

enum class Pass { Verify, Apply };
constexpr int kSectionOk = 0, kSectionExchangeFailed = 1, kSectionRefused = 2;

// Sends one group as a single text: the command line first, then one name=value line per object,
// such as "kovadi config -f -c -g idA\nobj=1\n". The two passes send the same lines and differ
// only in -c, which the verify pass adds.
int ConfigSection(XmlHttpSession** session, const CfgGroup* group, Pass pass) {
  TracePrint(kTraceInfo, "INFO: configSection() start...\n");
  const char* name = CfgGroupGetName(group);
  TracePrint(kTraceInfo, "INFO: GroupName = %s\n", name);
  std::string command = pass == Pass::Verify ? "kovadi config -f -c -g " : "kovadi config -f -g ";
  command += name;
  command += '\n';
  // A second copy of the command is built in step with the real one, with secret values masked.
  // Traces and RemoteExec's trace argument must use this copy, or passwords would end up in the
  // trace.
  std::string traced = command;
  for (int i = 0; const CfgObject* object = CfgGroupGetObject(group, i); ++i) {
    const std::string objectName = CfgObjectGetName(object);
    const char* value = CfgObjectGetValue(object);
    const char* shown = qel::IsSecretObjectName(objectName) ? kRemoteMasked : value;
    TracePrint(kTraceInfo, "INFO: %s=%s\n", objectName.c_str(), shown);
    command += objectName + "=" + value + "\n";
    traced += objectName + "=" + shown + "\n";
  }
  TracePrint(kTraceInfo, "INFO: Command: %s\n", traced.c_str());
  KovadiPrintPartial(pass == Pass::Verify ? "Verifying: [%s]" : "Configuring: [%s]", name);
  // A group that does not fit is never sent, not even in part; it counts as a failed section.
  if (!xmlHttpExecFits(command.c_str())) {
    RemotePrintLineEraser();
    KovadiPrintError("Group %s is too long to send to the QEL.", name);
    return kSectionExchangeFailed;
  }
  RemoteExecResult result = RemoteExec(session, command, kRemoteOutputLarge, traced);
  if (!result.exchanged) {
    KovadiPrint("%s", "");
    RemoteExchangeFailed();
    return kSectionExchangeFailed;
  }
  RemotePrintLineEraser();
  int status = kSectionOk;
  if (result.code != 0) {
    QEL_TRACE_DEBUG("group %s: rc = %u\n", name, result.code);
    RemotePrintRefusal(result);
    status = kSectionRefused;
  }
  TracePrint(kTraceInfo, "INFO: configSection() end...\n");
  return status;
}

// One pass over every group; 0 when each group was accepted, else 1.
int RunPass(XmlHttpSession** session, const CfgFile* file, Pass pass) {
  int failed = 0;
  for (int i = 0; const CfgGroup* group = CfgFileGetGroup(file, i); ++i) {
    // A failed group does not stop the pass, so one run reports every group at fault. In the apply
    // pass, groups already accepted are not rolled back.
    if (ConfigSection(session, group, pass) != kSectionOk) ++failed;
  }
  if (failed) KovadiPrintError("%d configuration group(s) were not accepted by the QEL.", failed);
  return failed ? 1 : 0;
}

double ControllerVersion(const std::string& output) {
  const size_t at = output.find(kVersionMarker);
  if (at == std::string::npos) return 0;
  std::string text = output.substr(at + std::strlen(kVersionMarker), 31);
  text = text.substr(0, text.find('\r'));
  return std::strtod(text.c_str(), nullptr);
}

int ApplyFile(XmlHttpSession** session, const FileForm& form) {
  RemoteExecResult info = RemoteExec(session, "kovadi getconfig -g idqelinfo", kRemoteOutputLarge);
  if (!info.exchanged) return RemoteExchangeFailed();
  if (info.code != 0) {
    RemotePrintRefusal(info);
    return 1;
  }
  const double version = ControllerVersion(info.output);
  const bool controllerReader = UsesControllerReader(remoteEndpoint, version);
  QEL_TRACE_DEBUG("version %.2f, %s reader\n", version, controllerReader ? "controller" : "common");
  CfgFile* raw = nullptr;
  int errorLine = 0;
  const int rc = controllerReader ? RemoteConfigFileRead(form.file.c_str(), &raw, &errorLine)
                                  : CfgFileReadRegular(form.file.c_str(), &raw, &errorLine);
  // Ownership is taken before the result is tested, so every return below releases what the reader
  // allocated.
  CfgFilePtr file(raw);
  if (rc != kCfgReadOk) {
    TracePrint(kTraceInfo, "INFO: Unable to open specified file: %s\n", form.file.c_str());
    // An overlong line gets two messages: its number first, then the general failure.
    if (rc == kCfgReadBadLine) KovadiPrintError("Line %d of the configuration file is too long.", errorLine);
    KovadiPrintError("Unable to open file.");
    return 17;
  }
  // Without this test a file with no groups would pass both passes, since nothing could fail, and
  // be reported as a success.
  if (CfgFileGetGroup(file.get(), 0) == nullptr) {
    KovadiPrintError("%s", kCfgMsgNoGroups);
    return 17;
  }
  // Nothing is applied unless every group passed verification.
  if (int verified = RunPass(session, file.get(), Pass::Verify)) return verified;
  if (form.c) {
    KovadiPrint("QEL configuration file is valid");
    return 0;
  }
  if (int applied = RunPass(session, file.get(), Pass::Apply)) return applied;
  KovadiPrint("QEL configuration from file completed successfully");
  return 0;
}

}  // namespace

int RemoteKovadiGetconfig(XmlHttpSession** session, int argc, char** argv) {
  if (argc < 1 || argv == nullptr) return 2;
  if (std::strcmp(argv[0], "getconfig") != 0) return kRemoteNotMine;
  FileForm form;
  if (!ParseGetconfigForm(argc, argv, &form)) return kRemoteNotMine;
  return SaveGroups(session, form.file);
}

int RemoteKovadiConfig(XmlHttpSession** session, int argc, char** argv) {
  TracePrint(kTraceInfo, "INFO: RemoteKovadiConfig start...\n");
  if (argc < 1 || argv == nullptr) return 2;
  if (std::strcmp(argv[0], "config") != 0) return kRemoteNotMine;
  FileForm form;
  if (!ParseConfigForm(argc, argv, &form)) return kRemoteNotMine;
  int rc = ApplyFile(session, form);
  // -p strips the passwords whatever the outcome; a failed strip is a failure.
  if (form.p && KovadiConfigRemovePasswords(form.file.c_str()) != 0) {
    KovadiPrintError("Unable to remove the passwords from %s", form.file.c_str());
    // An earlier failure keeps its own code; 17 replaces only a 0.
    if (rc == 0) rc = 17;
  }
  return rc;
}
