/*
 * Deletes, reads back and stores the SSH login keys of a controller user through the operation
 * table in g_pQelIpmi. Each entry point checks its arguments, then allocates a zeroed record that
 * holds the key slots. Storing and deleting fill in one part of the record and pass it to Write
 * with a mask that says which part counts, while viewing fetches the record and copies one slot
 * out. The return value is a property layer code, and the controller's own key status travels
 * separately through keyStatus. SyscoreInit has to have succeeded first, or calls end in a lower
 * layer failure.
 */
#include "property/sshkeys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "access/qelipmi.h"
#include "base/trace.h"
#include "property/syscore.h"
#include "property/syscore_status.h"

namespace {

constexpr uint16_t kKeyLimit = 1025;  // texts and files of this size or more are refused
// A viewer has to offer room for the longest storable key, 1024 characters and a NUL, even if the
// stored key is short.
constexpr uint16_t kViewMinimum = 1025;

// Clears the status before testing, so a refused index leaves 0 there. The pointer is not tested
// here; callers rule out null first.
bool ValidIndexes(uint8_t user, uint8_t key, uint32_t* keyStatus) {
  *keyStatus = 0;
  if (user < 2 || user > 16) {
    QEL_TRACE_ERROR("Invalid User Index specified, expected 2 -16\n\n");
    return false;
  }
  if (key < 1 || key > 4) {
    QEL_TRACE_ERROR("Invalid Key Index specified, expected 1 -4\n\n");
    return false;
  }
  return true;
}

// SyscoreInit allocates the table zeroed, so a table whose private data is still null counts as
// not bound.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

// When the table is not bound, the operation is skipped and keyStatus keeps the 0 set by
// ValidIndexes.
int Write(uint8_t user, uint16_t mask, const QelPKSSH& record, uint32_t* keyStatus) {
  if (!Bound() || g_pQelIpmi->setQelPKSSH(g_pQelIpmi, user, mask, &record, keyStatus) != 0) {
    QEL_TRACE_ASSERT();
    return int(SYSCORE_LOWER_LAYER_FAILED);
  }
  return int(SYSCORE_SUCCESS);
}

// The nothrow form gives null instead of an exception, which callers turn into SYSCORE_NO_MEMORY.
// The braces zero the record, so slots that are not being set carry no stray memory.
std::unique_ptr<QelPKSSH> NewRecord() { return std::unique_ptr<QelPKSSH>(new (std::nothrow) QelPKSSH{}); }

// Bit 0 belongs to the delete request, so the keys start at bit 1: key 1 gives 0x2 and key 4 gives
// 0x10.
uint16_t MaskOf(uint8_t key) { return uint16_t(0x2u << (key - 1)); }

}  // namespace

int PKSSHKeyDelete(uint8_t user, uint8_t key, uint32_t* keyStatus) {
  if (keyStatus == nullptr) return int(SYSCORE_INVALID_PARAM);
  if (!ValidIndexes(user, key, keyStatus)) return int(SYSCORE_INVALID_PARAM);
  auto record = NewRecord();
  if (!record) {
    QEL_TRACE_ASSERT();
    return int(SYSCORE_NO_MEMORY);
  }
  // A delete names its key in the control field, selected by mask 0x1; the zeroed key slots stay
  // outside the mask.
  record->control = key;
  return Write(user, 0x1, *record, keyStatus);
}

