// The controller's command-line interpreter behind the pass-through: the
// certificate, key and CSR commands over the stored files and the few
// configuration objects the pass-through properties speak to.
#pragma once

#include <string>

namespace qelsim {

// The reply text of one command line ("kovadi <subcommand> ...").
std::string KcsPtRunCommand(const std::string& line);
// The line as journalled: the value after -p is masked.
std::string KcsPtJournalText(const std::string& line);

}  // namespace qelsim
