// Class files of the console and access services: OEM_VORN_Serial,
// OEM_VORN_IPMISerial, OEM_VORN_SOL, OEM_VORN_ConsoleRedirection,
// OEM_VORN_Telnet, OEM_VORN_SSH, OEM_VORN_Webserver, OEM_VORN_Kovadi and
// OEM_VORN_SMCLP. The telnet and SSH tables follow the controller kind.
#include "access/identity.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/classes/qualifiers.h"

namespace {

// Shared by the serial, IPMI serial and SOL tables, so a rate added or removed here changes all
// three classes. Each of them defaults to "115200", which has to stay in the list.
constexpr QualifierEntry kBaudRates[] = {QEL_Q("ValueMap", kTypeString, "9600,19200,57600,115200"),
                                         QEL_QUALIFIER_END};
// Code and label pair by position: 2 is User, 3 is Operator and 4 is Admin. IPMI serial starts at
// "4", Admin, while SOL starts at "2", User.
constexpr QualifierEntry kPrivLimit[] = {QEL_Q("ValueMap", kTypeString, "2,3,4"),
                                         QEL_Q("Values", kTypeString, "User,Operator,Admin"), QEL_QUALIFIER_END};
// Read-only session counts of 0 to 4.
constexpr QualifierEntry kSessions[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Min", kTypeUint32, "0"),
                                        QEL_Q("Max", kTypeUint32, "4"), QEL_QUALIFIER_END};

// OEM_VORN_Serial
constexpr QualifierEntry oemSerialClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage serial configurations");
// The default shell type "2" is the upper end of this range.
constexpr QualifierEntry kShellType[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "2"),
                                         QEL_QUALIFIER_END};
// Zero is inside the range, and the default of 300 lies well below the upper end of 1920. The
// Kovadi class has the same upper end but starts at 10.
constexpr QualifierEntry kSerialIdle[] = {QEL_Q("Min", kTypeUint32, "0"), QEL_Q("Max", kTypeUint32, "1920"),
                                          QEL_QUALIFIER_END};
// The limit applies to the spelled-out text. The default <CR>~. counts as six characters of the
// 16, because <CR> is written as four characters and not as one control character.
constexpr QualifierEntry kEscapeKey[] = {QEL_Q("MaxLen", kTypeUint32, "16"), QEL_QUALIFIER_END};
// The default "8192" is the upper bound itself, so lowering Max means lowering the default in the
// serial table too.
constexpr QualifierEntry kHistBuf[] = {QEL_Q("Min", kTypeUint32, "0"), QEL_Q("Max", kTypeUint32, "8192"),
                                       QEL_QUALIFIER_END};
constexpr QualifierEntry kLoginCommand[] = {QEL_Q("MaxLen", kTypeUint32, "128"), QEL_QUALIFIER_END};
// Each row gives a name, a default written as text, a type and a qualifier list. A null list means
// the property carries no marks or limits, as with Enabled. New rows belong before the end row,
// since anything after it would not be reached by a walk that stops there.
constexpr ClassPropertyEntry oemSerialClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"BaudRate", "115200", kTypeString, kBaudRates},
    {"ShellType", "2", kTypeUint8, kShellType},
    {"RedirectEnabled", "0", kTypeBoolean, nullptr},
    {"MaxSessions", "1", kTypeUint8, kSessions},
    {"IdleTimeout", "300", kTypeUint16, kSerialIdle},
    {"AuthDisabled", "0", kTypeBoolean, nullptr},
    {"EscapeKey", "<CR>~.", kTypeString, kEscapeKey},
    {"HistBufSize", "8192", kTypeUint16, kHistBuf},
    {"LoginCommand", "", kTypeString, kLoginCommand},
    QEL_PROPERTY_END,
};

// OEM_VORN_IPMISerial
constexpr QualifierEntry oemIpmiSerialClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage serial configurations");
// 0 is Terminal, the default, and 1 is Basic.
constexpr QualifierEntry kConnectionMode[] = {QEL_Q("ValueMap", kTypeString, "0,1"),
                                              QEL_Q("Values", kTypeString, "Terminal,Basic"), QEL_QUALIFIER_END};
// 0 is None, the default, and 1 is CTS/RTS.
constexpr QualifierEntry kFlowControl[] = {QEL_Q("ValueMap", kTypeString, "0,1"),
                                           QEL_Q("Values", kTypeString, "None,CTS/RTS"), QEL_QUALIFIER_END};
// The only comma is the separator, so 0 stands for <DEL> and 1 for the whole three-part sequence
// <BKSP><SP><BKSP>.
constexpr QualifierEntry kDeleteControl[] = {QEL_Q("ValueMap", kTypeString, "0,1"),
                                             QEL_Q("Values", kTypeString, "<DEL>,<BKSP><SP><BKSP>"), QEL_QUALIFIER_END};
