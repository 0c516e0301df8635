/*
 * Saves whole files by leaving the writing and renaming to the shared file service. What it adds
 * is the temporary-name infix, a readable text for a refused link and a trace line when the owner
 * was not kept. CfgTempFile serves callers that write through a stream and then commit;
 * CfgSaveWholeFile takes bytes already in memory.
 */
#include "base/cfgtempfile.h"

#include "base/trace.h"

namespace {
constexpr char kTempInfix[] = "_kovadi.tmp";
}  // namespace

std::string CfgLinkRefusalText(const std::string& link) {
  return "Not following the link " + link + ": it belongs to another user in a world-writable sticky folder.";
}

CfgTempFile::CfgTempFile(const std::string& target) : file_(target, kTempInfix) {
  if (!file_.refusedLink().empty()) refusal_ = CfgLinkRefusalText(file_.refusedLink());
}

void CfgTempFile::TraceOwner() const {
  if (!file_.ownerKept()) QEL_TRACE_DEBUG("owner of %s not kept\n", target().c_str());
}

bool CfgTempFile::Commit(const struct stat& like) {
  const bool done = file_.Commit(like);
  // Asked after the commit has run; a lost owner is traced but does not change the result.
  TraceOwner();
  return done;
}

bool CfgTempFile::CommitKeepingMode(mode_t fresh) {
  const bool done = file_.CommitKeepingMode(fresh);
  TraceOwner();
  return done;
}

CfgSaveResult CfgSaveWholeFile(const std::string& path, const void* data, size_t length, std::string* refusal) {
  std::string link;
  const CfgSaveResult saved = qel::SaveWholeFile(path, data, length, kTempInfix, 0600, &link);
  if (saved == CfgSaveResult::kLinkRefused && refusal != nullptr) *refusal = CfgLinkRefusalText(link);
  return saved;
}
