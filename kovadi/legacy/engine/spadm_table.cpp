// The engine's command table: name, handler, description, controller kinds,
// help flag and the option slots its usage and help print.
#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_config.h"
#include "legacy/engine/spadm_fwupdate.h"
#include "legacy/engine/spadm_logs.h"
#include "legacy/engine/spadm_ctl.h"

namespace {

// Fills the controller-kind column of a row or slot that is not narrowed to particular kinds. Rows
// and slots carry separate masks, so narrowing a row leaves its slots as they were: allowEnDisRem
// is limited to NotPumo4 while its single slot still says A.
constexpr uint32_t A = kCardAll;
// Goes in the help-flag column, which rows and slots each have. A new command needs the flag in
// both places, once after the row's kinds and once at the end of each slot.
constexpr uint32_t L = kSpadmListed;
// Stands on the p3debug and setsvctag rows and on their slots as well. The command stays in the
// table with its handler, so the flag concerns what help shows and is not a lock on the command.
constexpr uint32_t H = kSpadmHidden;
// Read as a bit mask, this is the low 16 bits with bit 6 taken out: 0xFFFF - 0x40 = 0xFFBF. The
// bits above the low 16 are clear too, so a controller kind given a bit up there would need this
// value widened by hand.
constexpr uint32_t NotPumo4 = 0xFFBF;
// Used on whole rows such as getled, and on single slots inside rows open to all kinds: getsysinfo
// carries A, but its -c slot carries WoxMc. In serveraction the -s and -w slots are narrowed in
// the same way.
constexpr uint32_t WoxMc = kCardWoxMc;

// Shared by the rows that need no handler of their own. Giving such a command special treatment
// later means replacing this one entry in its row, with no change to the other columns. The rows
// naming spadm_prefixed share a different handler and are not interchangeable with these.
constexpr SpadmHandler pass = spadm_passthru;

}  // namespace

