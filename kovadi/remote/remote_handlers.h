// The seventeen remote subcommand handlers (session, word count, words from
// the subcommand word on; kRemoteNotMine when the command is not theirs).
#pragma once

#include <cstdint>

#include "remote/remote_main.h"

int RemoteKovadiGetconfig(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiConfig(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiGetsel(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiGetqellog(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiGettracelog(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiSslcertupload(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiSslcertdownload(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiSslkeyupload(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiSslcsrgen(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiEdid(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiFwupdate(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiBootblock(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiUsercertupload(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiKrbkeytabupload(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiSshpkauth(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiTestkmsconnectivity(XmlHttpSession** session, int argc, char** argv);
int RemoteKovadiSslresetcfg(XmlHttpSession** session, int argc, char** argv);

// The controller type ("Type" in getconfig -g idQelInfo); 0, the command's
// return code, 1 for a failed exchange, 2 without memory.
int RemoteQueryQelType(XmlHttpSession** session, uint32_t* type);
