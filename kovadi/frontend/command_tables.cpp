// The local command tables: rows, not code. Handlers and help printers live
// in the subcommand files; subcommands.h declares them.
#include <array>
#include <cstddef>

#include "frontend/dispatch.h"
#include "frontend/subcommands.h"

// Rows in the order they are listed; an empty row ends each table.
extern constexpr KovadiCommandEntry kovadiCommandTable[64] = {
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
    {"krbkeytabupload", KovadiKrbkeytabupload, "upload kerberose keytab file to the QEL", KovadiKrbkeytabuploadHelp, 0x30000003},
    {"localconredirdisable", KovadiLocalconredirdisable, "disable the Virtual Console from a local Console", KovadiLocalconredirdisableHelp, 0x30000001},
    {"netstat", KovadiNetstat, "display routing table and network statistics", KovadiNetstatHelp, 0x3000003a},
    {"ping", KovadiPing, "send ICMP echo packets on the network", KovadiPingHelp, 0x3000003a},
    {"qeldump", KovadiQeldump, "display QEL diagnostic information", KovadiQeldumpHelp, 0x3000003a},
    {"qelreset", KovadiQelreset, "perform a QEL reset operation", KovadiQelresetHelp, 0xffffffff},
    {"qelresetcfg", KovadiQelresetcfg, "restore the QEL configuration to factory defaults", KovadiQelresetcfgHelp, 0xffffffff},
    {"remoteimage", KovadiRemoteimage, "Makes a remote ISO image available to the server", KovadiRemoteimageHelp, 0xffffffff},
    {"serveraction", KovadiServeraction, "perform system power management operations", KovadiServeractionHelp, 0xffffffff},
    {"setniccfg", KovadiSetniccfg, "modify network configuration properties", KovadiSetniccfgHelp, 0xffffffff},
    {"sshpkauth", KovadiSshpkauth, "manage SSH PK authentication keys on the QEL", KovadiSshpkauthHelp, 0xffffffff},
    {"sslcertdownload", KovadiSslcertdownload, "download an SSL certificate from the QEL", KovadiSslcertdownloadHelp, 0x30000003},
    {"sslcertupload", KovadiSslcertupload, "upload an SSL certificate to the QEL", KovadiSslcertuploadHelp, 0x30000003},
    {"sslcertview", KovadiSslcertview, "view SSL certificate information", KovadiSslcertviewHelp, 0xffffffff},
    {"sslcsrgen", KovadiSslcsrgen, "generate a certificate CSR from the QEL", KovadiSslcsrgenHelp, 0xffffffff},
    {"sslkeyupload", KovadiSslkeyupload, "upload an SSL key to the QEL", KovadiSslkeyuploadHelp, 0x20000003},
    {"testemail", KovadiTestemail, "test QEL e-mail notifications", KovadiTestemailHelp, 0xffffffff},
    {"testtrap", KovadiTesttrap, "test QEL SNMP trap notifications", KovadiTesttrapHelp, 0xffffffff},
    {"usercertupload", KovadiUsercertupload, "upload an user certificate to the PUMO", KovadiUsercertuploadHelp, 0x20000003},
    {"usercertview", KovadiUsercertview, "view user certificate information", KovadiUsercertviewHelp, 0x2000003b},
    {"version", KovadiVersion, "display the version info of KOVADI", KovadiVersionHelp, 0xffffffff},
    {"kinletpartition", KovadiKinletpartition, "manage partitions on the Kinlet SD card", KovadiKinletpartitionHelp, 0xffffffff},
    {"kinletsd", KovadiKinletsd, "perform Kinlet SD Card initialization", KovadiKinletsdHelp, 0xffffffff},
    {"vmdisconnect", KovadiVmdisconnect, "disconnect Virtual Media connections", KovadiVmdisconnectHelp, 0xffffffff},
};

