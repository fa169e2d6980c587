#include "engine/core/crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TWIN_CRC32_CLMUL 1
#endif

namespace twin {
namespace {

// Eight tables, so that eight bytes are taken at a step ("slicing by
// eight"): table k gives the CRC of a byte followed by k zero bytes.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n)
    for (size_t k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();

// The CRC (pre- and post-inverted value c) of n bytes from p, by the tables.
uint32_t ByTables(uint32_t c, const unsigned char* p, size_t n) {
  while (n >= 8) {
    // The bytes are taken one by one, so the order of the machine's words
    // does not matter.
    const uint32_t lo =
        c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

#ifdef TWIN_CRC32_CLMUL
// Folding by carry-less multiplication (PCLMULQDQ), as Intel's paper "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ Instruction"
// describes it for the reflected polynomial: four 128-bit lanes are folded
// 64 bytes at a time, then into one lane, then reduced to 32 bits (Barrett).
// n is at least 64 and a multiple of 16; c is the inverted value so far.
// The constants are x^k mod P for the fold distances, bit-reflected.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x folded over the distance of k and added to the lane next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), next),
                       _mm_clmulepi64_si128(x, k, 0x00));
}

__attribute__((target("pclmul,sse4.1"))) uint32_t ByFolding(uint32_t c, const unsigned char* p,
                                                            size_t n) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x1 = Fold(x1, k1k2, Load(p));
    x2 = Fold(x2, k1k2, Load(p + 16));
    x3 = Fold(x3, k1k2, Load(p + 32));
    x4 = Fold(x4, k1k2, Load(p + 48));
    p += 64;
    n -= 64;
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  while (n >= 16) {
    x1 = Fold(x1, k3k4, Load(p));
    p += 16;
    n -= 16;
  }
  // 128 bits to 64.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5k0, 0x00),
                     _mm_srli_si128(x1, 4));
  // Barrett reduction to 32 bits.
  __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), poly, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Whether the processor has the instructions ByFolding uses; asked once
// (the processor's description is read first, as a sum may be taken before
// the program's own start has run).
bool CanFold() {
  static const bool can = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return can;
}
#endif

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  uint32_t c = crc ^ 0xFFFFFFFFu;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
#ifdef TWIN_CRC32_CLMUL
  if (n >= 64 && CanFold()) {
    const size_t folded = n & ~size_t{15};
    c = ByFolding(c, p, folded);
    p += folded;
    n -= folded;
  }
#endif
  return ByTables(c, p, n) ^ 0xFFFFFFFFu;
}

std::string RecordSum(std::string_view record) {
  return SumText(Crc32(record.empty() ? record : record.substr(1)));
}

std::string SumText(uint32_t c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(7 - i)] = kHex[(c >> (4 * i)) & 0xF];
  return out;
}

}  // namespace twin
