// The maker's IANA enterprise number, shared by the extended configuration
// and the SEL decoder's controller identity.
#include "access/extcfg.h"

const uint8_t IPMI_QEL_IANA[3] = {0xD9, 0x7E, 0x00};
