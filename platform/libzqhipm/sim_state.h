// State of the simulated controller: a directory named by QELSIM_STATE
// (default /tmp/qelsim-state, kept private: platform/state/state_folder.h) holding a small
// record store, the request log, the fault script and the answer account.
// Every request to the simulated controller and every qelsim command works
// under one exclusive lock of that directory, so processes that run one
// after another, or at once, see each other's state. Its files are opened
// without following links; in a refused directory none is touched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qelsim {

// The state directory, created (mode 0700) when missing. Files created in
// it, or in the store, create the directories again if they were removed.
std::string StateDir();
std::string StatePath(const char* name);
// Whether the state directory can be used (platform/state/state_folder.h); a refusal is
// named on stderr once, and calls of the library then fail.
bool StateUsable();

// Exclusive lock of the state directory (flock of its ".lock", kept open
// by each thread between locks); nests within one thread.
class StateLock {
 public:
  StateLock();
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
};

// Record store: one file per key under <state>/store. Keys are made of
// letters, digits and "._-"; any other key is refused (false / nothing).
bool StoreKeyValid(const std::string& key);
bool StoreGet(const std::string& key, std::vector<uint8_t>* value);
bool StorePut(const std::string& key, std::span<const uint8_t> value);
bool StoreErase(const std::string& key);
std::vector<std::string> StoreKeys();
// Decimal counters kept as text records.
uint64_t StoreCounter(const std::string& key);
void StoreAddCounter(const std::string& key, uint64_t delta);

// The answer account: answers handed out, freed, and frees of pointers that
// were not handed out (or freed twice). Kept in <state>/account, mapped
// shared, so that processes add to it at once without a lock or a rewrite.
enum class AccountItem { kHanded = 0, kFreed = 1, kBadFree = 2 };
void AccountAdd(AccountItem item);
uint64_t AccountCount(AccountItem item);
void AccountClear();
// A count, shared by all processes of the state directory, that grows with
// every change made here to its files other than the request log (writes,
// appends, removals): a reader that keeps a file's content checks it again
// only when the count moved. Files changed by other means are seen by the
// next process.
uint64_t StateChanges();
// Removes a file of the state directory (the log, the fault script).
bool StateRemove(const char* name);

// Reads a record into a fixed-size field: missing or short records take
// the given default bytes for what they lack.
std::vector<uint8_t> StoreGetOr(const std::string& key, std::span<const uint8_t> fallback);

// Whole-file helpers for the log and the fault script. ReadStateFile reads
// a file of the state directory: a regular file, its link not followed,
// opened without waiting; ReadTextFile a regular file a user names, opened
// without waiting.
bool ReadStateFile(const std::string& path, std::string* text);
bool ReadTextFile(const std::string& path, std::string* text);
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);
void AppendText(const std::string& path, const std::string& text);
// Appends a line to the request log through a descriptor kept open, opened
// again when the state directory changed or the log was removed (through
// StateRemove, as qelsim does). With `now` the line is written at once,
// with the lines gathered before it; else it is gathered, and written with
// the next such line, when 32 KB are gathered, before a fork and when the
// library is unloaded or the process ends. The lines gathered before a
// change of the state (StateChanges) go to the log as it was.
void AppendLog(const std::string& line, bool now);
// The journal of effects that cannot be real here (power cycle, resets,
// configuration reset, firmware update): one line each in <state>/journal.
void Journal(const std::string& line);

// Removes every file of the state directory (store, log, faults, account).
void StateClear();

// Lower-case hex, bytes separated by spaces.
std::string HexBytes(std::span<const uint8_t> bytes);
// Parses "01 2a ff" or "012aff"; false on anything else.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes);

}  // namespace qelsim
