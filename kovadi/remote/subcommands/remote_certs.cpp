// Remote fwupdate, sslcertdownload, sslcsrgen, testkmsconnectivity and
// sslresetcfg: controller commands whose answers may go to local files.
#include <cstring>
#include <string>

#include "base/cfgtempfile.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "remote/remote_handlers.h"
#include "remote/subcommands/remote_subcommand.h"

namespace {

constexpr char kSyntaxError[] = "The syntax of the command specified is not correct.";
constexpr size_t kMaxFwupdatePath = 256;
constexpr size_t kMaxKmsCommand = 255;
constexpr int kMaxServers = 16;

bool Is(int argc, char** argv, const char* word) { return argc >= 1 && argv && std::strcmp(argv[0], word) == 0; }

// The answer saved whole to a local file; 0, or the exit code.
int SaveAnswer(const std::string& path, const std::string& text, const char* cannotCreate, int cannotCreateCode) {
  constexpr char kCannotWrite[] = "Unable to write to specified file";
  // A failed write gives 1. A file that cannot be created and a refused link both leave the switch
  // and return the caller's own code, 21 for sslcertdownload and 1 for sslcsrgen.
  switch (KovadiSaveWholeFile(path.c_str(), text.data(), text.size(), cannotCreate, kCannotWrite)) {
    case CfgSaveResult::kOk: return 0;
    case CfgSaveResult::kCannotWrite: return 1;
    case CfgSaveResult::kCannotCreate:
    case CfgSaveResult::kLinkRefused: break;
  }
  return cannotCreateCode;
}

}  // namespace

int RemoteKovadiFwupdate(XmlHttpSession** session, int argc, char** argv) {
  // Another command's word yields kRemoteNotMine before any argument is examined, so handlers can
  // be tried in turn.
  if (!Is(argc, argv, "fwupdate")) return kRemoteNotMine;
  if (argc < 2 || session == nullptr) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("Subcommand requires parameters");
    return 2;
  }
  auto* p = arg_lit0("p", nullptr, "");
  auto* u = arg_lit0("u", nullptr, "");
  auto* g = arg_lit0("g", nullptr, "");
  auto* s = arg_lit0("s", nullptr, "");
  auto* a = arg_str0("a", nullptr, "address", "");
  auto* d = arg_str0("d", nullptr, "path", "");
  auto* m = arg_strn("m", nullptr, "module", 0, kMaxServers, "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{p, u, g, s, a, d, m, end};
  // Words that do not parse, or that lack -p, are not reported here: the command is left to
  // others.
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0) return kRemoteNotMine;
  if (p->count == 0) return kRemoteNotMine;
  // A path of 256 characters passes this check and one of 257 is refused.
  if (d->count > 0 && std::strlen(d->sval[0]) > kMaxFwupdatePath) {
    KovadiPrintError("Specified path is too long.");
    return 1;
  }
  // Every -p form that gets this far ends with 1, and no request is sent to the controller.
  KovadiPrintError("The -p option is not currently supported for remote KOVADI and the\n"
                   "operating system being used.");
  return 1;
}

int RemoteKovadiSslcertdownload(XmlHttpSession** session, int argc, char** argv) {
  if (!Is(argc, argv, "sslcertdownload")) return kRemoteNotMine;
  if (argc < 2 || session == nullptr) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* t = arg_int0("t", nullptr, "type", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{f, t, end};
  // Without -f there is nothing to store locally, so the command is left to others; only a missing
  // -t is reported here.
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || f->count == 0) return kRemoteNotMine;
  if (t->count == 0) {
    KovadiPrintError("Subcommand requires certificate type to be specified (-t)");
    return 2;
  }
  // The controller is given the fixed name sslcertfile. The user's path stays on this side and is
  // used only when the answer is saved.
  RemoteExecResult result =
      RemoteExec(session, "kovadi sslcertdownload -f sslcertfile -t " + std::to_string(t->ival[0]), kRemoteOutputLarge);
  if (result.noMemory) {
    KovadiPrintError("Unable to allocate memory for operation");
    return 3;
  }
  if (!result.exchanged) return RemoteExchangeFailed();
  // Any non-zero controller code becomes exit code 1, and no local file is written.
  if (result.code != 0) {
    RemotePrintRefusal(result);
    return 1;
  }
  if (int rc = SaveAnswer(f->sval[0], result.output, "Unable to open specified certificate file for writing", 21))
    return rc;
  KovadiPrint("Certificate successfully downloaded from the QEL");
  return 0;
}

