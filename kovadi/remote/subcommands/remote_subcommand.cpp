/*
 * Runs one controller command over the caller's session and returns a RemoteExecResult, which the
 * print helpers turn into messages. A result starts with exchanged false and code 1, so each early
 * return already counts as a failure in ok(). The reply is copied out of a temporary buffer, so it
 * outlives the call.
 */
#include "remote/subcommands/remote_subcommand.h"

#include <cstdio>
#include <memory>
#include <new>

#include "common/nowait_file.h"

RemoteExecResult RemoteExec(XmlHttpSession** session, const std::string& command, size_t capacity) {
  return RemoteExec(session, command, capacity, command);
}

RemoteExecResult RemoteExec(XmlHttpSession** session, const std::string& command, size_t capacity,
                            const std::string& traced) {
  RemoteExecResult result;
  if (session == nullptr || *session == nullptr) {
    QEL_TRACE_ASSERT();
    return result;
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
  if (!buffer) {
    result.noMemory = true;
    return result;
  }
  QEL_TRACE_DEBUG("exec: %s\n", traced.c_str());
  const int rc = xmlHttpExec(*session, command.c_str(), buffer.get(), capacity, &result.code);
  if (rc != XMLHTTP_OK) {
    QEL_TRACE_ERROR("exec failed, rc = %d\n", rc);
    return result;
  }
  result.exchanged = true;
  // The assignment copies up to the first NUL, so the output ends there however large the capacity
  // was.
  result.output = buffer.get();
  return result;
}

void RemotePrintRefusal(const RemoteExecResult& result) {
  if (!result.output.empty())
    KovadiPrint("%s", result.output.c_str());
  else
    KovadiPrintError("Firmware failed request rc = %08x", result.code);
}

void RemotePrintOutput(const RemoteExecResult& result) {
  if (!result.output.empty()) KovadiPrint("%s", result.output.c_str());
}

int RemoteExchangeFailed() {
  KovadiPrintError("Unable to run the command on the QEL.");
  return 1;
}

void RemotePrintLineEraser() { KovadiPrintPartial("\r%77s\r", ""); }

long long RemoteFileSize(const char* path) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(qel::FopenReadNoWait(path, qel::kFileRegular), std::fclose);
  if (!file) return -1;
  // Read through once: the size is what an upload would send.
  char chunk[65536];
  long long total = 0;
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) total += (long long)got;
  // fread returns 0 both at the end of the file and on an error, so ferror decides whether the
  // count is complete. An empty file gives 0, not -1.
  return std::ferror(file.get()) ? -1 : total;
}

bool RemoteFileExists(const char* path) { return FileExists(path) != 0; }
