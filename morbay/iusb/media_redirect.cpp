/*
 * Serves one floppy or CD medium to the controller over its own connection and thread.
 * StartRedirect picks a reader, connects and starts Run, which authenticates, opens the device and
 * stays in Serve, answering one SCSI request after another until the stream closes or the medium
 * is stopped. StopRedirect, called from another thread, sets the killer flag, shuts the stream
 * down and joins. The killer and image flags in g_mediaFlags tell the main thread what is running.
 */
#include "iusb/media_redirect.h"

#include <cstdio>
#include <cstring>

#include "iusb/iusb_packet.h"
#include "iusb/media_flags.h"
#include "readers/cdrom_drive_reader.h"
#include "readers/cdrom_image_reader.h"
#include "readers/floppy_drive_reader.h"
#include "readers/floppy_image_reader.h"
#include "readers/reader_result.h"

namespace morbay {
namespace {

constexpr int kAckTimeoutMs = 30000;

// What differs between the floppy and the CD redirection.
struct MediumTexts {
  // A printf format with one %s for the path, unlike the texts below, which are printed as they
  // stand.
  const char* redirectingDrive;
  const char* connectFailed;
  const char* authSendFailed[2];
  const char* redirectionError;
  const char* inUse;
  const char* authFailedWhat;
  const char* openFailed;
  const char* ejectIssued;
  const char* sendFailed[2];
  const char* stopReceived;
};

constexpr MediumTexts kFloppyTexts{
    "Redirecting Floppy/USB drive.. %s \n",
    "Floppy Redirection:Unable to connect to Floppy Server",
    {"Error while sending Authentication packet to the card. Aborting USB Key redirection", "FDROM Redirection Error"},
    "Floppy Redirection Error",
    "Floppy Redirection is already in use. If the client that is doing Floppy redirection has lost connectivity "
    "to the card, it may take upto 3 minutes for the card to discard the old connection and accept a new "
    "connection.Floppy redirection is on from client with IP  :  ",
    "USB Key/Floppy Redirection",
    "Unable to open Floppy device",
    "Floppy Eject command issued. Closing the Floppy Image Redirection ",
    {"Floppy Redirecton", " Error in sending data"},
    "Stop Floppy/USB Redirection received ",
};

constexpr MediumTexts kCdTexts{
    "Redirecting CD/DVD Drive.. %s \n",
    "CDROM Redirection:Unable to connect to CDROM Server",
    {"Error while sending Authentication packet to the card. Aborting CDROM redirection", ""},
    "CDROM Redirection Error",
    "CDROM Redirection is already in use. If the client that is doing CDROM redirection has lost connectivity "
    "to the card, it may take upto 3 minutes for the card to discard the old connection and accept a new "
    "connection.CDROM redirection is on from client with IP  :  ",
    "CDROM Redirection",
    "Unable to open CDROM device",
    "CD Eject command issued. Closing the CDROM Image Redirection ",
    {"CDROM Redirecton", "Error sending data"},
    "Stop CD/DVD Redirection received... ",
};

constexpr char kRedirectingImage[] = "Redirecting Image... %s \n";
constexpr char kAckError[] = "Error receiving ACK Packet";
constexpr char kWrongSignature[] = "Wrong Signature received";
constexpr char kPathTooLong[] = "Image file path too long";

void Say(const char* first, const char* second) {
  std::printf("%s %s \n", first, second);
  std::fflush(stdout);
}

void Line(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// START STOP UNIT with LoEj set and Start clear: the controller ejected the medium.
bool IsEject(const uint8_t* cdb) {
  return cdb[0] == 0x1B && cdb[2] == 0x00 && cdb[3] == 0x00 && cdb[4] == 0x02 && cdb[5] == 0x00;
}

}  // namespace

MediaRedirect::MediaRedirect(Kind kind, bool tls, std::string path, std::string address, std::string token,
                             int port, bool isImage, TlsVerify verify)
    : kind_(kind),
      tls_(tls),
      path_(std::move(path)),
      address_(std::move(address)),
      token_(std::move(token)),
      port_(port & 0xFFFF),
      isImage_(isImage),
      verify_(std::move(verify)),
      reqPkt_(kPacketBufferSize),
      resPkt_(kPacketBufferSize) {}

// The thread uses the stream, the reader and both buffers, so it has to end before the members are
// destroyed. The shutdown comes first, or the join could wait without end on a blocked read.
MediaRedirect::~MediaRedirect() {
  if (stream_) stream_->Shutdown();
  if (thread_.joinable()) thread_.join();
}

std::atomic<int>& MediaRedirect::Killer() const {
  return kind_ == Kind::kFloppy ? g_mediaFlags.floppykiller : g_mediaFlags.cdromkiller;
}

std::atomic<int>& MediaRedirect::ImageFlag() const {
  return kind_ == Kind::kFloppy ? g_mediaFlags.floppyimage : g_mediaFlags.cdromimage;
}

void MediaRedirect::StartRedirect() {
  const MediumTexts& texts = kind_ == Kind::kFloppy ? kFloppyTexts : kCdTexts;
  ImageFlag() = 0;
  // An earlier run is joined before its reader is closed, since its thread may still be using it.
  // StopRedirect sets the killer flag, so that flag is cleared after this call.
  if (thread_.joinable()) StopRedirect();
  if (reader_) reader_->Close();
  reader_.reset();
  Killer() = 0;
  if (isImage_) {
    std::printf(kRedirectingImage, path_.c_str());
    if (kind_ == Kind::kFloppy) reader_ = std::make_unique<CFloppyImgFileReader>();
    else reader_ = std::make_unique<CCDROMImgFileReader>();
    ImageFlag() = 1;
  } else {
    std::printf(texts.redirectingDrive, path_.c_str());
    if (kind_ == Kind::kFloppy) reader_ = std::make_unique<CLinuxFloppyReader>();
    else reader_ = std::make_unique<CLinuxMediaReader>();
  }
  std::fflush(stdout);
  if (tls_) {
    stream_ = ConnectTlsStream(address_, port_, verify_);
    if (!stream_) Line("Unable to create SSL socket for media redirection\n ");
  } else {
    int fd = ConnectTcp(address_, port_);
    if (fd >= 0) stream_ = MakePlainStream(fd);
  }
  if (!stream_) {
    // No thread was started that could report the failure, so the flags are set here and the menu
    // counts the medium as stopped.
    Killer() = 1;
    ImageFlag() = 0;
    Line(texts.connectFailed);
    reader_.reset();
    return;
  }
  try {
    thread_ = std::thread(&MediaRedirect::Run, this);
  } catch (const std::system_error&) {
    Line("Error creating thread");
    Killer() = 1;
    stream_.reset();
  }
}

void MediaRedirect::StopRedirect() {
  const MediumTexts& texts = kind_ == Kind::kFloppy ? kFloppyTexts : kCdTexts;
  Line(texts.stopReceived);
  // Set before the shutdown, so that Serve finds it when its read or write fails and reports no
  // send error.
  Killer() = 1;
  ImageFlag() = 0;
  // shutdown wakes the thread's blocked read; the stream is freed only
  // once the thread has ended.
  if (stream_) stream_->Shutdown();
  if (thread_.joinable()) thread_.join();
  stream_.reset();
}

// Sends the token and waits for the controller's answer; status 1 alone gives true. The answer
// lands in reqPkt_, which Serve later reuses for requests.
bool MediaRedirect::Authenticate() {
  const MediumTexts& texts = kind_ == Kind::kFloppy ? kFloppyTexts : kCdTexts;
  const AuthPacket auth = BuildAuthPacket(token_);
  if (!stream_->WriteAll(auth.data(), auth.size())) {
    Say(texts.authSendFailed[0], texts.authSendFailed[1]);
    return false;
  }
  size_t length = 0;
  Ack ack;
  switch (ReceivePacket(*stream_, reqPkt_, &length, kAckTimeoutMs)) {
    case ReceiveStatus::kOk:
      ack = ParseAck(std::span<const uint8_t>(reqPkt_.data(), length));
      break;
    case ReceiveStatus::kBadSignature:
      Say(kWrongSignature, "");
      break;
    // A closed stream or an oversized packet leaves ack.status at -1, which the next switch
    // reports as an error in receiving the acknowledgement.
    default:
      break;
  }
  switch (ack.status) {
    case 1:
      return true;
    case -1:
      Say(texts.redirectionError, kAckError);
      break;
    case 2:
      Say((std::string(texts.inUse) + " " + ack.holder).c_str(), "");
      break;
    case 3:
      Say("Authentication failed.", texts.authFailedWhat);
      break;
    case 4:
      Say("Virtual Media is already in use .", "Authentication failed");
      break;
    case 6:
      Say(" Authentication failed", "Authentication failed");
      break;
    default:
      break;
  }
  return false;
}

// Body of the thread. A failed login or open sets the killer flag, clears the image flag and wakes
// the main thread, which may be waiting in the menu. The stream is left for StopRedirect or the
// destructor, as the main thread may be shutting it down at the same time.
void MediaRedirect::Run() {
  const MediumTexts& texts = kind_ == Kind::kFloppy ? kFloppyTexts : kCdTexts;
  if (!Authenticate()) {
    Killer() = 1;
    ImageFlag() = 0;
    WakeMain();
    return;
  }
  // A floppy redirection without a path holds the device for the server
  // and serves nothing.
  if (kind_ == Kind::kFloppy && path_.empty()) return;
  if (int32_t r = reader_->OpenDevice(path_, 0); r != kResultGood) {
    Say(texts.redirectionError, r == kResultPathTooLong ? kPathTooLong : texts.openFailed);
    Killer() = 1;
    ImageFlag() = 0;
    WakeMain();
    return;
  }
  // Stays set after the medium has stopped: the menu's exit code depends on whether a device was
  // opened at all.
  served_ = true;
  const bool ejected = Serve();
  reader_->Close();
  Killer() = 1;
  // After an eject the main thread still needs the image flag to know
  // which medium to stop.
  if (!ejected) ImageFlag() = 0;
  WakeMain();
}

// Answers requests strictly in turn, sending one reply before the next request is read. True means
// that the controller ejected an image.
bool MediaRedirect::Serve() {
  const MediumTexts& texts = kind_ == Kind::kFloppy ? kFloppyTexts : kCdTexts;
  bool sendFailed = false;
  bool ejected = false;
  for (;;) {
    // A request shorter than a SCSI request must not run the previous
    // command again: its command block reads as zeros (TEST UNIT READY).
    std::memset(reqPkt_.data() + kIusbHeaderSize, 0, kScsiDataOffset - kIusbHeaderSize);
    size_t length = 0;
    // Waits without a time limit, since the controller may have nothing to ask for long; a
    // shutdown from the main thread ends the wait.
    ReceiveStatus status = ReceivePacket(*stream_, reqPkt_, &length, kNoDeadline);
    if (status == ReceiveStatus::kBadSignature) Say(kWrongSignature, "");
    // A request that arrives after the medium was stopped is dropped without a reply.
    if (status != ReceiveStatus::kOk || Killer()) break;
    // A short request is widened to the full SCSI size, so the reader gets a whole command block
    // with zeros where nothing arrived.
    const size_t requestSize = std::max(length, kScsiDataOffset);
    uint32_t n = 0;
    reader_->ExecuteSCSICmd(std::span<const uint8_t>(reqPkt_.data(), requestSize), resPkt_, &n);
    // The reader has already run the command, and its reply is still sent below; the loop ends
    // after the next receive. Ejecting a drive, whose image flag is 0, does not stop the
    // redirection.
    if (IsEject(reqPkt_.data() + kScsiCdbOffset) && ImageFlag()) {
      Line(texts.ejectIssued);
      ejected = true;
      g_mediaFlags.m_HandleEjectCmd = 1;
      Killer() = 1;
      // Comes last, so that the main thread finds both the eject and the killer flag set when it
      // wakes.
      WakeMain();
    }
    FinishResponseHeader(reqPkt_.data(), resPkt_.data(), n);
    // n counts the data bytes behind the SCSI header, so a reply without data is kScsiDataOffset
    // bytes long.
    if (!stream_->WriteAll(resPkt_.data(), kScsiDataOffset + n)) {
      sendFailed = true;
      break;
    }
  }
  // A write that fails because of a stop or an eject is expected and stays silent.
  if (sendFailed && !Killer()) Say(texts.sendFailed[0], texts.sendFailed[1]);
  return ejected;
}

}  // namespace morbay
