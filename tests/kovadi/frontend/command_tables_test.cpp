// The local command tables: each row of both tables and of the internal one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/dispatch.h"
#include "frontend/subcommands.h"

namespace {

// Checks the local command tables row by row against expectations written out here. Small lookups
// by name test how the pass-through table differs from the object-model one: swapped handlers,
// extra rows, unchanged masks. The full comparison then goes by position, so row order counts as
// well. For the pass-through table it merges two lists, the object-model rows and the added rows,
// into one sequence of 50, patching the swapped handlers on the way. A row added, moved or dropped
// in a table therefore needs the same change in the lists here.
const KovadiCommandEntry* Find(const KovadiCommandEntry* table, const char* name) {
  // The walk ends at the row whose name is null, so a table passed in must end with such a row; an
  // unknown name then gives nullptr.
  for (const KovadiCommandEntry* row = table; row->name; ++row)
    if (std::strcmp(row->name, name) == 0) return row;
  return nullptr;
}

// The rows whose handler the pass-through table replaces.
struct Swap {
  const char* name;
  KovadiHandler handler;
};
// Both tests read this list: the first looks the names up, the second patches its expected rows
// with it. It carries handlers only, so the one help printer that changes as well, that of
// sslkeyupload, is checked separately in each test.
constexpr Swap kSwaps[] = {{"sslcertdownload", KcsPtSslcertdownload}, {"sslcertupload", KcsPtSslcertupload},
                           {"sslcertview", KcsPtGenericHandler},      {"sslcsrgen", KcsPtSslcsrgen},
                           {"sslkeyupload", KcsPtSslkeyupload}};

TEST(PassThroughTable, IsTheObjectModelTableWithItsOwnHandlersAndRows) {
  for (const Swap& s : kSwaps) {
    const KovadiCommandEntry* row = Find(Kcs_Pt_CommandTable, s.name);
    // Fatal on purpose: the next lines dereference row, and the streamed name tells which entry
    // was not found.
    ASSERT_NE(row, nullptr) << s.name;
    EXPECT_EQ(row->handler, s.handler) << s.name;
    // The mask is compared with the object-model row rather than a literal, so a swap may change
    // the handler but not the interfaces the row is offered on.
    EXPECT_EQ(row->interfaceMask, Find(kovadiCommandTable, s.name)->interfaceMask) << s.name;
  }
  EXPECT_EQ(Find(Kcs_Pt_CommandTable, "sslkeyupload")->helpPrinter, KcsPtSslkeyuploadHelp);
  // sslcertview runs the generic handler here yet keeps the object-model help printer, so handler
  // and help do not always change together.
  EXPECT_EQ(Find(Kcs_Pt_CommandTable, "sslcertview")->helpPrinter, KovadiSslcertviewHelp);
  // getconfig stands for the rows that are not swapped: it keeps its object-model handler.
  EXPECT_EQ(Find(Kcs_Pt_CommandTable, "getconfig")->handler, KovadiGetconfig);

  const char* added[] = {"getled", "getversion", "getlqmversion", "setled", "sslencryptionstrength", "sslresetcfg"};
  // Zero-based indexes in the finished pass-through table, paired with added[] by i: getled is
  // expected at 11, right after getconfig at 10.
  const size_t positions[] = {11, 20, 21, 33, 39, 41};
  for (size_t i = 0; i < std::size(added); ++i) {
    EXPECT_STREQ(Kcs_Pt_CommandTable[positions[i]].name, added[i]);
    EXPECT_EQ(Kcs_Pt_CommandTable[positions[i]].handler, KcsPtGenericHandler);
    // An added name must be absent from the object-model table; otherwise it would be a swap, not
    // a new row.
    EXPECT_EQ(Find(kovadiCommandTable, added[i]), nullptr);
  }
  // The 44 object-model rows and the 6 added ones fill indexes 0 to 49, so the terminator has to
  // sit at 50.
  EXPECT_EQ(Kcs_Pt_CommandTable[50].name, nullptr);
}

// Every row of both tables as the subcommands' contract fixes it: a row that
// took its neighbour's handler, help printer, description or mask shows here.
struct Row {
  const char* name;
  KovadiHandler handler;
  const char* description;
  KovadiHelpPrinter help;
  uint32_t mask;
};
// Listed in table order, because the test compares index by index. The handlers are the
// object-model ones, also for the names in kSwaps; the pass-through values are put in during the
// test.
constexpr Row kRows[] = {
    {"help", KovadiHelp, "display usage summary for a subcommand", KovadiHelpHelp, 0xffffffff},
    {"arp", KovadiArp, "display the networking ARP table", KovadiArpHelp, 0x3000003a},
    {"clearasrscreen", KovadiClearasrscreen, "clear the last ASR (crash) screen", KovadiClearasrscreenHelp, 0xffffffff},
    {"closessn", KovadiClosessn, "close a session", KovadiClosessnHelp, 0xffffffff},
    {"clrqellog", KovadiClrqellog, "clear the QEL log", KovadiClrqellogHelp, 0xffffffff},
    {"clrsel", KovadiClrsel, "clear the System Event Log (SEL)", KovadiClrselHelp, 0xffffffff},
    {"config", KovadiConfig, "modify QEL configuration properties", KovadiConfigHelp, 0xffffffff},
    {"coredump", KovadiCoredump, "display the last QEL coredump", KovadiCoredumpHelp, 0xffffffff},
    {"coredumpdelete", KovadiCoredumpdelete, "delete the last QEL coredump", KovadiCoredumpdeleteHelp, 0xffffffff},
    {"fwupdate", KovadiFwupdate, "update the QEL firmware", KovadiFwupdateHelp, 0xffffffff},
    {"getconfig", KovadiGetconfig, "display QEL configuration properties", KovadiGetconfigHelp, 0xffffffff},
    {"getniccfg", KovadiGetniccfg, "display current network settings", KovadiGetniccfgHelp, 0xffffffff},
    {"getqellog", KovadiGetqellog, "display the QEL log", KovadiGetqellogHelp, 0xffffffff},
    {"getqeltime", KovadiGetqeltime, "display the current QEL time", KovadiGetqeltimeHelp, 0xffffffff},
    {"getsel", KovadiGetsel, "display records from the System Event Log (SEL)", KovadiGetselHelp, 0xffffffff},
    {"getssninfo", KovadiGetssninfo, "display session information", KovadiGetssninfoHelp, 0xffffffff},
    {"getsvctag", KovadiGetsvctag, "display service tag information", KovadiGetsvctagHelp, 0xffffffff},
    {"getsysinfo", KovadiGetsysinfo, "display general QEL and system information", KovadiGetsysinfoHelp, 0xffffffff},
    {"gettracelog", KovadiGettracelog, "display the QEL diagnostic trace log", KovadiGettracelogHelp, 0xffffffff},
    {"ifconfig", KovadiIfconfig, "display network interface information", KovadiIfconfigHelp, 0x3000003a},
    {"krbkeytabupload", KovadiKrbkeytabupload, "upload kerberose keytab file to the QEL", KovadiKrbkeytabuploadHelp,
     0x30000003},
    {"localconredirdisable", KovadiLocalconredirdisable, "disable the Virtual Console from a local Console",
     KovadiLocalconredirdisableHelp, 0x30000001},
    {"netstat", KovadiNetstat, "display routing table and network statistics", KovadiNetstatHelp, 0x3000003a},
    {"ping", KovadiPing, "send ICMP echo packets on the network", KovadiPingHelp, 0x3000003a},
    {"qeldump", KovadiQeldump, "display QEL diagnostic information", KovadiQeldumpHelp, 0x3000003a},
    {"qelreset", KovadiQelreset, "perform a QEL reset operation", KovadiQelresetHelp, 0xffffffff},
    {"qelresetcfg", KovadiQelresetcfg, "restore the QEL configuration to factory defaults", KovadiQelresetcfgHelp,
     0xffffffff},
    {"remoteimage", KovadiRemoteimage, "Makes a remote ISO image available to the server", KovadiRemoteimageHelp,
     0xffffffff},
    {"serveraction", KovadiServeraction, "perform system power management operations", KovadiServeractionHelp,
     0xffffffff},
    {"setniccfg", KovadiSetniccfg, "modify network configuration properties", KovadiSetniccfgHelp, 0xffffffff},
    {"sshpkauth", KovadiSshpkauth, "manage SSH PK authentication keys on the QEL", KovadiSshpkauthHelp, 0xffffffff},
    {"sslcertdownload", KovadiSslcertdownload, "download an SSL certificate from the QEL", KovadiSslcertdownloadHelp,
     0x30000003},
    {"sslcertupload", KovadiSslcertupload, "upload an SSL certificate to the QEL", KovadiSslcertuploadHelp, 0x30000003},
    {"sslcertview", KovadiSslcertview, "view SSL certificate information", KovadiSslcertviewHelp, 0xffffffff},
    {"sslcsrgen", KovadiSslcsrgen, "generate a certificate CSR from the QEL", KovadiSslcsrgenHelp, 0xffffffff},
    {"sslkeyupload", KovadiSslkeyupload, "upload an SSL key to the QEL", KovadiSslkeyuploadHelp, 0x20000003},
    {"testemail", KovadiTestemail, "test QEL e-mail notifications", KovadiTestemailHelp, 0xffffffff},
    {"testtrap", KovadiTesttrap, "test QEL SNMP trap notifications", KovadiTesttrapHelp, 0xffffffff},
    {"usercertupload", KovadiUsercertupload, "upload an user certificate to the PUMO", KovadiUsercertuploadHelp,
     0x20000003},
    {"usercertview", KovadiUsercertview, "view user certificate information", KovadiUsercertviewHelp, 0x2000003b},
    {"version", KovadiVersion, "display the version info of KOVADI", KovadiVersionHelp, 0xffffffff},
    {"kinletpartition", KovadiKinletpartition, "manage partitions on the Kinlet SD card", KovadiKinletpartitionHelp,
     0xffffffff},
    {"kinletsd", KovadiKinletsd, "perform Kinlet SD Card initialization", KovadiKinletsdHelp, 0xffffffff},
    {"vmdisconnect", KovadiVmdisconnect, "disconnect Virtual Media connections", KovadiVmdisconnectHelp, 0xffffffff},
};
// The pass-through table's own rows, by position.
constexpr struct {
  // Index in the merged table, not in kRows. Entries must stay in ascending order, since the merge
  // only ever looks at the next one: with 20 listed before 11, the row at 11 would never be
  // matched.
  size_t position;
  Row row;
} kPassThroughRows[] = {
    {11, {"getled", KcsPtGenericHandler, "get the state of the LED on a module.", KcsPtGetledHelp, 0xffffffff}},
    {20, {"getversion", KcsPtGenericHandler, "Display the current version details", KcsPtGetversionHelp, 0xffffffff}},
    {21, {"getlqmversion", KcsPtGenericHandler, "display the current LQM version details", KcsPtGetlqmversionHelp,
          0x2000003b}},
    {33, {"setled", KcsPtGenericHandler, "Set the state of the LED on a module.", KcsPtSetledHelp, 0x2000003b}},
    {39, {"sslencryptionstrength", KcsPtGenericHandler, "manage ssl encryption level", KcsPtSslencryptionstrengthHelp,
          0xffffffff}},
    {41, {"sslresetcfg", KcsPtGenericHandler, "resets the web certificate to default.", KcsPtSslresetcfgHelp,
          0x3000003b}},
};

// Names and descriptions are compared as text, handlers and help printers as function addresses.
// The checks are non-fatal, so one run reports each field that differs in a row.
void ExpectRow(const KovadiCommandEntry& got, const Row& want, const char* table) {
  EXPECT_STREQ(got.name, want.name) << table;
  EXPECT_EQ(got.handler, want.handler) << table << " " << want.name;
  EXPECT_STREQ(got.description, want.description) << table << " " << want.name;
  EXPECT_EQ(got.helpPrinter, want.help) << table << " " << want.name;
  EXPECT_EQ(got.interfaceMask, want.mask) << table << " " << want.name;
}

TEST(CommandTables, EveryRowHasItsOwnHandlerHelpDescriptionAndMask) {
  for (size_t i = 0; i < std::size(kRows); ++i) ExpectRow(kovadiCommandTable[i], kRows[i], "object model");
  // An extra row at the end of the table would pass the loop above, which stops at the last
  // expected row; this catches it.
  EXPECT_EQ(kovadiCommandTable[std::size(kRows)].name, nullptr);
  // Two cursors feed the merge: from counts the object-model rows used, added the pass-through
  // ones. At out = 22 three rows have been added, so from is 19 and ifconfig is expected.
  size_t from = 0, added = 0;
  for (size_t out = 0; out < 50; ++out) {
    // The bound is tested first because added reaches 6 after position 41, and the rest of the
    // loop would otherwise read past the array.
    if (added < std::size(kPassThroughRows) && kPassThroughRows[added].position == out) {
      ExpectRow(Kcs_Pt_CommandTable[out], kPassThroughRows[added++].row, "pass-through");
      // Skips the object-model branch so that from does not advance; the row it points to is
      // expected at the next free position.
      continue;
    }
    // The object-model row, with the pass-through handlers of kSwaps.
    Row want = kRows[from++];
    // want is a copy, so the patch leaves kRows as it is. Names without an entry in kSwaps keep
    // their object-model handler.
    for (const Swap& s : kSwaps)
      if (std::strcmp(want.name, s.name) == 0) want.handler = s.handler;
    // kSwaps has no help field, so the only help printer that differs is set by name.
    if (std::strcmp(want.name, "sslkeyupload") == 0) want.help = KcsPtSslkeyuploadHelp;
    ExpectRow(Kcs_Pt_CommandTable[out], want, "pass-through");
  }
  ExpectRow(kovadiCommandTableInternal[0],
            {"vmkey", KovadiVmkey, "perform Kinlet operations", KovadiVmkeyHelp, 0xffffffff}, "internal");
}

}  // namespace
