// morbay: attaches a floppy/USB and a CD/DVD medium to the managed server
// through an older controller.
#include <signal.h>

#include <cstdio>
#include <memory>

#include "app/console.h"
#include "app/interactive.h"
#include "app/options.h"
#include "app/print_error.h"
#include "app/stop_menu.h"
#include "common/report_output.h"
#include "iusb/media_flags.h"
#include "iusb/media_redirect.h"
#include "weblogin/web_login.h"

using namespace morbay;

namespace {

int Run(int argc, char** argv) {
  // A write to a connection that the peer has closed would otherwise end the process; with SIGPIPE
  // ignored it fails with an error that the caller can handle.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  Settings settings;
  Console console;
  const ParseResult parsed = ParseCommandLine(argc, argv, &settings);
  if (parsed.errorClass) return PrintError(parsed.errorClass, parsed.text);
  if (parsed.action == Action::kDone) return 0;
  if (parsed.action == Action::kInteractive) {
    if (int code = RunInteractive(console, &settings); code >= 0) return code;
  } else {
    std::printf("%s\n", kBanner);
  }

  LoginRequest request{settings.m_ipaddr, settings.m_sslPortNum, settings.g_usr_name, settings.g_passwd,
                       settings.m_CertValidate, settings.g_certPath, settings.secureMedia};
  // The console goes in as a callback, through which the login can ask the user for a word.
  const LoginResult login = WebLogin(request, [&console] { return console.ReadWord(); });
  if (login.errorClass) return PrintError(login.errorClass, login.text);

  TlsVerify verify{login.certVerified, settings.g_certPath, login.shortHost};
  std::unique_ptr<MediaRedirect> pCdRedir;
  std::unique_ptr<MediaRedirect> pFdRedir;
  if (settings.m_redirectCd) {
    pCdRedir = std::make_unique<CDRedirect>(settings.secureMedia, settings.CdImgIso, settings.m_ipaddr, login.token,
                                            login.cdPort, settings.IsCDImg, verify);
    pCdRedir->StartRedirect();
  } else {
    // The killer flags start at 0, which reads as running. A medium that was not asked for is
    // marked as stopped here, or the menu would offer it and call through a null pointer.
    g_mediaFlags.cdromkiller = 1;
  }
  if (settings.m_redirectFloppy) {
    pFdRedir = std::make_unique<FDRedirect>(settings.secureMedia, settings.FdImgIso, settings.m_ipaddr, login.token,
                                            login.fdPort, settings.IsFloppyImg, verify);
    pFdRedir->StartRedirect();
  } else {
    g_mediaFlags.floppykiller = 1;
  }
  // Each redirection authenticates on its own thread. The pause gives their messages and flag
  // changes time to arrive before the first menu is printed.
  if (pCdRedir || pFdRedir) SleepSeconds(3);

  const int code = RunStopMenu(console, {pFdRedir.get(), pCdRedir.get()});
  // The menu works with plain pointers to these objects, so they are released after it returns.
  // Each destructor shuts its stream down and joins its thread.
  pFdRedir.reset();
  pCdRedir.reset();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  qel::ReportOutputStart("morbay");
  // Text that could not be written makes the run a failure.
  return qel::ReportExitCode(Run(argc, argv));
}