// Six codes pair with six labels: 0 is None, 1 is <CR-LF>, 2 is NULL, 3 is <CR>, 4 is <LF-CR> and
// 5 is <LF>. Inserting a label in the middle would shift the meaning of the codes after it.
constexpr QualifierEntry kNewLine[] = {QEL_Q("ValueMap", kTypeString, "0,1,2,3,4,5"),
                                       QEL_Q("Values", kTypeString, "None,<CR-LF>,NULL,<CR>,<LF-CR>,<LF>"),
                                       QEL_QUALIFIER_END};
// Numbered separately from kNewLine: 1 is <CR> here but <CR-LF> there, so codes cannot be carried
// from one property to the other.
constexpr QualifierEntry kInputNewLine[] = {QEL_Q("ValueMap", kTypeString, "1,2"),
                                            QEL_Q("Values", kTypeString, "<CR>,NULL"), QEL_QUALIFIER_END};
// The coded properties store the code and not its label. FlowControl "0", for example, reads as
// None through kFlowControl, and ChannelPrivLimit "4" reads as Admin through kPrivLimit.
constexpr ClassPropertyEntry oemIpmiSerialClassPropertyTable[] = {
    {"ConnectionMode", "0", kTypeUint8, kConnectionMode},
    {"BaudRate", "115200", kTypeString, kBaudRates},
    {"FlowControl", "0", kTypeUint8, kFlowControl},
    {"ChannelPrivLimit", "4", kTypeUint8, kPrivLimit},
    {"LineEdit", "0", kTypeBoolean, nullptr},
    {"DeleteControl", "0", kTypeUint8, kDeleteControl},
    {"EchoControl", "0", kTypeBoolean, nullptr},
    {"HandshakeControl", "0", kTypeBoolean, nullptr},
    {"NewLineSequence", "0", kTypeUint8, kNewLine},
    {"InputNLSequence", "0", kTypeUint8, kInputNewLine},
    QEL_PROPERTY_END,
};

// OEM_VORN_SOL
constexpr QualifierEntry oemSolClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage SOL configurations");
// Covers AccumulateInterval and SendThreshold. 255 is the largest value a uint8 can hold, and the
// range leaves out zero. Their defaults, 10 and 100, lie inside it.
constexpr QualifierEntry kSolByte[] = {QEL_Q("Min", kTypeString, "1"), QEL_Q("Max", kTypeString, "255"),
                                       QEL_QUALIFIER_END};
// Enabled starts at "1" here, unlike the serial, telnet and SSH tables, where it starts at "0".
constexpr ClassPropertyEntry oemSolClassPropertyTable[] = {
    {"Enabled", "1", kTypeBoolean, nullptr},
    {"BaudRate", "115200", kTypeString, kBaudRates},
    {"ChannelPrivLimit", "2", kTypeUint8, kPrivLimit},
    {"AccumulateInterval", "10", kTypeUint8, kSolByte},
    {"SendThreshold", "100", kTypeUint8, kSolByte},
    QEL_PROPERTY_END,
};

// OEM_VORN_ConsoleRedirection
constexpr QualifierEntry oemConsredClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Console Redirection services");
// Not the same as kSessions: it has no Read mark and starts at 1, so the session limit is declared
// as a setting with at least one session. The default of 4 is the upper end.
constexpr QualifierEntry kCrMaxSessions[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "4"),
                                             QEL_QUALIFIER_END};
constexpr QualifierEntry kCrActive[] = {QEL_Q("Read", kTypeUint32, ""), QEL_QUALIFIER_END};
// The range starts just above the system ports, 0 to 1023, and ends at the largest uint16 value.
// Both console ports use it, with defaults 5900 and 5905.
constexpr QualifierEntry kCrPort[] = {QEL_Q("Min", kTypeUint32, "1024"), QEL_Q("Max", kTypeUint32, "65535"),
                                      QEL_QUALIFIER_END};
constexpr QualifierEntry kCrJava[] = {QEL_Q("ValueMap", kTypeString, "0,1"), QEL_QUALIFIER_END};
// States the same range twice, as Min and Max and as the codes 0 to 2, so a new access level has
// to extend both and the labels. The default "2" reads as Full Access.
constexpr QualifierEntry kCrAccess[] = {QEL_Q("Min", kTypeUint32, "0"), QEL_Q("Max", kTypeUint32, "2"),
                                        QEL_Q("ValueMap", kTypeString, "0,1,2"),
                                        QEL_Q("Values", kTypeString, "Deny,Read Only,Full Access"), QEL_QUALIFIER_END};
