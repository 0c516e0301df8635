// The simulated controller's certificate work over libcrypto: parsing
// uploads, the readable view and signing requests from a key it keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qelsim {

bool X509Parses(std::span<const uint8_t> bytes);
bool PrivateKeyParses(std::span<const uint8_t> bytes);
// "subject=/C=../CN=..\nissuer=/..\nserial=HEX\nnotBefore=..\nnotAfter=..\n";
// nothing when the bytes are no certificate (PEM or DER).
std::optional<std::string> X509View(std::span<const uint8_t> bytes);
// A PEM request for the subject fields (name, value), signed by `keyPem`
// (made and returned in it when empty); nothing on failure.
std::optional<std::string> MakeCsr(const std::vector<std::pair<std::string, std::string>>& subject, unsigned bits,
                                   std::string* keyPem);

}  // namespace qelsim
