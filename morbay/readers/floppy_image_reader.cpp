/*
 * Serves a floppy or USB-key image from a path and a small state. OpenFloppyImage checks the image
 * once and records its geometry, size and writability; ExecuteSCSICmd then answers the first
 * command with a medium change, and later ones by reopening the path and passing it to
 * ExecuteFloppyCommand. The copy methods work on the same state and need an open image too.
 */
#include "readers/floppy_image_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>

#include "readers/file_handle.h"
#include "readers/reader_log.h"
#include "readers/reader_result.h"
#include "readers/scsi_layout.h"

namespace morbay {
namespace {

constexpr const char* kSource = "floppyimagereader";
constexpr size_t kMaxPath = 256;

// Opens the image read-only for one command.
int32_t OpenForCommand(const std::string& path, FileHandle* out) {
  *out = OpenImageFile(path, O_RDONLY);
  if (!out->valid()) {
    MORBAY_LOG(LOG_CRIT, kSource, "Unable to open image file - %s\n", path.c_str());
    return kResultNoMedium;
  }
  return kResultGood;
}

// Whether the image may be written: it opens for update and its mode lets
// its owner write, which keeps a 0444 image read-only also for the superuser.
bool Writable(const std::string& path, int fd) {
  struct stat st {};
  // A failed fstat counts as not writable, so doubt ends in write protection.
  if (::fstat(fd, &st) != 0 || (st.st_mode & S_IWUSR) == 0) return false;
  return OpenImageFile(path, O_RDWR).valid();
}

// Copies everything from one descriptor to the other.
bool CopyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    // write may take fewer bytes than asked, so the rest of the buffer is sent in further rounds
    // before the next read.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(to, buffer + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

int32_t Copy(const std::string& from, int fromFlags, const std::string& to, int toFlags) {
  FileHandle in(OpenImageFile(from, fromFlags));
  FileHandle out(OpenImageFile(to, toFlags));
  if (!in.valid() || !out.valid()) return kResultNoMedium;
  return CopyAll(in.get(), out.get()) ? kResultGood : kResultReadError;
}

}  // namespace

int32_t CFloppyImgFileReader::CopyImageToFile(const std::string& file) {
  if (!state_.open) return kResultNoMedium;
  return Copy(state_.path, O_RDONLY, file, O_WRONLY | O_CREAT | O_TRUNC);
}

int32_t CFloppyImgFileReader::CopyFileToImage(const std::string& file) {
  if (!state_.open) return kResultNoMedium;
  if (state_.writeProtected) return kResultWriteProtected;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return kResultNoMedium;
  if (uint64_t(st.st_size) > state_.mediumBytes) return kResultInvalidField;
  // Without O_TRUNC the image keeps its size, which mediumBytes still describes; a shorter file
  // replaces only the front and leaves the rest as it was.
  return Copy(file, O_RDONLY, state_.path, O_WRONLY);
}

int32_t OpenFloppyImage(const std::string& path, FloppyImageState* state) {
  if (state->open) {
    MORBAY_LOG(LOG_CRIT, kSource, "CloseFloppyImage is not called for previous image file\n");
    return kResultAlreadyOpen;
  }
  if (path.size() > kMaxPath) {
    MORBAY_LOG(LOG_CRIT, kSource, "Image file path is too long.\n");
    return kResultPathTooLong;
  }
  FileHandle file;
  if (int32_t r = OpenForCommand(path, &file); r != kResultGood) return r;
  uint64_t bytes = 0;
  if (!MediumBytes(file.get(), &bytes)) return kResultReadError;
  FloppyGeometry geometry;
  int32_t r = ImageGeometry(file.get(), &geometry);
  // The state is filled in only after every check has passed, so a failed open leaves it closed
  // and otherwise unchanged.
  if (r == kResultGood) {
    state->path = path;
    state->geometry = geometry;
    state->mediumBytes = bytes;
    state->writeProtected = !Writable(path, file.get());
    state->byteOrder = 0;
    state->attention = true;
    state->open = true;
  }
  return r;
}

int32_t CloseFloppyImage(FloppyImageState* state) {
  // No descriptor is held, so clearing the flag is enough; the other fields keep their values
  // until the next successful open.
  state->open = false;
  return kResultGood;
}

int32_t CFloppyImgFileReader::OpenDevice(const std::string& path, int byteOrder) {
  int32_t r = OpenFloppyImage(path, &state_);
  // Set afterwards because OpenFloppyImage resets the byte order to 0.
  if (r == kResultGood) state_.byteOrder = byteOrder;
  return r;
}

int32_t CFloppyImgFileReader::ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                                             uint32_t* n) {
  std::memcpy(response.data(), request.data(), kScsiDataOffset);
  *n = 0;
  int32_t result;
  if (!state_.open) {
    MORBAY_LOG(LOG_CRIT, kSource, "ExecuteSCSICmd called before using OpenDevice\n");
    result = kResultNoMedium;
  } else if (state_.attention) {
    // Cleared before answering, so the change is reported once per open, whatever the command was.
    // That command is not executed, and the host has to send it again.
    state_.attention = false;
    result = kResultMediumChanged;
  } else {
    FileHandle file;
    result = OpenForCommand(state_.path, &file);
    if (result == kResultGood)
      result = ExecuteFloppyCommand(
          {file.get(), state_.path, ImageGeometry, kSource, state_.mediumBytes, state_.writeProtected}, request,
          response, n);
  }
  SetScsiStatus(response, result, *n);
  return result;
}

}  // namespace morbay
