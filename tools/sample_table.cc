/*
 * Builds synthetic dBase records from a seeded random stream and writes them to disk as a complete
 * table. WriteSampleTable creates an empty table under a temporary name, appends chunks of records
 * filled by SampleGenerator, then sets the record count, syncs, reads the header back and renames.
 * The generator's Next either composes a fresh record from the word lists or copies one out of its
 * ring and lets Mutate alter it. The sequence of random draws is shared state: adding, removing or
 * reordering a draw changes the bytes a given seed yields from there on.
 */
#include "sample_table.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/core/host.h"

namespace twin {
namespace {

// Field positions in the record (byte 0 is the deletion mark).
struct Span {
  int off;
  int len;
};
// Each offset is the previous offset plus its length: 1 + 20 = 21, 21 + 15 = 36, and so on to 130
// + 1 = 131. Widening one field means moving all the spans after it; the static_assert below
// checks only where the last one ends.
constexpr Span kLast{1, 20};
constexpr Span kFirst{21, 15};
constexpr Span kAddress{36, 30};
constexpr Span kCity{66, 20};
constexpr Span kState{86, 2};
constexpr Span kZip{88, 10};
constexpr Span kPhone{98, 14};
constexpr Span kBirth{112, 8};
constexpr Span kBalance{120, 10};
constexpr Span kActive{130, 1};
static_assert(kActive.off + kActive.len == kSampleRecordLength);

// Entries with blanks, apostrophes, hyphens and full stops give the spacing and punctuation
// changes something to remove. Below scales its draw by the list length, so adding or dropping an
// entry changes which names a seed picks.
constexpr const char* kLastNames[] = {
    "Smith",      "Johnson",   "Williams",   "Brown",       "Jones",     "Garcia",   "Miller",
    "Davis",      "Rodriguez", "Martinez",   "Hernandez",   "Lopez",     "Gonzalez", "Wilson",
    "Anderson",   "Thomas",    "Taylor",     "Moore",       "Jackson",   "Martin",   "Lee",
    "Perez",      "Thompson",  "White",      "Harris",      "Sanchez",   "Clark",    "Ramirez",
    "Lewis",      "Robinson",  "Walker",     "Young",       "Allen",     "King",     "Wright",
    "Scott",      "Torres",    "Nguyen",     "Hill",        "Flores",    "Green",    "Adams",
    "Nelson",     "Baker",     "Hall",       "Rivera",      "Campbell",  "Mitchell", "Carter",
    "Roberts",    "Gomez",     "Phillips",   "Evans",       "Turner",    "Diaz",     "Parker",
    "Cruz",       "Edwards",   "Collins",    "Reyes",       "Stewart",   "Morris",   "Morales",
    "Murphy",     "Cook",      "Rogers",     "Gutierrez",   "Ortiz",     "Morgan",   "Cooper",
    "Peterson",   "Bailey",    "Reed",       "Kelly",       "Howard",    "Ramos",    "Kim",
    "Cox",        "Ward",      "Richardson", "Watson",      "Brooks",    "Chavez",   "Wood",
    "James",      "Bennett",   "Gray",       "Mendoza",     "Ruiz",      "Hughes",   "Price",
    "Alvarez",    "Castillo",  "Sanders",    "Patel",       "Myers",     "Long",     "Ross",
    "Foster",     "Jimenez",   "O'Brien",    "O'Neil",      "O'Connor",  "McDonald", "MacArthur",
    "McKenzie",   "Van Dyke",  "De La Cruz", "Smith-Jones", "St. John",  "D'Angelo", "Le Blanc",
    "Fitzgerald", "Schneider", "Kowalski",   "Novak",       "Lindqvist", "Okafor",   "Haddad",
};

constexpr const char* kFirstNames[] = {
    "James",     "Mary",      "Robert",    "Patricia", "John",      "Jennifer", "Michael",
    "Linda",     "David",     "Elizabeth", "William",  "Barbara",   "Richard",  "Susan",
    "Joseph",    "Jessica",   "Thomas",    "Sarah",    "Charles",   "Karen",    "Daniel",
    "Lisa",      "Matthew",   "Nancy",     "Anthony",  "Betty",     "Mark",     "Margaret",
    "Donald",    "Sandra",    "Steven",    "Ashley",   "Paul",      "Kimberly", "Andrew",
    "Emily",     "Joshua",    "Donna",     "Kenneth",  "Michelle",  "Kevin",    "Carol",
    "Brian",     "Amanda",    "George",    "Melissa",  "Timothy",   "Deborah",  "Ronald",
    "Stephanie", "Edward",    "Rebecca",   "Jason",    "Sharon",    "Jeffrey",  "Laura",
    "Ryan",      "Cynthia",   "Jacob",     "Kathleen", "Gary",      "Amy",      "Nicholas",
    "Angela",    "Eric",      "Shirley",   "Jonathan", "Anna",      "Stephen",  "Brenda",
    "Larry",     "Pamela",    "Justin",    "Emma",     "Scott",     "Nicole",   "Brandon",
    "Helen",     "Benjamin",  "Samantha",  "Samuel",   "Katherine", "Gregory",  "Christine",
    "Mary Ann",  "Jean-Paul", "Jo Ellen",  "Li",       "Ana",       "Omar",     "Priya",
};

constexpr const char* kStreets[] = {
    "Oak",      "Maple",    "Cedar",    "Elm",       "Pine",    "Washington", "Lake",
    "Hill",     "Park",     "Main",     "Church",    "Mill",    "Spring",     "River",
    "Highland", "Sunset",   "Franklin", "Jefferson", "Lincoln", "Madison",    "Chestnut",
    "Walnut",   "Willow",   "Meadow",   "Forest",    "Ridge",   "Valley",     "Jackson",
    "Adams",    "Center",   "Prospect", "Union",     "Market",  "Front",      "Broad",
    "Grove",    "Orchard",  "Harbor",   "Bayview",   "King",    "Queen",      "Hickory",
    "Birch",    "Sycamore", "Magnolia", "Dogwood",   "Laurel",  "Poplar",     "Aspen",
};

constexpr const char* kStreetTypes[] = {"St", "Ave", "Rd", "Dr", "Ln", "Blvd", "Ct", "Way", "Pl"};
constexpr const char* kDirections[] = {"N.", "S.", "E.", "W."};

// ZIP prefix and area code are kept beside the city so that the fields of one record agree with
// each other. They are text because a leading zero must survive, as in "061" for Hartford.
struct City {
  const char* name;
  const char* state;
  const char* zip3;  // first three digits of its ZIP codes
  const char* area;  // telephone area code
};
constexpr City kCities[] = {
    {"Springfield", "IL", "627", "217"},  {"Columbus", "OH", "432", "614"},
    {"Austin", "TX", "787", "512"},       {"Portland", "OR", "972", "503"},
    {"Madison", "WI", "537", "608"},      {"Richmond", "VA", "232", "804"},
    {"Albany", "NY", "122", "518"},       {"Sacramento", "CA", "958", "916"},
    {"Denver", "CO", "802", "303"},       {"Boise", "ID", "837", "208"},
    {"Raleigh", "NC", "276", "919"},      {"Nashville", "TN", "372", "615"},
    {"Tucson", "AZ", "857", "520"},       {"Omaha", "NE", "681", "402"},
    {"Tulsa", "OK", "741", "918"},        {"Hartford", "CT", "061", "860"},
    {"Providence", "RI", "029", "401"},   {"Burlington", "VT", "054", "802"},
    {"Des Moines", "IA", "503", "515"},   {"Little Rock", "AR", "722", "501"},
    {"Baton Rouge", "LA", "708", "225"},  {"Salt Lake City", "UT", "841", "801"},
    {"St. Paul", "MN", "551", "651"},     {"Fort Wayne", "IN", "468", "260"},
    {"Grand Rapids", "MI", "495", "616"}, {"Savannah", "GA", "314", "912"},
    {"Charleston", "SC", "294", "843"},   {"Spokane", "WA", "992", "509"},
    {"Anchorage", "AK", "995", "907"},    {"Honolulu", "HI", "968", "808"},
    {"Santa Fe", "NM", "875", "505"},     {"Cheyenne", "WY", "820", "307"},
    {"Billings", "MT", "591", "406"},     {"Fargo", "ND", "581", "701"},
    {"Sioux Falls", "SD", "571", "605"},  {"Wichita", "KS", "672", "316"},
    {"Lexington", "KY", "405", "859"},    {"Birmingham", "AL", "352", "205"},
    {"Jackson", "MS", "392", "601"},      {"Orlando", "FL", "328", "407"},
    {"Pittsburgh", "PA", "152", "412"},   {"Newark", "NJ", "071", "973"},
    {"Wilmington", "DE", "198", "302"},   {"Baltimore", "MD", "212", "410"},
    {"Portland", "ME", "041", "207"},     {"Manchester", "NH", "031", "603"},
    {"Reno", "NV", "895", "775"},         {"Coeur d'Alene", "ID", "838", "208"},
};

// Takes the array by reference so that its length is deduced; a plain pointer does not compile
// here. The 32-bit result is what Below expects.
template <typename T, size_t N>
constexpr uint32_t Count(const T (&)[N]) {
  return static_cast<uint32_t>(N);
}

// Writes text into a field, blank-padded (cut when too long).
void SetField(char* rec, Span f, std::string_view text) {
  // The field gets no terminating zero, and the two calls below together write exactly f.len
  // bytes, so older contents cannot show through and the next field is untouched. Empty text gives
  // an all-blank field.
  size_t n = std::min(text.size(), static_cast<size_t>(f.len));
  std::memcpy(rec + f.off, text.data(), n);
  std::memset(rec + f.off + n, ' ', static_cast<size_t>(f.len) - n);
}

// Length of a field's text without its trailing blanks.
int Used(const char* rec, Span f) {
  // Gives 0 for an all-blank field. Blanks inside the text count: "De La Cruz" padded to 20 gives
  // 10.
  int n = f.len;
  while (n > 0 && rec[f.off + n - 1] == ' ') --n;
  return n;
}

// Plain ASCII ranges rather than the C library's tests, so the answer does not depend on the
// locale.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsPunct(char c) { return c == '\'' || c == '-' || c == '.' || c == ','; }

// A small builder into a fixed buffer: no heap.
class Text {
 public:
  void Add(std::string_view s) {
    // Text beyond the 64 bytes is dropped silently; len_ stays at or below the buffer size, so
    // this subtraction cannot wrap.
    size_t n = std::min(s.size(), sizeof(buf_) - len_);
    std::memcpy(buf_ + len_, s.data(), n);
    len_ += n;
  }
  void Add(char c) { Add(std::string_view(&c, 1)); }
  // Decimal digits of v, at least width of them (leading zeros).
  void Digits(uint32_t v, int width) {
    // Ten places are enough for the largest 32-bit value, 4294967295. Digits come out lowest
    // first, zeros are appended up to width, and the last loop emits them backwards: 7 with width
    // 3 is stored as 7, 0, 0 and added as "007".
    char d[10];
    int n = 0;
    do {
      d[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (n < width && n < 10) d[n++] = '0';
    while (n > 0) Add(d[--n]);
  }
  // Points into this object's own buffer, so it must be used before the Text goes out of scope.
  std::string_view view() const { return std::string_view(buf_, len_); }

 private:
  char buf_[64];
  size_t len_ = 0;
};

// Calendar date of a day count from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int* y, unsigned* m, unsigned* d) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day falls at the end of a
  // year, and 400-year eras of 146097 days repeat exactly. For z = 0: 719468 gives era 4, doe
  // 135080, yoe 369, doy 306 and mp 10, hence day 1, month 1, and 1969 + 1 = 1970.
  z += 719468;
  // Integer division truncates toward zero, so a negative z is first lowered by 146096 to round
  // down and keep doe in 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365, which gives a year of era from
  // 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March follow a pattern of 153 days per five months; mp is 0 for March and
  // 11 for February. January and February thus belong to the next calendar year, which the last
  // line adds.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yy + (*m <= 2 ? 1 : 0));
}

// Both ends are included. The 40 years from 1930 to 1969 hold 10 leap days: 40 * 365 + 10 = 14610.
constexpr int64_t kFirstBirthDay = -14610;  // 1930-01-01
constexpr int64_t kLastBirthDay = 13148;    // 2005-12-31

}  // namespace

std::vector<DbfFieldSpec> SampleFields() {
  // The order must match the spans above, because the table places fields one after another while
  // the generator writes at fixed offsets. Lengths are taken from the spans, so only order and
  // decimals can drift apart.
  return {
      {"LASTNAME", 'C', kLast.len, 0},   {"FIRSTNAME", 'C', kFirst.len, 0},
      {"ADDRESS", 'C', kAddress.len, 0}, {"CITY", 'C', kCity.len, 0},
      {"STATE", 'C', kState.len, 0},     {"ZIP", 'C', kZip.len, 0},
      {"PHONE", 'C', kPhone.len, 0},     {"BIRTHDATE", 'D', kBirth.len, 0},
      {"BALANCE", 'N', kBalance.len, 2}, {"ACTIVE", 'L', kActive.len, 0},
  };
}

SampleGenerator::SampleGenerator(uint64_t seed)
    : state_(seed), ring_(static_cast<size_t>(kRing) * kSampleRecordLength) {}

// splitmix64: small, fast and the same everywhere.
uint64_t SampleGenerator::Random() {
  // The state advances by a constant before mixing, so a seed of 0 works like any other. Unsigned
  // overflow wraps by definition, and the algorithm relies on it.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t SampleGenerator::Below(uint32_t n) {
  // Scales the top 32 bits to the range by multiplying instead of taking a remainder: a top half
  // of 0x80000000 with n = 10 gives 5. The product fits in 64 bits, the result stays below n for n
  // > 0, and exactly one draw is used whatever n is.
  return static_cast<uint32_t>(((Random() >> 32) * static_cast<uint64_t>(n)) >> 32);
}

void SampleGenerator::MakeOriginal(char* rec) {
  // A blank mark means the record is not deleted.
  rec[0] = ' ';
  SetField(rec, kLast, kLastNames[Below(Count(kLastNames))]);
  SetField(rec, kFirst, kFirstNames[Below(Count(kFirstNames))]);

  Text addr;
  // The inner draw comes first and sets the range: seven in ten house numbers lie in 1 to 999, the
  // others in 1 to 19999.
  addr.Digits(1 + Below(Below(10) < 7 ? 999 : 19999), 1);
  addr.Add(' ');
  if (Below(5) == 0) {
    addr.Add(kDirections[Below(Count(kDirections))]);
    addr.Add(' ');
  }
  addr.Add(kStreets[Below(Count(kStreets))]);
  addr.Add(' ');
  addr.Add(kStreetTypes[Below(Count(kStreetTypes))]);
  if (Below(8) == 0) {
    addr.Add(Below(2) == 0 ? " Apt " : " #");
    addr.Digits(1 + Below(40), 1);
  }
  // The longest possible text, such as "19999 N. Washington Blvd Apt 40", has 31 characters, so
  // SetField drops the last one.
  SetField(rec, kAddress, addr.view());

  const City& city = kCities[Below(Count(kCities))];
  SetField(rec, kCity, city.name);
  SetField(rec, kState, city.state);
  Text zip;
  zip.Add(city.zip3);
  // Two digits complete the five-digit code. The optional hyphen and four digits bring it to 10
  // characters, the full width of the field.
  zip.Digits(Below(100), 2);
  if (Below(5) == 0) {
    zip.Add('-');
    zip.Digits(Below(10000), 4);
  }
  SetField(rec, kZip, zip.view());

  Text phone;
  phone.Add('(');
  phone.Add(city.area);
  phone.Add(") ");
  // The exchange runs from 200 to 999, so it has three digits without padding. With the area code
  // the text is exactly 14 characters, as in "(217) 555-0123".
  phone.Digits(200 + Below(800), 3);
  phone.Add('-');
  phone.Digits(Below(10000), 4);
  SetField(rec, kPhone, phone.view());

  if (Below(50) == 0) {
    SetField(rec, kBirth, "");  // an unknown birth date
  } else {
    int y;
    unsigned m, d;
    // The + 1 makes the last day reachable: 13148 + 14610 + 1 = 27759 possible days.
    CivilFromDays(kFirstBirthDay + Below(static_cast<uint32_t>(kLastBirthDay - kFirstBirthDay + 1)),
                  &y, &m, &d);
    Text date;
    date.Digits(static_cast<uint32_t>(y), 4);
    date.Digits(m, 2);
    date.Digits(d, 2);
    SetField(rec, kBirth, date.view());
  }

  // Balance in cents: some zero, a few in credit, most a few hundred.
  int64_t cents = 0;
  uint32_t pick = Below(20);
  // Of 20 picks, 0 leaves a zero balance, 1 gives a credit of 0.01 to 500.00, 2 to 17 give up to
  // 1499.99, and 18 and 19 up to 24999.99.
  if (pick >= 2) cents = Below(pick < 18 ? 150000 : 2500000);
  if (pick == 1) cents = -static_cast<int64_t>(1 + Below(50000));
  Text bal;
  // The sign is written apart from the digits because -5 cents has a whole part of 0 and would
  // otherwise lose it; this way it becomes "-0.05".
  if (cents < 0) bal.Add('-');
  uint64_t a = static_cast<uint64_t>(cents < 0 ? -cents : cents);
  bal.Digits(static_cast<uint32_t>(a / 100), 1);
  bal.Add('.');
  bal.Digits(static_cast<uint32_t>(a % 100), 2);
  std::string_view b = bal.view();
  std::memset(rec + kBalance.off, ' ', static_cast<size_t>(kBalance.len));
  // Numbers are right-aligned, unlike the text SetField writes. The text must not exceed the field
  // length, or the copy would start inside the field before it; the longest here, "24999.99", has
  // 8 characters.
  std::memcpy(rec + kBalance.off + kBalance.len - b.size(), b.data(), b.size());

  rec[kActive.off] = Below(100) < 85 ? 'T' : 'F';
}

// Applies one difference of the kind to the copy in rec; false when the
// record offers no place for it (the caller then keeps an exact copy).
bool SampleGenerator::Mutate(SampleKind kind, char* rec) {
  char* p = nullptr;
  int n = 0;
  // Points p at the field and sets n to its used length. The cases below edit through p and must
  // keep within f.len bytes, since the next field follows directly.
  auto take = [&](Span f) {
    p = rec + f.off;
    n = Used(rec, f);
  };
  switch (kind) {
    case SampleKind::kCase: {
      constexpr Span fields[] = {kLast, kFirst, kCity, kAddress};
      Span f = fields[Below(4)];
      take(f);
      bool any_lower = false;
      // One lower-case letter is enough to turn the whole field to capitals; a field without any,
      // perhaps from an earlier case change, goes to small letters instead. So "McDonald" becomes
      // "MCDONALD", and a further change gives "mcdonald".
      for (int i = 0; i < n; ++i) any_lower |= (p[i] >= 'a' && p[i] <= 'z');
      bool changed = false;
      for (int i = 0; i < n; ++i) {
        char c = p[i];
        if (any_lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!any_lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        changed |= c != p[i];
        p[i] = c;
      }
      return changed;
    }
    case SampleKind::kSpacing: {
      Span f = Below(2) == 0 ? kLast : kAddress;
      take(f);
      // Remove a blank when there is one inside the text, else put one in.
      for (int i = 1; i < n - 1; ++i) {
        // Each inner blank has an even chance of going, so a text with blanks can still fall
        // through to the insertion below. Closing the gap moves the tail one place left, and the
        // freed last place must be blanked or its character would appear twice.
        if (p[i] == ' ' && Below(2) == 0) {
          std::memmove(p + i, p + i + 1, static_cast<size_t>(n - i - 1));
          p[n - 1] = ' ';
          return true;
        }
      }
      // Insertion needs a free place at the end of the field. Removal above does not, so it also
      // works on a full field.
      if (n < 3 || n >= f.len) return false;
      // The range 1 to n - 1 puts the blank between two characters, not at an end where it would
      // be lost as padding: "Smith" with at = 2 becomes "Sm ith".
      int at = 1 + static_cast<int>(Below(static_cast<uint32_t>(n - 1)));
      if (f.off == kAddress.off) {
        // Double a blank of the address where there is one.
        for (int i = 1; i < n; ++i) {
          if (p[i] == ' ') {
            at = i;
            break;
          }
        }
      }
      std::memmove(p + at + 1, p + at, static_cast<size_t>(n - at));
      p[at] = ' ';
      return true;
    }
    case SampleKind::kPunctuation: {
      Span f = Below(2) == 0 ? kLast : kAddress;
      take(f);
      for (int i = 0; i < n; ++i) {
        // Only the first mark found is removed: "St. John" becomes "St John". A mark is added only
        // when the text has none.
        if (IsPunct(p[i])) {
          std::memmove(p + i, p + i + 1, static_cast<size_t>(n - i - 1));
          p[n - 1] = ' ';
          return true;
        }
      }
      if (n == 0 || n >= f.len) return false;
      if (f.off == kAddress.off) {
        p[n] = '.';  // "12 Oak St" -> "12 Oak St."
      } else {
        // "Oconnor" style: an apostrophe after the first letter.
        std::memmove(p + 2, p + 1, static_cast<size_t>(n - 1));
        // The tail from the second character has moved right by one, so "Smith" becomes "S'mith".
        // A one-letter name moves nothing and just gains the mark.
        p[1] = '\'';
      }
      return true;
    }
    case SampleKind::kOneChar: {
      constexpr Span fields[] = {kLast, kFirst, kAddress};
      take(fields[Below(3)]);
      if (n == 0) return false;
      int i = static_cast<int>(Below(static_cast<uint32_t>(n)));
      // Walks on from the random place, wrapping at the end, to the next letter or digit. Counting
      // the tries stops the loop on a text that has neither, which the last branch then rejects.
      for (int tries = 0; tries < n && !IsLetter(p[i]) && !(p[i] >= '0' && p[i] <= '9'); ++tries) {
        i = (i + 1) % n;
      }
      char c = p[i];
      if (c >= '0' && c <= '9') {
        // The step is 1 to 9 modulo 10, so the digit cannot stay the same: 7 with a draw of 4
        // gives 12 % 10 = 2. Letters likewise step 1 to 25 within their own case.
        p[i] = static_cast<char>('0' + (c - '0' + 1 + Below(9)) % 10);
      } else if (IsLetter(c)) {
        char base = (c >= 'a') ? 'a' : 'A';
        p[i] = static_cast<char>(base + (c - base + 1 + Below(25)) % 26);
      } else {
        return false;
      }
      return true;
    }
    case SampleKind::kOriginal:
    case SampleKind::kExact:
      break;
  }
  return false;
}

SampleKind SampleGenerator::Next(char* out, int* base_back) {
  SampleKind kind = SampleKind::kOriginal;
  // Until the ring is full, only the slots already written may serve as a base. The first record
  // is therefore an original and makes no draw for the choice.
  uint64_t have = made_ < kRing ? made_ : kRing;
  if (have > 0 && Below(10) == 0) {
    uint32_t back = 1 + Below(static_cast<uint32_t>(have));
    const char* base =
        ring_.data() + static_cast<size_t>((made_ - back) % kRing) * kSampleRecordLength;
    std::memcpy(out, base, kSampleRecordLength);
    // Relies on the enum order: 1 to 5 are kExact to kOneChar, with kOriginal left out at 0.
    kind = static_cast<SampleKind>(1 + Below(5));
    if (kind != SampleKind::kExact && !Mutate(kind, out)) {
      // Starts again from the base, so the record is exact whatever Mutate did before giving up,
      // and the returned kind matches the bytes.
      std::memcpy(out, base, kSampleRecordLength);
      kind = SampleKind::kExact;
    }
    if (base_back != nullptr) *base_back = static_cast<int>(back);
  } else {
    MakeOriginal(out);
    if (base_back != nullptr) *base_back = 0;
  }
  // Planted copies enter the ring too, so a later copy may be based on a copy and differ from the
  // first original in more than one way.
  std::memcpy(ring_.data() + static_cast<size_t>(made_ % kRing) * kSampleRecordLength, out,
              kSampleRecordLength);
  ++made_;
  return kind;
}

namespace {

void PutLe32(char* p, uint32_t v) {
  // Shifting fixes the byte order whatever the host uses: 1000 becomes E8 03 00 00.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

SampleResult WriteSampleTable(const DbEnv& env, const std::string& path, uint64_t n, uint64_t seed,
                              bool overwrite) {
  SampleResult result;
  // Returns a copy of result, so a failure can be reported in one return statement; counts keeps
  // what was generated up to then.
  auto fail = [&](std::string message) {
    result.ok = false;
    result.message = std::move(message);
    return result;
  };
  // The header has 32 bits for the record count, so a larger n could not be stored.
  if (n > 0xFFFFFFFFull) return fail("a dBase III table holds at most 4294967295 records");
  Host* host = env.host;
  HostStat st;
  if (host->Stat(path, &st).ok() && st.exists) {
    if (st.is_dir) return fail(path + " is a directory");
    if (!overwrite) return fail(path + " already exists; give --force to replace it");
  }

  constexpr const char* kSpoilt = "the failure that spoilt the table is the one to report";
  // The header comes from the table layer; the records are streamed after it.
  const std::string temp = path + ".partial";
  int header_length = 0;
  {
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::Create(env, temp, SampleFields(), /*overwrite=*/true, &t);
    if (s.ok()) {
      header_length = t->header_length();
      if (t->record_length() != kSampleRecordLength) {
        s = Status::Error(StatusCode::kInvalid, "unexpected record length");
      }
    }
    if (t) {
      // The table object must be closed before the file is opened again for raw writes, and also
      // when the length check failed.
      s.Update(t->Close());
    }
    if (!s.ok()) {
      IgnoreError(host->Unlink(temp), kSpoilt);
      return fail("Cannot create " + path + ": " + s.message());
    }
  }
  int fd = -1;
  if (Status r = host->Open(temp, O_RDWR, &fd); !r.ok()) {
    IgnoreError(host->Unlink(temp), kSpoilt);
    return fail("Cannot open " + temp + ": " + r.message());
  }
  // For use only while fd is open: it closes the file before unlinking it and reports the first
  // error, not one from the cleanup.
  auto abandon = [&](const std::string& what, const Status& r) {
    IgnoreError(host->Close(fd), kSpoilt);
    IgnoreError(host->Unlink(temp), kSpoilt);
    return fail("Cannot write " + path + " (" + what + "): " + r.message());
  };

  SampleGenerator gen(seed);
  constexpr size_t kPerChunk = 8192;  // records per write, about 1 MB
  // The extra byte leaves room for the end mark after a full last chunk. Memory use stays the same
  // however large n is.
  std::vector<char> chunk(kPerChunk * kSampleRecordLength + 1);
  int64_t offset = header_length;
  uint64_t done = 0;
  while (done < n) {
    // For n = 10000 the chunks hold 8192 and 1808 records, and the second write is 1808 * 131 + 1
    // = 236849 bytes.
    size_t k = static_cast<size_t>(std::min<uint64_t>(kPerChunk, n - done));
    for (size_t i = 0; i < k; ++i) {
      SampleKind kind = gen.Next(chunk.data() + i * kSampleRecordLength);
      ++result.counts[static_cast<int>(kind)];
    }
    size_t bytes = k * kSampleRecordLength;
    done += k;
    // Written with the last records, so it directly follows them. With n = 0 the loop does not run
    // and the end of the file stays as Create left it.
    if (done == n) chunk[bytes++] = 0x1A;  // end of file mark
    // A disk that took part of the chunk is full.
    size_t put = 0;
    Status r = host->WriteAt(fd, chunk.data(), bytes, offset, &put);
    if (r.ok() && put != bytes) r = HostRefusal(HostError::kNoSpace);
    if (!r.ok()) return abandon("records", r);
    offset += static_cast<int64_t>(bytes);
  }
  char count[4];
  PutLe32(count, static_cast<uint32_t>(n));
  size_t put = 0;
  // The count occupies bytes 4 to 7 of a dBase header. It is set after the records, so the header
  // does not claim records that are not there yet.
  Status r = host->WriteAt(fd, count, sizeof(count), 4, &put);
  if (r.ok() && put != sizeof(count)) r = HostRefusal(HostError::kIo);
  if (!r.ok()) return abandon("header", r);
  // Must come before the rename, so that after a crash path does not name a table whose data had
  // not reached the disk.
  r = host->Sync(fd);
  if (!r.ok()) return abandon("sync", r);
  IgnoreError(host->Close(fd), "the bytes were synced before");

  // Read the header back through the table layer before putting it in place.
  {
    std::unique_ptr<DbfTable> t;
    DbfOpenOptions ro;
    ro.access = DbfAccess::kReadOnly;
    Status s = DbfTable::Open(env, temp, ro, &t);
    // RecordCount is asked only when Open succeeded, since t may not be usable otherwise. The
    // enclosing block releases the table before the rename.
    if (!s.ok() || t->RecordCount() != n) {
      IgnoreError(host->Unlink(temp), kSpoilt);
      return fail("The written table " + path + " does not read back: " + s.message());
    }
  }
  // Up to here path has only been examined, so each earlier failure leaves an existing file
  // untouched.
  if (Status rr = host->Rename(temp, path); !rr.ok()) {
    IgnoreError(host->Unlink(temp), kSpoilt);
    return fail("Cannot put " + path + " in place: " + rr.message());
  }
  return result;
}

}  // namespace twin
