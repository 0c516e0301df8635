// The remote subcommand handlers, searched in table order. Those whose work
// is not built yet refuse their own subcommand clearly instead of letting the
// generic exec run a command that needs local files.
#include <cstring>
#include <iterator>

#include "remote/remote_main.h"
#include "remote/remote_services.h"

namespace {

constexpr const char* kHandlerNames[] = {
    "getconfig",       "config",        "getsel",       "getqellog",           "gettracelog", "sslcertupload",
    "sslcertdownload", "sslkeyupload",  "sslcsrgen",    "edid",                "fwupdate",    "bootblock",
    "usercertupload",  "krbkeytabupload", "sshpkauth", "testkmsconnectivity", "sslresetcfg",
};
static_assert(std::size(kHandlerNames) == 17);

template <size_t N>
int NotBuiltYet(XmlHttpSession**, int argc, char** argv) {
  if (argc < 1 || std::strcmp(argv[0], kHandlerNames[N]) != 0) return kRemoteNotMine;
  KovadiPrintError("The remote %s subcommand is not built yet.", kHandlerNames[N]);
  return 11;
}

}  // namespace

int RemoteKovadiGetconfig(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<0>(s, argc, argv); }
int RemoteKovadiConfig(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<1>(s, argc, argv); }
int RemoteKovadiGetsel(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<2>(s, argc, argv); }
int RemoteKovadiGetqellog(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<3>(s, argc, argv); }
int RemoteKovadiGettracelog(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<4>(s, argc, argv); }
int RemoteKovadiSslcertupload(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<5>(s, argc, argv); }
int RemoteKovadiSslcertdownload(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<6>(s, argc, argv); }
int RemoteKovadiSslkeyupload(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<7>(s, argc, argv); }
int RemoteKovadiSslcsrgen(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<8>(s, argc, argv); }
int RemoteKovadiEdid(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<9>(s, argc, argv); }
int RemoteKovadiFwupdate(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<10>(s, argc, argv); }
int RemoteKovadiBootblock(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<11>(s, argc, argv); }
int RemoteKovadiUsercertupload(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<12>(s, argc, argv); }
int RemoteKovadiKrbkeytabupload(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<13>(s, argc, argv); }
int RemoteKovadiSshpkauth(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<14>(s, argc, argv); }
int RemoteKovadiTestkmsconnectivity(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<15>(s, argc, argv); }
int RemoteKovadiSslresetcfg(XmlHttpSession** s, int argc, char** argv) { return NotBuiltYet<16>(s, argc, argv); }

const RemoteKovadiHandler remoteKovadiCommandTable[18] = {
    RemoteKovadiGetconfig,       RemoteKovadiConfig,        RemoteKovadiGetsel,
    RemoteKovadiGetqellog,       RemoteKovadiGettracelog,   RemoteKovadiSslcertupload,
    RemoteKovadiSslcertdownload, RemoteKovadiSslkeyupload,  RemoteKovadiSslcsrgen,
    RemoteKovadiEdid,            RemoteKovadiFwupdate,      RemoteKovadiBootblock,
    RemoteKovadiUsercertupload,  RemoteKovadiKrbkeytabupload, RemoteKovadiSshpkauth,
    RemoteKovadiTestkmsconnectivity, RemoteKovadiSslresetcfg, nullptr,
};
