// The engine's option scanner: a getopt with a position inside the word.
#include <cstring>

#include "legacy/engine/spadm.h"

namespace spadm {
// Scans options one character at a time, so letters can share a word. The next word and the place
// inside it persist between calls, so spadm_getopt_reset must come before each new scan.
int optind = 1;
char* optarg = nullptr;
}  // namespace spadm

namespace {
int g_position = 1;

void NextCharacter(char** argv) {
  if (argv[spadm::optind][++g_position] == '\0') {
    ++spadm::optind;
    g_position = 1;
  }
}
}  // namespace

void spadm_getopt_reset() {
  spadm::optind = 1;
  spadm::optarg = nullptr;
  g_position = 1;
}

int spadm_getopt(int argc, char** argv, const char* options) {
  using spadm::optarg;
  using spadm::optind;
  if (g_position == 1) {
    if (optind >= argc || !argv[optind] || argv[optind][0] != '-' || argv[optind][1] == '\0') return -1;
    if (std::strcmp(argv[optind], "--") == 0) {
      ++optind;
      return -1;
    }
  }
  const char c = argv[optind][g_position];
  // A colon is syntax in the option list and is refused as a letter.
  const char* spec = c == ':' ? nullptr : std::strchr(options, c);
  if (!spec) {
    spadm_printf(kSpadmErr, "%s ERROR: illegal option -- %c\n", g_hdr, c);
    NextCharacter(argv);
    return '?';
  }
  if (spec[1] == ':') {
    // The rest of the word is the argument if there is one: "-fdump" and "-f dump" give the same
    // result.
    if (argv[optind][g_position + 1] != '\0') {
      optarg = &argv[optind][g_position + 1];
      ++optind;
    } else if (optind + 1 >= argc) {
      spadm_printf(kSpadmErr, "%s ERROR: option requires an argument -- %c\n", g_hdr, c);
      ++optind;
      g_position = 1;
      return '?';
    } else {
      optarg = argv[optind + 1];
      optind += 2;
    }
    g_position = 1;
    return c;
  }
  optarg = nullptr;
  NextCharacter(argv);
  return c;
}