// Neighbouring rows differ in what a client may change: MaxSessions carries a range of 1 to 4,
// while the two port rows share kCrPort, so narrowing that range affects both.
constexpr ClassPropertyEntry oemConsredClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"MaxSessions", "4", kTypeUint32, kCrMaxSessions},
    {"ActiveSessions", "0", kTypeUint32, kCrActive},
    {"KMPortNumber", "5900", kTypeUint16, kCrPort},
    {"VideoPortNumber", "5905", kTypeUint16, kCrPort},
    {"EncryptionEnabled", "1", kTypeBoolean, nullptr},
    {"LocalServerVideo", "0", kTypeBoolean, nullptr},
    {"IEConsoleRedirectUsesJava", "0", kTypeString, kCrJava},
    {"Post_Disable", "0", kTypeBoolean, nullptr},
    {"Local_disable", "0", kTypeBoolean, nullptr},
    {"AccessPrivilege", "2", kTypeUint16, kCrAccess},
    QEL_PROPERTY_END,
};

// OEM_VORN_Telnet and OEM_VORN_SSH: the idle time-out default by kind.
constexpr QualifierEntry kServiceIdle[] = {QEL_Q("Min", kTypeUint32, "0"), QEL_Q("Max", kTypeUint32, "10800"),
                                           QEL_QUALIFIER_END};
// Starts at 1 and not at 1024 as kCrPort does, because the telnet and SSH defaults, 23 and 22, are
// system ports.
constexpr QualifierEntry kServicePort[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "65535"),
                                           QEL_QUALIFIER_END};
constexpr QualifierEntry oemTelnetClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage telnet configurations");
// Expands to a whole initialiser, outer braces and end row included, so that the two telnet tables
// can differ in one default only. The argument is a string literal such as "1800", because
// defaults are stored as text, and it should lie within the 0 to 10800 of kServiceIdle.
#define QEL_TELNET_TABLE(idle)                                                                      \
  {                                                                                                 \
    {"Enabled", "0", kTypeBoolean, nullptr}, {"MaxSessions", "4", kTypeUint8, kSessions},           \
        {"ActiveSessions", "0", kTypeUint8, kSessions}, {"IdleTimeout", idle, kTypeUint16, kServiceIdle}, \
        {"PortNumber", "23", kTypeUint16, kServicePort}, {"7fBackspaceEnabled", "0", kTypeBoolean, nullptr}, \
        QEL_PROPERTY_END                                                                            \
  }
constexpr QualifierEntry oemSshClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage SSH configurations");
// Works like QEL_TELNET_TABLE but has five properties where telnet has six, since
// 7fBackspaceEnabled exists for telnet alone. Each expansion gives six entries with the end row.
#define QEL_SSH_TABLE(idle)                                                                         \
  {                                                                                                 \
    {"Enabled", "0", kTypeBoolean, nullptr}, {"MaxSessions", "4", kTypeString, kSessions},          \
        {"ActiveSessions", "0", kTypeUint8, kSessions}, {"IdleTimeout", idle, kTypeUint16, kServiceIdle}, \
        {"PortNumber", "22", kTypeUint16, kServicePort}, QEL_PROPERTY_END                           \
  }

// OEM_VORN_Webserver
constexpr QualifierEntry oemWebserverClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage webserver configurations");
// The lower end is 60, so zero is outside the range here, while kServiceIdle lets telnet and SSH
// go down to 0.
constexpr QualifierEntry kWebIdle[] = {QEL_Q("Min", kTypeUint32, "60"), QEL_Q("Max", kTypeUint32, "10800"),
                                       QEL_QUALIFIER_END};
// Used for both the HTTP and the HTTPS port. The bound equals the largest value of their uint16
// type.
constexpr QualifierEntry kWebPort[] = {QEL_Q("Max", kTypeUint32, "65535"), QEL_QUALIFIER_END};
// The defaults 80 and 443 are the standard HTTP and HTTPS ports. The idle default of 1800 matches
// the Pumo5 telnet and SSH tables, but it is written separately and does not follow them.
constexpr ClassPropertyEntry oemWebserverClassPropertyTable[] = {
    {"Enabled", "1", kTypeBoolean, nullptr},
    {"MaxSessions", "4", kTypeUint8, kSessions},
    {"ActiveSessions", "0", kTypeUint8, kSessions},
    {"IdleTimeout", "1800", kTypeUint16, kWebIdle},
    {"HttpPortNumber", "80", kTypeUint16, kWebPort},
    {"HttpsPortNumber", "443", kTypeUint16, kWebPort},
    QEL_PROPERTY_END,
};

