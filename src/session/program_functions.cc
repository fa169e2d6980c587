#include "session/program_functions.h"

#include <array>
#include <span>
#include <string>

#include "engine/chk_sec.h"
#include "engine/core/normalise.h"

namespace twin {
namespace {

// The arguments of a call as the normaliser's functions take them.
template <size_t N>
std::span<const Value* const> Args(ExprCall& call, std::array<const Value*, N>& store) {
  size_t n = std::min<size_t>(N, static_cast<size_t>(call.argc()));
  for (size_t i = 0; i < n; ++i) store[i] = &call.arg(static_cast<int>(i));
  return std::span<const Value* const>(store.data(), n);
}

char TypeLetter(const Value& v) { return static_cast<char>(v.type()); }

}  // namespace

void RegisterProgramFunctions(ExprFunctions& functions) {
  functions.Register("_UPPER", 1, 1, [](ExprCall& call) {
    if (!call.arg(0).is_text()) return call.TypeMismatch();
    std::string& out = call.SetText();
    out = call.arg(0).text();
    UpperInPlace(&out);
    return true;
  });
  functions.Register("UNTRIM", 2, 3, [](ExprCall& call) {
    std::array<const Value*, 3> store{};
    auto args = Args(call, store);
    std::string& out = call.SetText();
    UntrimArgs(args, &out);
    return true;
  });
  functions.Register("STRIP", 1, 4, [](ExprCall& call) {
    std::array<const Value*, 4> store{};
    auto args = Args(call, store);
    std::string& out = call.SetText();
    StripArgs(args, &out);
    return true;
  });
  // CCAST(field name): the comparison text of that field of the current
  // record, by the field's type.
  functions.Register("CCAST", 1, 1, [](ExprCall& call) {
    if (!call.arg(0).is_text()) return call.TypeMismatch();
    ExprData* data = call.env().data;
    std::string name = call.arg(0).text();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int handle = data ? data->FindField("", name) : -1;
    if (handle < 0) return call.Fail("Variable does not exist: " + name);
    Value v;
    std::string error;
    if (!data->ReadField(handle, &v, &error)) return call.Fail(error);
    std::string& out = call.SetText();
    out = Ccast(TypeLetter(v), v, v.width(), v.decimals());
    return true;
  });
}

void InstallSections(App& app) {
  // The sections of file selection, field selection, check designations and
  // options are not part of this program yet; their menu entries return at
  // once.
  app.sections[4] = CHK_SEC;
}

}  // namespace twin
