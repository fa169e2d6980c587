// A small in-memory data set for expression tests: fields of a current work
// area and of named areas, a record number, a deletion mark and variables.
#ifndef TWIN_TESTS_PLATFORM_EXPR_FAKE_DATA_H_
#define TWIN_TESTS_PLATFORM_EXPR_FAKE_DATA_H_

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/date.h"
#include "platform/expr/expr.h"

namespace twin::testing {

class FakeData : public ExprData {
 public:
  struct Field {
    std::string alias;  // "" for the current area
    std::string name;
    Value value;
    bool broken = false;  // reading it fails
  };

  void Add(std::string name, Value v, std::string alias = "") {
    fields_.push_back({std::move(alias), std::move(name), std::move(v)});
  }
  void Set(const std::string& name, Value v) {
    for (auto& f : fields_) {
      if (f.name == name) f.value = std::move(v);
    }
  }
  void Break(const std::string& name) {
    for (auto& f : fields_) {
      if (f.name == name) f.broken = true;
    }
  }

  int FindField(std::string_view alias, std::string_view name) override {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].alias == alias && fields_[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }
  bool ReadField(int handle, Value* out, std::string* error) override {
    const Field& f = fields_[static_cast<size_t>(handle)];
    if (f.broken) {
      *error = "Read error in " + f.name;
      return false;
    }
    *out = f.value;
    return true;
  }
  bool Deleted() override { return deleted; }
  int64_t RecNo() override { return recno; }

  bool deleted = false;
  int64_t recno = 1;

 private:
  std::vector<Field> fields_;
};

class FakeVariables : public ExprVariables {
 public:
  void Set(std::string name, Value v) {
    for (auto& p : vars_) {
      if (p.first == name) {
        p.second = std::move(v);
        return;
      }
    }
    vars_.emplace_back(std::move(name), std::move(v));
  }
  bool GetVariable(std::string_view name, Value* out) override {
    for (auto& p : vars_) {
      if (p.first == name) {
        *out = p.second;
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::pair<std::string, Value>> vars_;
};

// A value as a short typed text: C:"text", N:12.5, D:19610517, L:.T.
inline std::string Render(const Value& v) {
  char buf[64];
  switch (v.type()) {
    case ValueType::kText:
      return "C:\"" + v.text() + "\"";
    case ValueType::kNumber:
      std::snprintf(buf, sizeof buf, "N:%.10g", v.number());
      return buf;
    case ValueType::kDate:
      return "D:" + DtosFromDay(v.day());
    case ValueType::kLogical:
      return v.logical() ? "L:.T." : "L:.F.";
    case ValueType::kUndefined:
      return "U";
  }
  return "?";
}

// The message of an expression failure without the " at position N" that
// ends it, for tests about what went wrong rather than where.
inline std::string WhatFailed(const Status& status, size_t position) {
  std::string message = status.message();
  const std::string where = " at position " + std::to_string(position);
  if (position != 0 && message.ends_with(where)) message.resize(message.size() - where.size());
  return message;
}

// Compiles and evaluates TEXT: its rendered value, or "ERR:" and the message.
inline std::string EvalText(std::string_view text, const ExprEnv& env) {
  std::unique_ptr<CompiledExpr> e;
  size_t position = 0;
  const Status compiled = CompiledExpr::Compile(text, env, &e, &position);
  if (!compiled.ok()) return "ERR:" + WhatFailed(compiled, position);
  const Value* v = e->Evaluate();
  if (!v) return "ERR:" + WhatFailed(e->error(), e->error_position());
  return Render(*v);
}

// Letters and digits of TEXT, for test names.
inline std::string CaseName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

}  // namespace twin::testing

#endif  // TWIN_TESTS_PLATFORM_EXPR_FAKE_DATA_H_