// OEM_VORN_Kovadi
constexpr QualifierEntry oemKovadiClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage KOVADI access point configurations");
// Zero is outside this range, which starts at 10. The default of 300 fits.
constexpr QualifierEntry kKovadiIdle[] = {QEL_Q("Min", kTypeUint32, "10"), QEL_Q("Max", kTypeUint32, "1920"),
                                          QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemKovadiClassPropertyTable[] = {
    {"Enabled", "", kTypeBoolean, nullptr},
    {"MaxSessions", "4", kTypeUint32, kSessions},
    {"ActiveSessions", "0", kTypeUint32, kSessions},
    {"IdleTimeout", "300", kTypeUint32, kKovadiIdle},
    QEL_PROPERTY_END,
};

// OEM_VORN_SMCLP
constexpr QualifierEntry oemSmclpClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage SM-CLP access point configurations");
// Marks the SM-CLP session counts read only without giving a range, where the other services use
// kSessions with its 0 to 4.
constexpr QualifierEntry kReadFlag[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_QUALIFIER_END};
// IdleTimeout has no qualifier list, so its uint16 type is the only limit this table states for
// it.
constexpr ClassPropertyEntry oemSmclpClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"MaxSessions", "4", kTypeUint8, kReadFlag},
    {"ActiveSessions", "0", kTypeUint8, kReadFlag},
    {"IdleTimeout", "60", kTypeUint16, nullptr},
    QEL_PROPERTY_END,
};

}  // namespace

// The zero default is valid because kServiceIdle starts at 0. It applies to telnet on kind 1; SSH
// on the same kind starts at 60.
const ClassPropertyEntry oemTelnetClassTovikPropertyTable[] = QEL_TELNET_TABLE("0");
// Pumo5 telnet and SSH both start at 1800, given in two separate places.
const ClassPropertyEntry oemTelnetClassPumo5PropertyTable[] = QEL_TELNET_TABLE("1800");
const ClassPropertyEntry oemSshClassTovikPropertyTable[] = QEL_SSH_TABLE("60");
const ClassPropertyEntry oemSshClassPumo5PropertyTable[] = QEL_SSH_TABLE("1800");

// Each use below creates the two functions that the registry row of the class points to. The first
// argument has to match the function names there, as OemConsred does for
// OEM_VORN_ConsoleRedirection.
QEL_CLASS_FILE_DEF(OemSerial, "OEM_VORN_Serial", oemSerialClassPropQualifierTable, oemSerialClassPropertyTable)
QEL_CLASS_FILE_DEF(OemIpmiSerial, "OEM_VORN_IPMISerial", oemIpmiSerialClassPropQualifierTable,
                   oemIpmiSerialClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSol, "OEM_VORN_SOL", oemSolClassPropQualifierTable, oemSolClassPropertyTable)
QEL_CLASS_FILE_DEF(OemConsred, "OEM_VORN_ConsoleRedirection", oemConsredClassQualifierTable,
                   oemConsredClassPropertyTable)
const ClassPropertyEntry* OemTelnetClassPropertyTable() {
  // Kind 1 gets the table with idle default 0, and every other value gets the one with 1800. The
  // rows are otherwise the same, so the choice affects nothing but that default.
  return getQelType() == 1 ? oemTelnetClassTovikPropertyTable : oemTelnetClassPumo5PropertyTable;
}
const ClassPropertyEntry* OemSshClassPropertyTable() {
  // Makes the same test as the telnet function, with 60 for kind 1 and 1800 otherwise. A new
  // controller kind has to be considered in both.
  return getQelType() == 1 ? oemSshClassTovikPropertyTable : oemSshClassPumo5PropertyTable;
}

// The call in the last argument ends up in the body of OemTelnetClassRegister, so the controller
// kind is read when the class is registered. The SSH line below works the same way, and both table
// functions must be declared before these uses.
QEL_CLASS_FILE_DEF(OemTelnet, "OEM_VORN_Telnet", oemTelnetClassPropQualifierTable, OemTelnetClassPropertyTable())
QEL_CLASS_FILE_DEF(OemSsh, "OEM_VORN_SSH", oemSshClassPropQualifierTable, OemSshClassPropertyTable())
QEL_CLASS_FILE_DEF(OemWebserver, "OEM_VORN_Webserver", oemWebserverClassPropQualifierTable,
                   oemWebserverClassPropertyTable)
QEL_CLASS_FILE_DEF(OemKovadi, "OEM_VORN_Kovadi", oemKovadiClassPropQualifierTable, oemKovadiClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSmclp, "OEM_VORN_SMCLP", oemSmclpClassPropQualifierTable, oemSmclpClassPropertyTable)
