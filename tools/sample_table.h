// The sample data table: realistic people and address records, with
// near-duplicates of the kinds a check finds planted among them.
//
// Layout (one record is 131 bytes with its deletion mark):
//   LASTNAME C20, FIRSTNAME C15, ADDRESS C30, CITY C20, STATE C2, ZIP C10,
//   PHONE C14, BIRTHDATE D, BALANCE N10.2, ACTIVE L
//
// About one record in ten is a planted copy of one of the 256 records
// before it: an exact copy, or a copy with one difference in letter case,
// in spacing, in punctuation or in one character. Everything comes from one
// seeded generator of our own (no library distribution), so a seed gives the
// same bytes on every host and every build.
#ifndef TWIN_TOOLS_SAMPLE_TABLE_H_
#define TWIN_TOOLS_SAMPLE_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/dbf.h"

namespace twin {

enum class SampleKind {
  kOriginal,
  kExact,        // the same bytes as an earlier record
  kCase,         // one field in other letter case
  kSpacing,      // one blank more or less in a name or the address
  kPunctuation,  // an apostrophe, hyphen or full stop more or less
  kOneChar,      // one letter or digit replaced by another
};
inline constexpr int kSampleKinds = 6;

// The field layout of the sample table.
std::vector<DbfFieldSpec> SampleFields();
// Bytes of one record, deletion mark included.
inline constexpr int kSampleRecordLength = 131;

// Makes the records one after the other into a caller's buffer; it keeps no
// heap memory per record.
class SampleGenerator {
 public:
  explicit SampleGenerator(uint64_t seed);
  SampleGenerator(const SampleGenerator&) = delete;
  SampleGenerator& operator=(const SampleGenerator&) = delete;

  // Writes the next record (kSampleRecordLength bytes) to out and says what
  // it is. For a planted copy, *base_back (when given) is how many records
  // back its original stands (1 = the record just before).
  SampleKind Next(char* out, int* base_back = nullptr);

 private:
  uint64_t Random();
  uint32_t Below(uint32_t n);  // 0 .. n-1
  void MakeOriginal(char* rec);
  bool Mutate(SampleKind kind, char* rec);

  uint64_t state_;
  static constexpr int kRing = 256;
  std::vector<char> ring_;  // the last kRing records, for planting copies
  uint64_t made_ = 0;
};

struct SampleResult {
  bool ok = true;
  std::string message;                 // for the user when !ok
  uint64_t counts[kSampleKinds] = {};  // records of each kind written
};

// Writes a table of n records made with seed to the host path. An existing
// file is replaced only when overwrite is true. The table is written under
// a temporary name beside path and renamed when complete, so a failure
// leaves no partial table (and an existing file as it was).
SampleResult WriteSampleTable(const DbEnv& env, const std::string& path, uint64_t n, uint64_t seed,
                              bool overwrite);

}  // namespace twin

#endif  // TWIN_TOOLS_SAMPLE_TABLE_H_
