// The 53 classes of the object model, in registry order.
#include "objmodel/class_registry.h"
#include "objmodel/classes/alert_classes.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/classes/log_classes.h"
#include "objmodel/classes/directory_classes.h"
#include "objmodel/classes/network_classes.h"
#include "objmodel/classes/user_classes.h"

#include <string_view>

// Ties each class name to four functions: register and unregister for the class, then the same
// pair for its provider. The functions named here come from the class and provider files, and
// those of the class files shown are written by QEL_CLASS_FILE_DEF. A null row closes the table,
// so code can walk it without knowing the count. The table is constexpr, which lets
// NamesUniqueAndTerminated read it while compiling and stop the build on a repeated name or a gap.
// A class name stands both here and in its class file, so change the two together.
constexpr ClassRegistryEntry classRegistryTable[kClassRegistryRows + 1] = {
    {"OEM_VORN_QEL", OemQelClassRegister, OemQelClassUnregister, OemQelProviderRegister, OemQelProviderUnregister},
    {"OEM_VORN_System", OemSystemClassRegister, OemSystemClassUnregister, OemSystemProviderRegister, OemSystemProviderUnregister},
    {"OEM_VORN_NIC", OemNicClassRegister, OemNicClassUnregister, OemNicProviderRegister, OemNicProviderUnregister},
    {"OEM_VORN_DNS", OemDnsClassRegister, OemDnsClassUnregister, OemDnsProviderRegister, OemDnsProviderUnregister},
    {"OEM_VORN_ActiveDirectory", OemActiveDirectoryClassRegister, OemActiveDirectoryClassUnregister, OemActiveDirectoryProviderRegister, OemActiveDirectoryProviderUnregister},
    {"OEM_VORN_LDAP", OemLdapClassRegister, OemLdapClassUnregister, OemLdapProviderRegister, OemLdapProviderUnregister},
    {"OEM_VORN_LDAP_ROLE", OemLdapRoleClassRegister, OemLdapRoleClassUnregister, OemLdapRoleProviderRegister, OemLdapRoleProviderUnregister},
    {"OEM_VORN_SSAD", OemSsadClassRegister, OemSsadClassUnregister, OemSsadProviderRegister, OemSsadProviderUnregister},
    {"OEM_VORN_Alert", OemAlertClassRegister, OemAlertClassUnregister, OemAlertProviderRegister, OemAlertProviderUnregister},
    {"OEM_VORN_BMC", OemBmcClassRegister, OemBmcClassUnregister, OemBmcProviderRegister, OemBmcProviderUnregister},
    {"OEM_VORN_ConsoleRedirection", OemConsredClassRegister, OemConsredClassUnregister, OemConsredProviderRegister, OemConsredProviderUnregister},
    {"OEM_VORN_CSR", OemCsrClassRegister, OemCsrClassUnregister, OemCsrProviderRegister, OemCsrProviderUnregister},
    {"OEM_VORN_CSRData", OemCsrDataClassRegister, OemCsrDataClassUnregister, OemCsrDataProviderRegister, OemCsrDataProviderUnregister},
    {"OEM_VORN_Certificate", OemCertificateClassRegister, OemCertificateClassUnregister, OemCertificateProviderRegister, OemCertificateProviderUnregister},
    {"OEM_VORN_PEF", OemPefClassRegister, OemPefClassUnregister, OemPefProviderRegister, OemPefProviderUnregister},
    {"OEM_VORN_PET", OemPetClassRegister, OemPetClassUnregister, OemPetProviderRegister, OemPetProviderUnregister},
    {"OEM_VORN_Kovadi", OemKovadiClassRegister, OemKovadiClassUnregister, OemKovadiProviderRegister, OemKovadiProviderUnregister},
    {"OEM_VORN_Security", OemSecurityClassRegister, OemSecurityClassUnregister, OemSecurityProviderRegister, OemSecurityProviderUnregister},
    {"OEM_VORN_Sensor", OemSensorClassRegister, OemSensorClassUnregister, OemSensorProviderRegister, OemSensorProviderUnregister},
    {"OEM_VORN_Serial", OemSerialClassRegister, OemSerialClassUnregister, OemSerialProviderRegister, OemSerialProviderUnregister},
    {"OEM_VORN_SMCLP", OemSmclpClassRegister, OemSmclpClassUnregister, OemSmclpProviderRegister, OemSmclpProviderUnregister},
    {"OEM_VORN_SMTP", OemSmtpClassRegister, OemSmtpClassUnregister, OemSmtpProviderRegister, OemSmtpProviderUnregister},
    {"OEM_VORN_SNMP", OemSnmpClassRegister, OemSnmpClassUnregister, OemSnmpProviderRegister, OemSnmpProviderUnregister},
    {"OEM_VORN_SOL", OemSolClassRegister, OemSolClassUnregister, OemSolProviderRegister, OemSolProviderUnregister},
    {"OEM_VORN_SSH", OemSshClassRegister, OemSshClassUnregister, OemSshProviderRegister, OemSshProviderUnregister},
    {"OEM_VORN_Telnet", OemTelnetClassRegister, OemTelnetClassUnregister, OemTelnetProviderRegister, OemTelnetProviderUnregister},
    {"OEM_VORN_User", OemUserClassRegister, OemUserClassUnregister, OemUserProviderRegister, OemUserProviderUnregister},
    {"OEM_VORN_VirtualMedia", OemVirtualMediaClassRegister, OemVirtualMediaClassUnregister, OemVirtualMediaProviderRegister, OemVirtualMediaProviderUnregister},
    {"OEM_VORN_Watchdog", OemWatchdogClassRegister, OemWatchdogClassUnregister, OemWatchdogProviderRegister, OemWatchdogProviderUnregister},
    {"OEM_VORN_Webserver", OemWebserverClassRegister, OemWebserverClassUnregister, OemWebserverProviderRegister, OemWebserverProviderUnregister},
    {"OEM_VORN_IPMISerial", OemIpmiSerialClassRegister, OemIpmiSerialClassUnregister, OemIpmiSerialProviderRegister, OemIpmiSerialProviderUnregister},
    {"OEM_VORN_IPMILan", OemIpmiLanClassRegister, OemIpmiLanClassUnregister, OemIpmiLanProviderRegister, OemIpmiLanProviderUnregister},
    {"OEM_VORN_MessageLog", OemMessageLogClassRegister, OemMessageLogClassUnregister, OemMessageLogProviderRegister, OemMessageLogProviderUnregister},
    {"OEM_VORN_LogRecord", OemLogRecordClassRegister, OemLogRecordClassUnregister, OemLogRecordProviderRegister, OemLogRecordProviderUnregister},
    {"OEM_VORN_PowerSupply", OemPowerSupplyClassRegister, OemPowerSupplyClassUnregister, OemPowerSupplyProviderRegister, OemPowerSupplyProviderUnregister},
    {"OEM_VORN_IPv6LanNetworking", OemIpv6ClassRegister, OemIpv6ClassUnregister, OemIpv6ProviderRegister, OemIpv6ProviderUnregister},
    {"OEM_VORN_IPSec", OemIpSecClassRegister, OemIpSecClassUnregister, OemIpSecProviderRegister, OemIpSecProviderUnregister},
    {"OEM_VORN_Ike", OemIkeClassRegister, OemIkeClassUnregister, OemIkeProviderRegister, OemIkeProviderUnregister},
    {"OEM_VORN_IPv6URL", OemIpv6UrlClassRegister, OemIpv6UrlClassUnregister, OemIpv6UrlProviderRegister, OemIpv6UrlProviderUnregister},
    {"OEM_VORN_UserDomain", OemUserDomainClassRegister, OemUserDomainClassUnregister, OemUserDomainProviderRegister, OemUserDomainProviderUnregister},
    {"OEM_VORN_POWER", OemPowerClassRegister, OemPowerClassUnregister, OemPowerProviderRegister, OemPowerProviderUnregister},
    {"OEM_VORN_SmartCard", OemSmartCardClassRegister, OemSmartCardClassUnregister, OemSmartCardProviderRegister, OemSmartCardProviderUnregister},
    {"OEM_VORN_PETIpv6", OemPetIpv6ClassRegister, OemPetIpv6ClassUnregister, OemPetIpv6ProviderRegister, OemPetIpv6ProviderUnregister},
    {"OEM_VORN_RemoteImage", OemRemoteImageClassRegister, OemRemoteImageClassUnregister, OemRemoteImageProviderRegister, OemRemoteImageProviderUnregister},
    {"OEM_VORN_RemoteSyslog", OemRemoteSyslogClassRegister, OemRemoteSyslogClassUnregister, OemRemoteSyslogProviderRegister, OemRemoteSyslogProviderUnregister},
    {"OEM_VORN_LocalConfig", OemLocalConfigClassRegister, OemLocalConfigClassUnregister, OemLocalConfigProviderRegister, OemLocalConfigProviderUnregister},
    {"OEM_VORN_ServerInfo", OemServerInfoClassRegister, OemServerInfoClassUnregister, OemServerInfoProviderRegister, OemServerInfoProviderUnregister},
    {"OEM_VORN_PKSSH", OemPKSSHClassRegister, OemPKSSHClassUnregister, OemPKSSHProviderRegister, OemPKSSHProviderUnregister},
    {"OEM_VORN_SensorRedundancy", OemSensorRedundancyClassRegister, OemSensorRedundancyClassUnregister, OemSensorRedundancyProviderRegister, OemSensorRedundancyProviderUnregister},
    {"OEM_VORN_KinletSD", OemKinletSDClassRegister, OemKinletSDClassUnregister, OemKinletSDProviderRegister, OemKinletSDProviderUnregister},
    {"OEM_VORN_KinletPartition", OemKinletPartitionClassRegister, OemKinletPartitionClassUnregister, OemKinletPartitionProviderRegister, OemKinletPartitionProviderUnregister},
    {"OEM_VORN_KMS_Profile", OemKmsProfileClassRegister, OemKmsProfileClassUnregister, OemKmsProfileProviderRegister, OemKmsProfileProviderUnregister},
    {"OEM_VORN_SELLogging", OemSelLoggingClassRegister, OemSelLoggingClassUnregister, OemSelLoggingProviderRegister, OemSelLoggingProviderUnregister},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

namespace {
// Checks the table in one pass over the rows, comparing each name with those after it, and then
// looks at the end row. It has to stay constexpr because its caller is a static_assert, so it
// costs nothing at run time. It looks at names only: the register and unregister functions of a
// class have the same signature, so swapping them in a row still compiles, and their column order
// must be kept by hand.
constexpr bool NamesUniqueAndTerminated() {
  // The bound is the declared row count and not the array size, which is one larger. With 53
  // classes i runs from 0 to 52, and index 53 is left for the end row test after the loop. Adding
  // a class means raising kClassRegistryRows as well: without that, the 55 initialisers no longer
  // fit the 54 elements and the compiler rejects the table.
  for (size_t i = 0; i < kClassRegistryRows; ++i) {
    // Elements without an initialiser are zeroed, so a count set too high leaves null names inside
    // the checked range. A null name in row 0 returns false here. One in a later row is met
    // earlier, as the right-hand name of the comparison below while i is still 0; reading through
    // it is not a constant expression, so the build stops in that case too.
    if (classRegistryTable[i].className == nullptr) return false;
    // Starting at i + 1 keeps a row from being compared with itself and visits each pair once, 53
    // * 52 / 2 = 1378 comparisons for the full table. The string_view makes this a comparison of
    // text, where two plain char pointers would be compared by address. Length and case both
    // count, so OEM_VORN_CSR and OEM_VORN_CSRData are different names, as are OEM_VORN_PET and
    // OEM_VORN_PETIpv6.
    for (size_t j = i + 1; j < kClassRegistryRows; ++j)
      if (std::string_view(classRegistryTable[i].className) == classRegistryTable[j].className) return false;
  }
  // Index 53 is the last element of the array. This fails if a real class takes the place of the
  // null row, which would leave a walk that looks for a null name with nothing to stop it.
  return classRegistryTable[kClassRegistryRows].className == nullptr;
}
// Turns a broken table into a build error. The table has to be fully defined above this line,
// since the check reads its contents during compilation.
static_assert(NamesUniqueAndTerminated());
}  // namespace
