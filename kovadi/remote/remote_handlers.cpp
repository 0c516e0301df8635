// The remote subcommand handlers, searched in table order; each returns
// kRemoteNotMine for a command it leaves to the next one or the generic exec.
#include "remote/remote_handlers.h"

const RemoteKovadiHandler remoteKovadiCommandTable[18] = {
    RemoteKovadiGetconfig,       RemoteKovadiConfig,        RemoteKovadiGetsel,
    RemoteKovadiGetqellog,       RemoteKovadiGettracelog,   RemoteKovadiSslcertupload,
    RemoteKovadiSslcertdownload, RemoteKovadiSslkeyupload,  RemoteKovadiSslcsrgen,
    RemoteKovadiEdid,            RemoteKovadiFwupdate,      RemoteKovadiBootblock,
    RemoteKovadiUsercertupload,  RemoteKovadiKrbkeytabupload, RemoteKovadiSshpkauth,
    RemoteKovadiTestkmsconnectivity, RemoteKovadiSslresetcfg, nullptr,
};
