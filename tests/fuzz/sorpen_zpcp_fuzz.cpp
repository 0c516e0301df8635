// The controller's ZPCP SessionSetup reply, read as the set-up reads it.
#include <cstdlib>

#include "foundation/error.h"
#include "session/protocol_zpcp.h"
#include "sorpen_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qelfuzz::Cursor in(data, size);
  qelfuzz::InputStream stream(in);
  try {
    sorpen::ProtocolZPCP::SessionSetup setup = sorpen::ProtocolZPCP::readSessionSetup(stream);
    if (setup.key.size() > 255 || size < 21 + setup.key.size()) std::abort();
  } catch (const sorpen::TextError&) {
  }
  return 0;
}
