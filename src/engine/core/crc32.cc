#include "engine/core/crc32.h"

#include <array>
#include <cstdio>

namespace twin {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string RecordSum(std::string_view record) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", Crc32(record.empty() ? record : record.substr(1)));
  return buf;
}

}  // namespace twin
