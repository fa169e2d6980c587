// A value of the xBase run time: text, number, date, logical or undefined.
//
// Texts hold code page 437 bytes. Dates are day numbers (Julian day number)
// with 0 standing for the empty date. A number may remember the width and
// decimals of the numeric field it came from, so that STR() without a length
// keeps the field's layout.
#ifndef TWIN_PLATFORM_CORE_VALUE_H_
#define TWIN_PLATFORM_CORE_VALUE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace twin {

enum class ValueType : char {
  kUndefined = 'U',
  kText = 'C',
  kNumber = 'N',
  kDate = 'D',
  kLogical = 'L'
};

class Value {
 public:
  Value() = default;
  static Value Text(std::string s) {
    Value v;
    v.type_ = ValueType::kText;
    v.text_ = std::move(s);
    return v;
  }
  static Value Number(double n, int width = -1, int decimals = -1) {
    Value v;
    v.type_ = ValueType::kNumber;
    v.number_ = n;
    v.width_ = static_cast<int16_t>(width);
    v.decimals_ = static_cast<int16_t>(decimals);
    return v;
  }
  // Day number (Julian day number); 0 is the empty date.
  static Value Date(int32_t day) {
    Value v;
    v.type_ = ValueType::kDate;
    v.day_ = day;
    return v;
  }
  static Value Logical(bool b) {
    Value v;
    v.type_ = ValueType::kLogical;
    v.logical_ = b;
    return v;
  }

  ValueType type() const { return type_; }
  bool is_text() const { return type_ == ValueType::kText; }
  bool is_number() const { return type_ == ValueType::kNumber; }
  bool is_date() const { return type_ == ValueType::kDate; }
  bool is_logical() const { return type_ == ValueType::kLogical; }
  bool is_undefined() const { return type_ == ValueType::kUndefined; }

  // Accessors give a neutral value when the type differs.
  const std::string& text() const { return text_; }
  std::string& mutable_text() { return text_; }
  double number() const { return type_ == ValueType::kNumber ? number_ : 0.0; }
  int32_t day() const { return type_ == ValueType::kDate ? day_ : 0; }
  bool logical() const { return type_ == ValueType::kLogical && logical_; }
  // Width and decimals of the field a number came from; -1 when unknown.
  int width() const { return width_; }
  int decimals() const { return decimals_; }

  bool operator==(const Value& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
      case ValueType::kText:
        return text_ == o.text_;
      case ValueType::kNumber:
        return number_ == o.number_;
      case ValueType::kDate:
        return day_ == o.day_;
      case ValueType::kLogical:
        return logical_ == o.logical_;
      case ValueType::kUndefined:
        return true;
    }
    return false;
  }

 private:
  ValueType type_ = ValueType::kUndefined;
  bool logical_ = false;
  int16_t width_ = -1;
  int16_t decimals_ = -1;
  int32_t day_ = 0;
  double number_ = 0.0;
  std::string text_;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_VALUE_H_
