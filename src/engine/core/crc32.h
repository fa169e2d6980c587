// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF): the sums by which the review
// tells whether a record is still the one it decided on.
#ifndef TWIN_ENGINE_CORE_CRC32_H_
#define TWIN_ENGINE_CORE_CRC32_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace twin {

// The CRC-32 of the bytes; crc is the value of the bytes before them, so
// that a text can be summed in pieces.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

// The sum of a record by its raw bytes (deletion mark first): the CRC-32
// of every byte but the mark, so that setting or clearing the mark leaves
// it as it was. Eight upper-case hexadecimal digits.
std::string RecordSum(std::string_view record);
// A sum as RecordSum writes it.
std::string SumText(uint32_t crc);

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_CRC32_H_