int PKSSHKeyView(char* buffer, uint16_t length, uint8_t user, uint8_t key, uint32_t* keyStatus) {
  if (keyStatus == nullptr) return int(SYSCORE_INVALID_PARAM);
  *keyStatus = 0;
  if (buffer == nullptr || length < kViewMinimum) return int(SYSCORE_INVALID_PARAM);
  if (!ValidIndexes(user, key, keyStatus)) return int(SYSCORE_INVALID_PARAM);
  auto record = NewRecord();
  if (!record) {
    QEL_TRACE_ASSERT();
    return int(SYSCORE_NO_MEMORY);
  }
  if (!Bound() || g_pQelIpmi->getQelPKSSH(g_pQelIpmi, user, record.get(), keyStatus) != 0) {
    QEL_TRACE_ASSERT();
    return int(SYSCORE_LOWER_LAYER_FAILED);
  }
  const QelPKSSHKey& slot = record->keys[key - 1];
  // A key of 1,025 characters does not fit a 1,025-byte buffer with its NUL.
  if (slot.length >= length) {
    QEL_TRACE_ERROR("Key %u of user %u holds %u characters, more than the buffer\n", unsigned(key),
                    unsigned(user), unsigned(slot.length));
    return int(SYSCORE_BUFFER_TOO_SMALL);
  }
  // The slot is copied by its stored length and terminated here, so its text need not end in a
  // NUL. The check above keeps the terminator inside the buffer.
  std::memcpy(buffer, slot.text, slot.length);
  buffer[slot.length] = '\0';
  return int(SYSCORE_SUCCESS);
}

int PKSSHKeyTextUpload(uint8_t user, uint8_t key, const char* text, uint32_t* keyStatus) {
  if (keyStatus == nullptr) return int(SYSCORE_INVALID_PARAM);
  *keyStatus = 0;
  if (text == nullptr) return int(SYSCORE_INVALID_PARAM);
  if (!ValidIndexes(user, key, keyStatus)) return int(SYSCORE_INVALID_PARAM);
  const size_t n = std::strlen(text);
  // 1024 characters pass and 1025 are refused, which also keeps the cast to uint16_t exact. An
  // empty text is accepted with length 0.
  if (n >= kKeyLimit) return int(SYSCORE_VALUE_TOO_LONG);
  auto record = NewRecord();
  if (!record) {
    QEL_TRACE_ASSERT();
    return int(SYSCORE_NO_MEMORY);
  }
  record->keys[key - 1].length = uint16_t(n);
  std::memcpy(record->keys[key - 1].text, text, n);
  return Write(user, MaskOf(key), *record, keyStatus);
}

int PKSSHKeyFileUpload(uint8_t user, uint8_t key, const char* path, uint32_t* keyStatus) {
  if (keyStatus == nullptr) return int(SYSCORE_INVALID_PARAM);
  *keyStatus = 0;
  if (path == nullptr) return int(SYSCORE_INVALID_PARAM);
  if (!ValidIndexes(user, key, keyStatus)) return int(SYSCORE_INVALID_PARAM);
  struct stat st {};
  if (stat(path, &st) != 0) {
    QEL_TRACE_ERROR("Error while attempting to stat %s\n\n", path);
    return int(SYSCORE_FILE_STAT_FAILED);
  }
  if (!S_ISREG(st.st_mode)) return int(SYSCORE_FILE_STAT_FAILED);
  if (st.st_size >= off_t(kKeyLimit)) return int(SYSCORE_VALUE_TOO_LONG);
  auto record = NewRecord();
  if (!record) {
    QEL_TRACE_ASSERT();
    return int(SYSCORE_NO_MEMORY);
  }
  // O_NONBLOCK keeps the open from hanging if the path has become a FIFO since the stat.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    QEL_TRACE_ERROR("Unable to open file for reading: %s\n", path);
    return int(SYSCORE_FILE_OPEN_FAILED);
  }
  QelPKSSHKey& slot = record->keys[key - 1];
  size_t got = 0;
  // A read may return fewer bytes than asked, hence the loop. It asks for up to 1025 bytes, one
  // more than a key may have, so an oversized file shows itself by filling the count.
  while (got < kKeyLimit) {
    const ssize_t n = read(fd, slot.text + got, kKeyLimit - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  // An empty file ends here too, reported like a failed read, although an empty text is accepted
  // by PKSSHKeyTextUpload.
  if (got == 0) {
    QEL_TRACE_ERROR("Unable to open file for reading: %s\n", path);
    return int(SYSCORE_FILE_READ_FAILED);
  }
  // A file grown past the limit since its status was taken.
  if (got >= kKeyLimit) return int(SYSCORE_VALUE_TOO_LONG);
  slot.length = uint16_t(got);
  return Write(user, MaskOf(key), *record, keyStatus);
}
