// Format NVM and the secure erase of every namespace.
#include <vector>

#include "common/byteorder.h"
#include "device/debug_log.h"
#include "device/nvme_admin.h"
#include "device/nvme_interface.h"

using namespace nvme_admin;

// Erases a drive by sending Format NVM to its namespaces. ExecuteSecureErase reads the controller
// data to see whether format and a cryptographic erase are supported, then, namespace by
// namespace, derives the settings from the current format, checks them against the reported
// capabilities and passes them to ExecuteNVMeFormatCmd, which packs them into CDW10. Checks and
// formats alternate, so an error at namespace 3 returns with 1 and 2 already formatted.
uint32_t CNVMeInterface::ExecuteNVMeFormatCmd(uint32_t nsid, uint32_t secureErase, uint32_t pil,
                                              uint32_t pi, uint32_t metadataSetting,
                                              uint32_t lbaFormat) {
  NVME_DEBUG("NSID :%d\n\n", int(nsid));
  NVME_DEBUG("Secure Erase Settings :%d\n\n", int(secureErase));
  NVME_DEBUG("ProtInfoLoc(PIL) :%d\n\n", int(pil));
  NVME_DEBUG("ProtInfoType(PI) :%d\n\n", int(pi));
  NVME_DEBUG("MetaDataSettings(MS) :%d\n\n", int(metadataSetting));
  NVME_DEBUG("ReqLBAFormat(LBA Num) :%d\n\n", int(lbaFormat));
  // Each value is masked to its field, so an oversized one cannot spill into its neighbour. LBA
  // format 1, metadata setting 1 and secure erase 1 give 0x001 | 0x010 | 0x200 = 0x211.
  const uint32_t dword10 = (lbaFormat & 0xF) | ((metadataSetting & 1) << 4) | ((pi & 7) << 5) |
                           ((pil & 1) << 8) | ((secureErase & 7) << 9);
  usr_io io;
  io.SetOpcode(kOpFormatNvm);
  io.SetNamespaceId(nsid);
  io.SetCdw10(dword10);
  io.SetSelector(uint8_t(nsid & 0xFF));
  io.SetTimeoutMicroseconds(kLongTimeoutUs);
  NVME_DEBUG("Opcode      : %u\n\n", unsigned(kOpFormatNvm));
  NVME_DEBUG("Format Option : %x\n\n", dword10);
  const uint32_t rc = Nvme_AdminPassthru(m_handle, &io);
  NVME_DEBUG("Secure Erase\n\n");
  return rc;
}

uint32_t CNVMeInterface::ExecuteSecureErase(uint32_t secureErase) {
  std::vector<uint8_t> id(kIdentifySize, 0);
  uint32_t rc = ExecuteNVMeIDRequest(1, id.data(), 0);
  if (rc != 0) {
    NVME_DEBUG("NVMe Identify command failed\n\n");
    return rc;
  }
  if (!(id[kIdOacs] & kOacsFormat)) {
    NVME_DEBUG("Format NVMe command not supported\n\n");
    return kNotSupported;
  }
  const uint8_t fna = id[kIdFna];
  if (secureErase == 2 && !(fna & kFnaCryptoErase)) {
    NVME_DEBUG("NVMe Secure Erase criptographic Erase Not Supported\n\n");
    return kNotSupported;
  }
  // With both bits set one format reaches every namespace, so the loop runs for namespace 1 alone;
  // otherwise each namespace up to NN gets its own.
  const bool oneFormat = (fna & kFnaAllNamespaces) && (fna & kFnaEraseAllNamespaces);
  const uint32_t formats = oneFormat ? 1 : qel::GetLe32(&id[kIdNn]);
  std::vector<uint8_t> ns(kIdentifySize, 0);
  for (uint32_t n = 1; n <= formats; ++n) {
    rc = ExecuteNVMeIDRequest(0, ns.data(), n);
    if (rc != 0) {
      NVME_DEBUG("NVMe Identify command failed\n\n");
      return rc;
    }
    const uint32_t lbaf = ns[kNsFlbas] & 0xF;
    const uint8_t mc = ns[kNsMc], dpc = ns[kNsDpc], dps = ns[kNsDps];
    uint32_t mset = 1;
    // Each LBA format entry takes four bytes and starts with its metadata size; format 2 is read
    // at 128 + 8 = 136. Only a format with metadata takes the setting from bit 4 of FLBAS.
    if (qel::GetLe16(&ns[kNsLbaf + 4 * lbaf]) != 0) {
      mset = (ns[kNsFlbas] >> 4) & 1;
      if (mset == 0 && !(mc & 2)) {
        NVME_DEBUG("Format NVMe command validation failed. Incorrect Meta data setting Meta Data Thru Separate Buffer\n\n");
        return kNotSupported;
      }
    }
    if (mset == 1 && !(mc & 1)) {
      NVME_DEBUG("Format NVMe command validation failed. Incorrect Meta data setting Meta Data with EXT LBA\n\n");
      return kNotSupported;
    }
    const uint32_t pi = dps & 7;
    // Types 1 to 3 map to DPC bits 0 to 2, so type 3 tests mask 4. Type 0 means no protection and
    // skips this and the position checks.
    if (pi >= 1 && pi <= 3 && !(dpc & (1u << (pi - 1)))) {
      NVME_DEBUG("Format NVMe command validation failed. Type %u Protect Info Not Supported\n\n", pi);
      return kNotSupported;
    }
    const uint32_t pil = (dps >> 3) & 1;
    if (pi >= 1 && pi <= 3) {
      if (pil == 1 && !(dpc & 8)) {
        NVME_DEBUG("Format NVMe command validation failed. PIL at Meta data begining Not Supported\n\n");
        return kNotSupported;
      }
      if (pil == 0 && !(dpc & 16)) {
        NVME_DEBUG("Format NVMe command validation failed. PIL at Meta data end Not Supported\n\n");
        return kNotSupported;
      }
    }
    // NLBAF is zero-based, so an index equal to it is still valid.
    if (lbaf > ns[kNsNlbaf]) {
      NVME_DEBUG("Format NVMe command validation failed. current LBAF exceeds MAX LBAF Supported\n\n");
      return kNotSupported;
    }
    rc = ExecuteNVMeFormatCmd(n, secureErase, pil, pi, mset, lbaf);
    if (rc != 0) {
      NVME_DEBUG("NVMe Secure Erase command failed\n\n");
      return rc;
    }
  }
  return 0;
}