namespace {

// The pass-through table is the object-model table with five handlers of the
// pass-through subcommands and six rows of their own added at fixed places.
struct PassThroughSwap {
  // Must match the spelling in kovadiCommandTable exactly, case included; a name that matches no
  // row changes nothing and raises no compile error.
  const char* name;
  KovadiHandler handler;
  KovadiHelpPrinter helpPrinter;  // used only when replaceHelp is set
  bool replaceHelp;
};
// A swap changes the handler and, for sslkeyupload alone, the help printer. Description and
// interface mask still come from the object-model row.
constexpr PassThroughSwap kPassThroughSwaps[] = {
    {"sslcertdownload", KcsPtSslcertdownload, nullptr, false},
    {"sslcertupload", KcsPtSslcertupload, nullptr, false},
    {"sslcertview", KcsPtGenericHandler, nullptr, false},
    {"sslcsrgen", KcsPtSslcsrgen, nullptr, false},
    {"sslkeyupload", KcsPtSslkeyupload, KcsPtSslkeyuploadHelp, true},
};
struct PassThroughRow {
  size_t position;  // row number in the pass-through table
  KovadiCommandEntry row;
};
// Positions must rise from row to row, because the builder compares only the next unplaced row
// with the current slot. A row whose position has already gone by would never be placed and would
// hold back those after it.
constexpr PassThroughRow kPassThroughRows[] = {
    {11, {"getled", KcsPtGenericHandler, "get the state of the LED on a module.", KcsPtGetledHelp, 0xffffffff}},
    {20, {"getversion", KcsPtGenericHandler, "Display the current version details", KcsPtGetversionHelp, 0xffffffff}},
    {21, {"getlqmversion", KcsPtGenericHandler, "display the current LQM version details", KcsPtGetlqmversionHelp,
          0x2000003b}},
    {33, {"setled", KcsPtGenericHandler, "Set the state of the LED on a module.", KcsPtSetledHelp, 0x2000003b}},
    {39, {"sslencryptionstrength", KcsPtGenericHandler, "manage ssl encryption level",
          KcsPtSslencryptionstrengthHelp, 0xffffffff}},
    {41, {"sslresetcfg", KcsPtGenericHandler, "resets the web certificate to default.", KcsPtSslresetcfgHelp,
          0x3000003b}},
};

// Exact, case-sensitive equality usable at compile time. The loop stops at the first difference or
// at the end of a, so the last comparison is true only when both strings end together.
constexpr bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

struct PassThroughTable {
  // 50 rows and one empty row, which ends the walk for readers that look for a null name.
  KovadiCommandEntry rows[51];
};

// Merges the two sources slot by slot: an added row goes in where its position says, and the next
// object-model row fills any other slot. Slots 0 to 10 take rows 0 to 10, slot 11 takes getled,
// and slot 12 goes on with row 11, getniccfg. After all six additions slot 49 takes row 43,
// vmdisconnect.
constexpr PassThroughTable BuildPassThroughTable() {
  // Zeroing the whole table is what makes slot 50 the end row; the loop below never writes it.
  PassThroughTable t{};
  size_t from = 0, added = 0;
  for (size_t out = 0; out < 50; ++out) {
    if (added < std::size(kPassThroughRows) && kPassThroughRows[added].position == out) {
      // Only added moves here. The object-model row that would have filled this slot waits for the
      // next free one, so none is lost.
      t.rows[out] = kPassThroughRows[added++].row;
      continue;
    }
    // Works on a copy, so the swaps leave the object-model table as it is.
    KovadiCommandEntry row = kovadiCommandTable[from++];
    for (const PassThroughSwap& swap : kPassThroughSwaps) {
      if (!SameName(swap.name, row.name)) continue;
      row.handler = swap.handler;
      if (swap.replaceHelp) row.helpPrinter = swap.helpPrinter;
    }
    t.rows[out] = row;
  }
  return t;
}

// Being constexpr, the merge is done by the compiler, which lets the static_asserts below read the
// finished rows.
constexpr PassThroughTable kPassThroughTable = BuildPassThroughTable();

}  // namespace

// The table itself is local to this file; other files reach it through this pointer and must rely
// on the end row, since the pointer carries no size.
const KovadiCommandEntry* const Kcs_Pt_CommandTable = kPassThroughTable.rows;

// The dispatcher searches this table only after the chosen main table has no match. The subcommand
// list never walks it, so vmkey can be run without being listed.
extern constexpr KovadiCommandEntry kovadiCommandTableInternal[64] = {
    {"vmkey", KovadiVmkey, "perform Kinlet operations", KovadiVmkeyHelp, 0xffffffff},
};

namespace {
// Counts rows up to the first null name. The slots limit keeps the count inside the array: a table
// with no end row gives slots instead of reading past it.
constexpr size_t RowCount(const KovadiCommandEntry* t, size_t slots) {
  size_t n = 0;
  while (n < slots && t[n].name) ++n;
  return n;
}

// Folds ASCII letters only and leaves other characters alone; written out because the C library's
// tolower is not constexpr.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Stops at the end of the shorter string, and the last comparison then rejects a mere prefix:
// "ping" against "pin" ends on 'g' against the terminator and gives false.
constexpr bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  return *a == *b;
}
// No two rows of a table share a name (lookup ignores case).
constexpr bool NamesUnique(const KovadiCommandEntry* t, size_t slots) {
  size_t n = RowCount(t, slots);
  // Compares each pair once, as j starts after i; 44 rows make 946 comparisons.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (SameNoCase(t[i].name, t[j].name)) return false;
  return true;
}
// The pass-through table keeps every row of the object-model table, in order.
constexpr bool KeepsRowsInOrder(const KovadiCommandEntry* all, const KovadiCommandEntry* sub) {
  // j marks the next row of sub still to be found and moves only on a match, so extra rows in all
  // are passed over. At i = 11 it waits on getniccfg while getled goes by, and the match comes at
  // i = 12. A row out of order would leave j stuck.
  size_t j = 0;
  for (size_t i = 0; all[i].name && sub[j].name; ++i)
    if (SameNoCase(all[i].name, sub[j].name)) ++j;
  // True only when every row of sub was found before all ran out.
  return sub[j].name == nullptr;
}
}  // namespace

// Adding or removing a subcommand means changing this count together with the 50 in the merge
// loop, the 51 slots and the positions of the added rows.
static_assert(RowCount(kovadiCommandTable, 64) == 44);
// 44 object-model rows and 6 added ones.
static_assert(RowCount(kPassThroughTable.rows, 51) == 50);
static_assert(RowCount(kovadiCommandTableInternal, 64) == 1);
// Lookup returns the first match, so a second row with the same name could never be run.
static_assert(NamesUnique(kovadiCommandTable, 64));
static_assert(NamesUnique(kPassThroughTable.rows, 51));
// The merged table is the longer list and goes first; with the arguments exchanged the check would
// fail at getled.
static_assert(KeepsRowsInOrder(kPassThroughTable.rows, kovadiCommandTable));
// Pins the first and last added rows to their slots, which the order check above cannot do because
// it skips added rows.
static_assert(SameName(kPassThroughTable.rows[11].name, "getled") && SameName(kPassThroughTable.rows[41].name,
                                                                              "sslresetcfg"));
