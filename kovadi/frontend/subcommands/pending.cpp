// Subcommands whose work is not built yet: each says so and fails, and its
// help printer says the same, so no row pretends to work.
#include "frontend/output.h"
#include "frontend/subcommands.h"

namespace {
int NotBuilt(char** argv) {
  KovadiPrintError("The %s subcommand is not built yet.", argv && argv[0] ? argv[0] : "requested");
  return 11;
}
int HelpNotBuilt(const char* word) {
  KovadiPrint("Help for the %s subcommand is not built yet.", word);
  return 0;
}
}  // namespace

int KcsPtGenericHandler(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KcsPtGetledHelp(KovadiContext*) { return HelpNotBuilt("getled"); }
int KcsPtGetlqmversionHelp(KovadiContext*) { return HelpNotBuilt("getlqmversion"); }
int KcsPtGetversionHelp(KovadiContext*) { return HelpNotBuilt("getversion"); }
int KcsPtSetledHelp(KovadiContext*) { return HelpNotBuilt("setled"); }
int KcsPtSslcertdownload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KcsPtSslcertupload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KcsPtSslcsrgen(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KcsPtSslencryptionstrengthHelp(KovadiContext*) { return HelpNotBuilt("sslencryptionstrength"); }
int KcsPtSslkeyupload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KcsPtSslkeyuploadHelp(KovadiContext*) { return HelpNotBuilt("sslkeyupload"); }
int KcsPtSslresetcfgHelp(KovadiContext*) { return HelpNotBuilt("sslresetcfg"); }
int KovadiArp(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiArpHelp(KovadiContext*) { return HelpNotBuilt("arp"); }
int KovadiClearasrscreen(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiClearasrscreenHelp(KovadiContext*) { return HelpNotBuilt("clearasrscreen"); }
int KovadiClosessn(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiClosessnHelp(KovadiContext*) { return HelpNotBuilt("closessn"); }
int KovadiClrqellog(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiClrqellogHelp(KovadiContext*) { return HelpNotBuilt("clrqellog"); }
int KovadiClrsel(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiClrselHelp(KovadiContext*) { return HelpNotBuilt("clrsel"); }
int KovadiCoredump(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiCoredumpHelp(KovadiContext*) { return HelpNotBuilt("coredump"); }
int KovadiCoredumpdelete(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiCoredumpdeleteHelp(KovadiContext*) { return HelpNotBuilt("coredumpdelete"); }
int KovadiFwupdate(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiFwupdateHelp(KovadiContext*) { return HelpNotBuilt("fwupdate"); }
int KovadiGetniccfg(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetniccfgHelp(KovadiContext*) { return HelpNotBuilt("getniccfg"); }
int KovadiGetqellog(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetqellogHelp(KovadiContext*) { return HelpNotBuilt("getqellog"); }
int KovadiGetsel(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetselHelp(KovadiContext*) { return HelpNotBuilt("getsel"); }
int KovadiGetssninfo(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGetssninfoHelp(KovadiContext*) { return HelpNotBuilt("getssninfo"); }
int KovadiGettracelog(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiGettracelogHelp(KovadiContext*) { return HelpNotBuilt("gettracelog"); }
int KovadiIfconfig(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiIfconfigHelp(KovadiContext*) { return HelpNotBuilt("ifconfig"); }
int KovadiKinletpartition(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiKinletpartitionHelp(KovadiContext*) { return HelpNotBuilt("kinletpartition"); }
int KovadiKinletsd(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiKinletsdHelp(KovadiContext*) { return HelpNotBuilt("kinletsd"); }
int KovadiKrbkeytabupload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiKrbkeytabuploadHelp(KovadiContext*) { return HelpNotBuilt("krbkeytabupload"); }
int KovadiLocalconredirdisable(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiLocalconredirdisableHelp(KovadiContext*) { return HelpNotBuilt("localconredirdisable"); }
int KovadiNetstat(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiNetstatHelp(KovadiContext*) { return HelpNotBuilt("netstat"); }
int KovadiPing(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiPingHelp(KovadiContext*) { return HelpNotBuilt("ping"); }
int KovadiQelreset(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiQelresetHelp(KovadiContext*) { return HelpNotBuilt("qelreset"); }
int KovadiQelresetcfg(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiQelresetcfgHelp(KovadiContext*) { return HelpNotBuilt("qelresetcfg"); }
int KovadiRemoteimage(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiRemoteimageHelp(KovadiContext*) { return HelpNotBuilt("remoteimage"); }
int KovadiServeraction(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiServeractionHelp(KovadiContext*) { return HelpNotBuilt("serveraction"); }
int KovadiSetniccfg(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSetniccfgHelp(KovadiContext*) { return HelpNotBuilt("setniccfg"); }
int KovadiSshpkauth(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSshpkauthHelp(KovadiContext*) { return HelpNotBuilt("sshpkauth"); }
int KovadiSslcertdownload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSslcertdownloadHelp(KovadiContext*) { return HelpNotBuilt("sslcertdownload"); }
int KovadiSslcertupload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSslcertuploadHelp(KovadiContext*) { return HelpNotBuilt("sslcertupload"); }
int KovadiSslcertview(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSslcertviewHelp(KovadiContext*) { return HelpNotBuilt("sslcertview"); }
int KovadiSslcsrgen(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSslcsrgenHelp(KovadiContext*) { return HelpNotBuilt("sslcsrgen"); }
int KovadiSslkeyupload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiSslkeyuploadHelp(KovadiContext*) { return HelpNotBuilt("sslkeyupload"); }
int KovadiTestemail(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiTestemailHelp(KovadiContext*) { return HelpNotBuilt("testemail"); }
int KovadiTesttrap(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiTesttrapHelp(KovadiContext*) { return HelpNotBuilt("testtrap"); }
int KovadiUsercertupload(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiUsercertuploadHelp(KovadiContext*) { return HelpNotBuilt("usercertupload"); }
int KovadiUsercertview(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiUsercertviewHelp(KovadiContext*) { return HelpNotBuilt("usercertview"); }
int KovadiVmdisconnect(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiVmdisconnectHelp(KovadiContext*) { return HelpNotBuilt("vmdisconnect"); }
int KovadiVmkey(KovadiContext*, int, char** argv) { return NotBuilt(argv); }
int KovadiVmkeyHelp(KovadiContext*) { return HelpNotBuilt("vmkey"); }