int RemoteKovadiSslcsrgen(XmlHttpSession** session, int argc, char** argv) {
  if (argc < 1 || argv == nullptr) return 2;
  if (!Is(argc, argv, "sslcsrgen")) return kRemoteNotMine;
  if (session == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  auto* g = arg_lit0("g", nullptr, "");
  auto* s = arg_lit0("s", nullptr, "");
  auto* f = arg_str0("f", nullptr, "file", "");
  auto* t = arg_int0("t", nullptr, "type", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{g, s, f, t, end};
  if (table.NullCheck() != 0) return 2;
  const bool parsed = table.Parse(argc, argv) == 0;
  // Two forms are accepted: -s without -g or -f, and -g without -s, where -f is optional. A lone
  // -f fits neither and is a syntax error.
  const bool statusForm = parsed && s->count > 0 && g->count == 0 && f->count == 0;
  const bool generateForm = parsed && g->count > 0 && s->count == 0;
  if (!statusForm && !generateForm) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  // Only the low byte of the type is sent: 2 stays 2, while 257 goes out as 1. Without -t the text
  // is empty and the command carries no type.
  const std::string type = t->count ? " -t " + std::to_string(t->ival[0] & 0xFF) : "";
  if (statusForm) {
    RemoteExecResult result = RemoteExec(session, "kovadi sslcsrgen -s" + type, kRemoteOutputMedium);
    if (result.noMemory) return 7;
    if (!result.exchanged) return RemoteExchangeFailed();
    RemotePrintOutput(result);
    return result.code != 0 ? 1 : 0;
  }
  // The progress text has no line end, so the eraser must run after the exchange and before any
  // result or error is printed.
  KovadiPrintPartial("Generating CSR. Please wait...");
  RemoteExecResult generated = RemoteExec(session, "kovadi sslcsrgen -g" + type, kRemoteOutputMedium);
  RemotePrintLineEraser();
  if (generated.noMemory) return 7;
  if (!generated.exchanged) return RemoteExchangeFailed();
  // A refusal, or a run without -f, ends here with the controller's own text on screen.
  if (generated.code != 0 || f->count == 0) {
    RemotePrintOutput(generated);
    return generated.code != 0 ? 1 : 0;
  }
  // With -f, the answer to -g is not shown; a second exchange fetches the CSR text itself, again
  // under a fixed name, and with the same type as the first.
  RemoteExecResult csr = RemoteExec(session, "kovadi sslcsrgen -f csrfile" + type, kRemoteOutputMedium);
  if (!csr.exchanged) return RemoteExchangeFailed();
  if (csr.code != 0) {
    RemotePrintOutput(csr);
    return 1;
  }
  // The CSR has been generated by now, so a failure to save it locally returns 1 without undoing
  // anything on the controller.
  if (int rc = SaveAnswer(f->sval[0], csr.output, "Unable to open file for writing.", 1)) return rc;
  KovadiPrint("CSR generated and downloaded from QEL successfully");
  return 0;
}

int RemoteKovadiTestkmsconnectivity(XmlHttpSession** session, int argc, char** argv) {
  if (session == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  // The session is checked before the word, so a null session returns 2 here even for another
  // command.
  if (!Is(argc, argv, "testkmsconnectivity")) return kRemoteNotMine;
  auto* p = arg_int0("p", nullptr, "userprofile", "");
  auto* end = arg_end(kArgEndErrors);
  ArgTable table{p, end};
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0 || p->count == 0) {
    KovadiPrintError("%s", kSyntaxError);
    return 2;
  }
  std::string command = "kovadi";
  // The original words are sent on, each after one blank: "testkmsconnectivity -p 2" becomes
  // "kovadi testkmsconnectivity -p 2", 31 characters. The limit counts the leading "kovadi" too,
  // so 255 characters pass and 256 are refused.
  for (int i = 0; i < argc; ++i) command += std::string(" ") + argv[i];
  if (command.size() > kMaxKmsCommand) {
    KovadiPrintError("Command line too long");
    return 2;
  }
  KovadiPrintPartial("Test connectivity is in progress. Please wait...");
  RemoteExecResult result = RemoteExec(session, command, kRemoteOutputMedium);
  RemotePrintLineEraser();
  if (result.noMemory) return 7;
  if (!result.exchanged) return RemoteExchangeFailed();
  RemotePrintOutput(result);
  // The controller's text is printed for success and failure alike; only the exit code, 0 or 1,
  // tells them apart.
  return result.code != 0 ? 1 : 0;
}

int RemoteKovadiSslresetcfg(XmlHttpSession** session, int argc, char** argv) {
  if (session == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (!Is(argc, argv, "sslresetcfg")) return kRemoteNotMine;
  // The controller must answer before it is asked to restart its web server.
  RemoteExecResult probe = RemoteExec(session, "kovadi getconfig -g idQelInfo", kRemoteOutputMedium);
  if (probe.noMemory) return 7;
  if (!probe.exchanged) return RemoteExchangeFailed();
  if (probe.code != 0) {
    QEL_TRACE_DEBUG("CMDRC = %u\n", probe.code);
    RemotePrintRefusal(probe);
    // The probe's own code is passed on through RemoteExitCode, whereas a refusal of the reset
    // below always gives 1.
    return RemoteExitCode(probe.code);
  }
  RemoteExecResult reset = RemoteExec(session, "kovadi sslresetcfg", kRemoteOutputMedium);
  // The lost connection is expected here but proves nothing, so the result is 2, distinct from the
  // confirmed success (0) and from a refusal (1).
  if (!reset.exchanged) {
    // The web server restarts and may drop the connection before it answers.
    KovadiPrint("The QEL did not answer while its web server restarted; the certificate was most likely "
                "regenerated.");
    return 2;
  }
  if (reset.code != 0) {
    RemotePrintRefusal(reset);
    return 1;
  }
  KovadiPrint("Certificate regenerated successfully and webserver restarted");
  return 0;
}
