// Runs the flasher's image check or CRC-32 on a file, for the image tests:
//   holvap_image_tool check FILE   ->  result major minor build buildknown mask generation
//   holvap_image_tool crc FILE     ->  CRC-32 of the whole file in hex
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "holvap/crc32.h"
#include "holvap/image_check.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (std::strcmp(argv[1], "check") == 0) {
    holvap::ImageVersion v;
    int r = holvap::CheckImageFile(argv[2], &v);
    std::printf("%d %u %u %u %d %u %u\n", r, v.major, v.minor, v.build, v.buildKnown ? 1 : 0, v.modelMask,
                v.generation);
    return 0;
  }
  if (std::strcmp(argv[1], "crc") == 0) {
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%08x\n", holvap::Crc32Buffer(data.data(), data.size()));
    return 0;
  }
  return 2;
}