// Columns are matched by position: name, handler, description, kinds, flag, slots; a slot holds
// option, argument, description, kinds, flag. An option of "" is a slot in use, for an argument
// without a letter, while a null option marks an unused slot. Rows and slots left out here are
// zero-filled, which supplies the null names and options the checks below look for. Slots are text
// for help and do not drive parsing: spadm_gettracelog scans with its own "im", so a new option
// must be added in the handler as well as here.
constexpr SpadmCommand spadm_cmdtable[kSpadmRows] = {
    {"help", spadm_help, "display usage statement for a specified subcommand", A, L,
     {{"", "<subcmd>", "subcommand to display help for", A, L}}},
    {"allowEnDisRem", spadm_allowendisrem, "enable/disable the remote console", NotPumo4, L,
     {{"", "< TRUE | FALSE >", "", A, L}}},
    {"clearasrscreen", spadm_clearasrscreen, "clear the last ASR screen (last blue screen)", A, L, {}},
    {"clrqellog", spadm_clrqellog, "clear the QEL log", A, L, {}},
    {"clrsel", pass, "clear the System Event Log (SEL)", A, L, {}},
    {"config", spadm_config, "modifies the current QEL configuration", A, L,
     {{"-f", "<filename>", "config file to use for setting QEL configuration", A, L},
      {"-g", "<group>", "group containing object to be set (used with -o option)", A, L},
      {"-o", "<object>", "name of object to set (used with -g option)", A, L},
      {"-i", "<index>", "specifies the object index (used for indexed groups only)", A, L},
      {"-p", "", "delete passwords in configuration file after config completion", A, L},
      {"-c", "", "validate syntax of configuration file", A, L}}},
    {"coredump", spadm_coredump, "display the last QEL coredump", A, L, {}},
    {"coredumpdelete", pass, "delete the QEL coredump from memory", A, L, {}},
    {"p3debug", pass, "execute a debug subcommand", A, H, {{"", "<subcommand> [<subcommand args>]", "", A, H}}},
    {"fwupdate", spadm_fwupdate, "execute or get status on QEL firmware update", A, L,
     {{"-p -u -d", "<path>", "use FTP to upload firmware image to QEL from local directory", A, L},
      {"-g -u -a", "<TFTP server IP address>", "get firmware from TFTP server, and update firmware", A, L},
      {"-d", "<TFTP server root path>", "directory where firmware update files are located (not valid with -D)", A, L},
      {"-w", "<seconds>", "delay in seconds to wait before starting update (only valid with -u)", A, L},
      {"-D", "", "reset QEL after update and reset configuration to defaults", A, L},
      {"-c", "", "verify an image in the QELdisk area (used alone)", A, L},
      {"-s", "", "get status of firmware update operation (used alone)", A, L},
      {"-f", "<filename>", "specifies firmware image file to use for update", A, L}}},
    {"getassettag", pass, "display asset tags", NotPumo4, L,
     {{"-m", "<module>", "displays the asset tag for a specific module", A, L}}},
    {"getconfig", spadm_getconfig, "display the current QEL configuration", A, L,
     {{"-f", "<filename>", "save QEL configuration info to file", A, L},
      {"-g", "<group>", "get a single group object based on group name", A, L},
      {"-i", "<index>", "specifies the index (used for indexed groups only)", A, L},
      {"-u", "<username>", "get objects associated with specific user", A, L},
      {"-h", "", "display available QEL configuration groups", A, L}}},
    {"getled", pass, "display the LED settings on a module", WoxMc, L,
     {{"-m", "<module>", "displays LED settings for a specific module", WoxMc, L},
      {"-l", "<ledstate>", "", WoxMc, L}}},
    {"getmnfgcfg", pass, "display manufacturing configuration mode", WoxMc, L, {}},
    {"getmodinfo", pass, "get module configuration and status information", WoxMc, L,
     {{"-m", "<module>", "display configuration details for a specific module", WoxMc, L},
      {"-A", "", "do not display headers/labels", WoxMc, L},
      {"-G", "<generation>", "", WoxMc, L}}},
    {"getniccfg", pass, "display the current IP configuration", A, L, {}},
    {"getqellog", spadm_getqellog, "display the total number of entries in the QEL Log", A, L,
     {{"-A", "", "do not display headers/labels", A, L},
      {"-c", "<count>", "number of records to display", A, L},
      {"-s", "<start>", "starting record to display from", A, L},
      {"-i", "", "display number of records in QEL log", A, L},
      {"-v", "", "verbose display of QEL log", A, L},
      {"-V", "", "extra verbose display of QEL log", A, L},
      {"-m", "", "display QEL log 24 lines at a time", A, L}}},
    {"getqeltime", spadm_getqeltime, "display the time from the Qel (QEL)", A, L,
     {{"-u", "", "displays QEL time in UTC format", A, L},
      {"-d", "", "displays QEL time in YYYYMMDDHHMMSS format", A, L}}},
    {"getsel", spadm_getsel, "display total number of entries in the system event log", A, L,
     {{"-E", "", "display raw 16-byte data after output", A, L},
      {"-R", "", "display raw data", A, L},
      {"-A", "", "do not display headers/labels", A, L},
      {"-i", "", "displays the number of entries in the system event log", A, L},
      {"-c", "<count>", "number of records to display", A, L},
      {"-s", "<count>", "starting character to display from", A, L},
      {"-v", "", "verbose display of SEL contents", A, L},
      {"-V", "", "extra verbose display of SEL contents", A, L},
      {"-m", "", "display SEL records 24 lines at a time", A, L}}},
    {"getsensors", spadm_prefixed, "display QEL sensor readings and information", kCardPumo3, L,
     {{"-A", "", "generate output in API mode", kCardPumo3, L},
      {"-E", "", "expanded output (used with -A only)", kCardPumo3, L},
      {"-s", "<sensor # 1-7>", "specify single sensor to display", kCardPumo3, L},
      {"-h", "", "display header info before sensor info", kCardPumo3, L}}},
    {"getsensorinfo", pass, "get sensor status for the specified sensors", WoxMc, L,
     {{"-s", "<sensor #>", "display details associated with a specific sensor", WoxMc, L},
      {"-G", "<generation>", "specifies the generation", WoxMc, L}}},
    {"getssninfo", pass, "display information about active sessions", A, L,
     {{"-A", "", "do not display data headers", A, L},
      {"-u", "<username>", "only display info associated with single user", A, L}}},
    {"getsvctag", pass, "display service tags", A, L,
     {{"-m", "<module>", "display service tag details for a specific module", A, L}}},
    {"getsysinfo", pass, "display general QEL and system information", A, L,
     {{"-d", "", "display QEL details only", A, L},
      {"-r", "", "display QEL details only", A, L},
      {"-w", "", "display watchdog information only", A, L},
      {"-s", "", "display host server details only", A, L},
      {"-A", "", "do not display headers or labels", A, L},
      {"-c", "", "display chassis details", WoxMc, L}}},
    {"gettracelog", spadm_gettracelog, "display QEL trace log entries", A, L,
     {{"-m", "", "display 24 lines at a time", A, L},
      {"-i", "", "display number of records in the trace log", A, L}}},
    {"localauthenable", spadm_localauthenable, "enable/disable local OS authentication", NotPumo4, L,
     {{"", "< TRUE | FALSE >", "", A, L}}},
    {"qeldump", spadm_qeldump, "dump QEL status and state information for debug", A, L,
     {{"-f", "<filename>", "save the dump to a file", A, L}}},
    {"setmnfgcfg", pass, "set manufacturing configuration mode", WoxMc, L, {{"", "<n>", "mode to set to", A, L}}},
    {"qelreset", spadm_qelreset, "reset the QEL", A, L,
     {{"", "[ hard | soft | graceful ] <delay in seconds>", "", A, L}}},
    {"qelresetcfg", spadm_prefixed, "reset the QEL to the default configuration", A, L, {}},
    {"serveraction", spadm_serveraction, "execute graceful/hard server reset, or power-on/off/cycle", A, L,
     {{"-s", "<sysNum>", "specifies a certain system number to which action applies", WoxMc, L},
      {"-d", "<delay>", "delay is number of seconds to wait before action is performed", A, L},
      {"-w", "<cycleWait>", "specifies number of seconds between cycle", WoxMc, L},
      {"", "<action>", "powerdown, powerup, powercycle, hardreset, graceshutdown, gracereboot", A, L}}},
    {"setassettag", pass, "set the specified asset tag", WoxMc, L,
     {{"-m", "<module>", "set asset tag of a specific module", WoxMc, L},
      {"", "<assetTag>", "specifies the asset tag", WoxMc, L}}},
    {"setled", pass, "set the state of the LEDs on a module", WoxMc, L,
     {{"-m", "<module>", "sets LED state of a specific module", WoxMc, L},
      {"-l", "<ledState>", "specifies the asset tag", WoxMc, L},
      {"", "<value>", "", WoxMc, L}}},
    {"setniccfg", pass, "set NIC configuration info", A, L,
     {{"-d", "", "enable DHCP on the QEL network interface controller", A, L},
      {"-s", " <ipAddress> <netmask> <gateway>", "specifies static IP NIC configuration settings", A, L},
      {"-o", "", "Disable the QEL network interface controller", A, L}}},
    {"setqel", spadm_setqel, "set hostname, OS name/type from host-to-QEL", A, L,
     {{"-t", "", "sets the time on the QEL according to current time on host", NotPumo4, L},
      {"-h", "", "set the hostname on the QEL based on host", A, L},
      {"-o", "", "sets the OS name on the QEL based on host", A, L},
      {"-T", "", "sets the OS type on the QEL based on host", A, L},
      {"-d", "", "display host parameters only (does not update QEL parameters)", A, L}}},
    {"setqeltime", spadm_setqeltime, "set the time on the Qel", NotPumo4, L,
     {{"-u", "<utctime>", "specifies the time in UTC format", NotPumo4, L},
      {"-o", "<offset>", "", NotPumo4, L},
      {"-d", "<yyyymmddhhmmss.mmmmmmoff>", "", NotPumo4, L},
      {"-s", "<offset>", "", NotPumo4, L}}},
    {"setsvctag", pass, "set a service tag", WoxMc, H,
     {{"-m", "<module> <svcCode> <svctag>", "module and service tag parameters to set", WoxMc, H}}},
    {"sslcertupload", spadm_sslcertupload, "upload a server or Active Directory trusted CA certificate", A, L,
     {{"-t", "<type>", "specifies the type of certificate to upload (0x1=server, 0x2=AD)", A, L},
      {"-f", "<filename>", "specifies the certificate file to upload", A, L}}},
    {"sslcertdownload", spadm_sslcertdownload, "download a server or Active Directory CA certificate", A, L,
     {{"-t", "<type>", "specifies the type of certificate to download (0x1=server, 0x2=AD)", A, L},
      {"-f", "<filename>", "specifies the name of the downloaded file on the local filesystem", A, L}}},
    {"sslcertview", pass, "view a server or Active Directory CA certificate", A, L,
     {{"-t", "<type>", "specifies type of certificate to view (0x1=server, 0x2=AD)", A, L},
      {"-A", "", "do not print headers or labels in output", A, L}}},
    {"sslcsrgen", spadm_sslcsrgen, "generate and download CSR from the QEL or check CSR status", A, L,
     {{"-g", "", "generate a CSR", A, L},
      {"-u", "", "download CSR to local filesystem (used with -f)", A, L},
      {"-f", "<filename>", "specifies output filename for generated CSR", A, L},
      {"-s", "", "displays status of sslcsrgen operation", A, L}}},
    {"testalphapage", spadm_prefixed, "test the QEL alpha numeric paging feature", NotPumo4, L,
     {{"-i", "<index>", "specifies the index of the user", NotPumo4, L},
      {"-u", "<username>", "specifies the user to receive page", NotPumo4, L}}},
    {"testemail", spadm_prefixed, "test the QEL e-mail feature", A, L,
     {{"-i", "<index>", "specifies the index of the user", A, L},
      {"-u", "<username>", "specifies the user to receive email", A, L}}},
    {"testnumpage", spadm_prefixed, "test the QEL numeric paging feature", NotPumo4, L,
     {{"-i", "<index>", "specifies the index of the user", NotPumo4, L},
      {"-u", "<username>", "specifies the user to receive email", NotPumo4, L}}},
    {"testtrap", spadm_testtrap, "test the QEL SNMP trap feature", A, L,
     {{"-i", "<index>", "specifies the index of the trap to test", A, L}}},
    {"version", spadm_version, "display the version info of KOVADI", A, L, {}},
    {"vmdisconnect", pass, "force virtual media disconnect", kCardPumo4, L, {}},
};

