// Person records with known duplicates, as the FEBRL data generator writes
// them, turned into a dBase III table for the quality benchmark.
//
// The input is CSV with a header line and a blank after each comma:
//   rec_id, given_name, surname, street_number, address_1, address_2,
//   suburb, postcode, state, date_of_birth, soc_sec_id
// Records "rec-N-org" and "rec-N-dup-K" with the same N are one person. The
// table has one character field for each column, in that order (REC_ID 16,
// GIVEN_NAME 20, SURNAME 25, STREET_NUM 6, ADDRESS_1 45, ADDRESS_2 45,
// SUBURB 25, POSTCODE 4, STATE 3, DOB 8, SOC_SEC_ID 7); dates stay text
// because the files plant invalid ones. Record n of the table is data line
// n of the CSV.
#ifndef TWIN_TOOLS_FEBRL_TABLE_H_
#define TWIN_TOOLS_FEBRL_TABLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dbf.h"

namespace twin {

// The table's fields.
std::vector<DbfFieldSpec> FebrlFields();

// One data line cut into its fields: split at commas, the blank after each
// comma and trailing blanks dropped. False (with *why) when the line does
// not have one value per field or a value is wider than its field.
bool ParseFebrlLine(std::string_view line, std::vector<std::string>* values, std::string* why);

struct FebrlResult {
  bool ok = true;
  std::string message;  // for the user when !ok
  size_t records = 0;
};

// Writes the records of csv (the whole file's text) to a new table at the
// host path. An existing file is replaced only when overwrite is true. The
// table is written under a temporary name beside path and renamed when
// complete, so a failure leaves no partial table.
FebrlResult WriteFebrlTable(const DbEnv& env, std::string_view csv, const std::string& path,
                            bool overwrite);

}  // namespace twin

#endif  // TWIN_TOOLS_FEBRL_TABLE_H_
