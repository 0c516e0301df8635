// The request processor: controller messages read from the input by the
// packet receiver, each handed to the session's processor as the receive
// thread does, against a floppy image that the client maps onto the first
// matching virtual disk the controller lists (as the application does).
// Without a connection a read is checked but not served.
#include <cstdlib>
#include <memory>
#include <vector>

#include "devices/device_types.h"
#include "devices/local_device.h"
#include "foundation/error.h"
#include "session/packet_receiver.h"
#include "session/zvmp_session.h"
#include "sorpen_stream.h"

namespace {

constexpr size_t kImageSize = 64 * 1024;

class MapOnList : public sorpen::DeviceManagerListener {
 public:
  explicit MapOnList(sorpen::LocalDevice& local) : local_(local) {}
  sorpen::ZVMPSession* session = nullptr;
  void remoteDeviceListChanged(sorpen::DeviceManager* manager, const std::vector<sorpen::RemoteDevice*>&,
                               const std::vector<sorpen::RemoteDevice*>&) override {
    if (!session || local_.getPeer()) return;
    for (sorpen::RemoteDevice* remote : manager->getMatchingRemoteDevices(local_.getType()))
      if (!remote->getPeer()) {
        session->sendMapRequest2(&local_, remote);
        return;
      }
  }

 private:
  sorpen::LocalDevice& local_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qelfuzz::MemFile file;
  static const std::vector<uint8_t> image(kImageSize);
  file.Set(image.data(), image.size());
  qelfuzz::Cursor in(data, size);
  qelfuzz::InputStream stream(in);
  sorpen::LocalDevice local(nullptr, 0, sorpen::TYPE_FLOPPY_IMAGE, file.path());
  local.setDisplayName("image");
  // The listener outlives the session, which may still report to it.
  MapOnList mapper(local);
  {
    sorpen::ZVMPSession session;
    mapper.session = &session;
    try {
      session.getDeviceManager().addListener(&mapper);
      session.getDeviceManager().addLocalDevice(&local);
      sorpen::PacketReceiver receiver;
      while (in.left() && !session.isStopping()) {
        std::unique_ptr<sorpen::ZVMPPacket> packet = receiver.receive(stream);
        if (packet) session.getRequestProcessor().process(*packet);
      }
    } catch (const sorpen::TextError&) {
    } catch (int32_t) {
    }
    mapper.session = nullptr;
  }
  return 0;
}