namespace {
// Counts rows up to the first null name, so the result is also the index of the first free row. It
// is constexpr because the assertion below needs the number while compiling; nothing is counted at
// run time.
constexpr int RowsInUse() {
  // The loop tests n against kSpadmRows before it reads a name. In a completely full table it
  // therefore stops at the bound, where reading one row further would not even compile in a
  // constant expression.
  int n = 0;
  while (n < kSpadmRows && spadm_cmdtable[n].name) ++n;
  // With rows 0 to 46 named, n has reached 47 when the loop ends. A zero-filled row placed between
  // named ones would end the count early, at that row's index.
  return n;
}
// Checks that the used slots of each named row stand together at the front, with no null option
// between two used ones. Code that walks the slots may then stop at the first null without losing
// a later option.
constexpr bool SlotsEndWithNull() {
  // Ends at the first null name, as RowsInUse does, so rows behind a gap would go unchecked here.
  // The count assertion covers that case, because a gap makes the count too small.
  for (int r = 0; r < kSpadmRows && spadm_cmdtable[r].name; ++r) {
    // Starts afresh for each row; carried over, the first row with spare slots would make the next
    // row's first option look misplaced.
    bool ended = false;
    // Visits the whole slot array, spare slots included, since stopping at the first null would
    // hide the very gap being searched for.
    for (const SpadmOption& o : spadm_cmdtable[r].options) {
      // Tests for a null pointer, not for empty text. In serveraction the slots run "-s", "-d",
      // "-w", "" and the last one still counts as used. Slots "-m", null, "-l" would set ended at
      // the second and fail at the third. A row that fills its whole array never sets ended and
      // passes too.
      if (!o.option) ended = true;
      else if (ended) return false;
    }
  }
  // Reached when no named row has a used slot behind a null one; rows with no options at all, such
  // as clrsel, pass because their slots are all null.
  return true;
}
}  // namespace
// Adding or removing a command means changing this number in the same edit, otherwise the build
// stops. That makes an accidentally lost row show up at compile time.
static_assert(RowsInUse() == 47, "the engine's table has 47 commands");
// Holds at compile time, so no handler or help routine has to repeat the check. Only the order of
// slots is covered; whether their texts agree with what a handler accepts is not.
static_assert(SlotsEndWithNull(), "option slots end at the first empty one");
