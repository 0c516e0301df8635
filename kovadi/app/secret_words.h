// The words of kovadi's command line that carry a secret: the login -p of a
// remote run and the passwords, PINs and keys given to subcommands, found as
// the option scanners that read them find them.
#pragma once

#include <cstddef>
#include <vector>

struct KovadiSecretWord {
  int index;      // the word in argv
  size_t offset;  // where the secret begins in it ("-pSECRET": 2)
  bool operator==(const KovadiSecretWord&) const = default;
};

// Every secret of the command line, in no particular order; a word found by
// more than one scanner is listed once.
std::vector<KovadiSecretWord> KovadiFindSecretWords(int argc, char** argv);
// Zeroes them in the argument text; the run goes on with its own copy.
void KovadiWipeSecretWords(int argc, char** argv);
