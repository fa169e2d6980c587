/*
 * Finds the code page that a language driver byte names and turns text in such a page into UTF-8.
 * The driver list yields only a page number; the character table itself comes from CodePages().
 */
#include "platform/core/codepage.h"

#include <algorithm>

#include "platform/core/cp437.h"

namespace twin {
namespace {

struct Driver {
  uint8_t id;
  int page;
};

// The language drivers of the table format's published list, with the code
// page each names.
constexpr Driver kDrivers[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},
    {0x0A, 850},   {0x0B, 437},   {0x0D, 437},  {0x0E, 850},   {0x0F, 437},  {0x10, 850},
    {0x11, 437},   {0x12, 850},   {0x13, 932},  {0x14, 850},   {0x15, 437},  {0x16, 850},
    {0x17, 865},   {0x18, 437},   {0x19, 437},  {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},   {0x1F, 852},   {0x22, 852},  {0x23, 852},   {0x24, 860},  {0x25, 850},
    {0x26, 866},   {0x37, 850},   {0x40, 852},  {0x4D, 936},   {0x4E, 949},  {0x4F, 950},
    {0x50, 874},   {0x57, 1252},  {0x58, 1252}, {0x59, 1252},  {0x64, 852},  {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x68, 895},  {0x69, 620},   {0x6A, 737},  {0x6B, 857},
    {0x6C, 863},   {0x78, 950},   {0x79, 949},  {0x7A, 936},   {0x7B, 932},  {0x7C, 874},
    {0x7D, 1255},  {0x7E, 1256},  {0x86, 737},  {0x87, 852},   {0x88, 857},  {0x96, 10007},
    {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},  {0xCA, 1254}, {0xCB, 1253},
    {0xCC, 1257},
};

}  // namespace

const CodePage* FindCodePage(int number) {
  for (const CodePage& p : CodePages()) {
    // Points at the entry within CodePages(), not at a copy.
    if (p.number == number) return &p;
  }
  return nullptr;
}

const CodePage& CodePageOfDriver(uint8_t driver) {
  // Looked up once, on the first call. CodePages() must contain page 437, since the pointer is
  // dereferenced untested.
  static const CodePage& fallback = *FindCodePage(437);
  const Driver* d = std::find_if(std::begin(kDrivers), std::end(kDrivers),
                                 [driver](const Driver& x) { return x.id == driver; });
  if (d == std::end(kDrivers)) return fallback;
  const CodePage* page = FindCodePage(d->page);
  // A listed driver may still name a page that CodePages() lacks; it then gets page 437, as an
  // unlisted driver does.
  return page != nullptr ? *page : fallback;
}

void AppendUtf8(const CodePage& page, std::string_view bytes, std::string* out) {
  // Room for one byte per character; the string grows further where a character needs more.
  out->reserve(out->size() + bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // A run of ASCII goes across as it is.
    size_t j = i;
    while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
    out->append(bytes.data() + i, j - i);
    // Without this exit, text ending in ASCII would be read past its end below.
    if (j == bytes.size()) break;
    // The table starts at byte 0x80, so 0xE1 uses entry 0x61. The cast matters because a signed
    // char would give a negative index.
    AppendUtf8(out, page.high[static_cast<unsigned char>(bytes[j]) - 0x80]);
    i = j + 1;
  }
}

}  // namespace twin
