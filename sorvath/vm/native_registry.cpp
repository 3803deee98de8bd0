// The machine's table of registered natives and of the functions bound to them by name.
#include <mutex>
#include <string_view>

#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/vm/in_place_natives.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

struct SymbolicOperator {
  std::u32string_view symbol;
  std::u32string_view text;
};

// The operators with a symbolic name; only "at" has a closing text.
constexpr SymbolicOperator kOperators[] = {
    {U"add", U"+"},    {U"sub", U"-"},     {U"mul", U"*"},    {U"div", U"/"},
    {U"mod", U"%"},    {U"and", U"&"},     {U"or", U"|"},     {U"xor", U"^"},
    {U"not", U"~"},    {U"shr", U">>"},    {U"shl", U"<<"},   {U"eq", U"=="},
    {U"ne", U"!="},    {U"le", U"<="},     {U"lt", U"<"},     {U"ge", U">="},
    {U"gt", U">"},     {U"eqp", U"==="},   {U"nep", U"!=="},  {U"land", U"&&"},
    {U"lor", U"||"},   {U"lnot", U"!"},    {U"inc", U"++"},   {U"dec", U"--"},
    {U"mov", U"="},    {U"smov", U":="},   {U"sadd", U"+="},  {U"ssub", U"-="},
    {U"smul", U"*="},  {U"sdiv", U"/="},   {U"smod", U"%="},  {U"sand", U"&="},
    {U"sor", U"|="},   {U"sxor", U"^="},   {U"sshr", U">>="}, {U"sshl", U"<<="},
    {U"at", U"[]"},    {U"instanceof", U"instanceof"},       {U"sizeof", U"sizeof"},
    {U"new", U"new"},
};

// The in-place form is looked up anew with each binding, so a function never keeps the one that
// belonged to its previous native. A null native unbinds the function.
void Bind(LFunctionObj *function, void (*native)(LContext &)) {
  if (native != nullptr) {
    function->m_pfnNative = native;
  } else {
    function->m_pfnNative = nullptr;
  }
  function->m_pfnInPlace = InPlaceNativeOf(native);
  function->m_bConstCall = 0;
}

// The search resumes after the inserted text, so a replacement is not scanned again: "a___b" with
// "__" to "." gives "a._b".
void ReplaceAll(std::u32string &text, std::u32string_view from, std::u32string_view to) {
  for (size_t at = text.find(from); at != std::u32string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// "A_b_operator_smov_1" first becomes "A.b.operator.smov.1". The operator is found at 4, the tail
// "smov.1" splits into "smov" and ".1", and the result is "A.b.operator :=.1".
LString LVirtualMachine::NativeSymbolToName(const char32_t *symbol) {
  std::u32string name = symbol != nullptr ? symbol : U"";
  // A leading underscore marks a name that has underscores of its own, where only double ones
  // separate: "_my_pkg__f" gives "my_pkg.f".
  if (!name.empty() && name[0] == U'_') {
    name.erase(0, 1);
    ReplaceAll(name, U"__", U".");
  } else {
    ReplaceAll(name, U"_", U".");
  }
  constexpr std::u32string_view kOperator = U"operator.";
  const size_t p = name.find(kOperator);
  if (p == std::u32string::npos) return LString(std::move(name));
  const std::u32string tail = name.substr(p + kOperator.size());
  const size_t dot = tail.find(U'.');
  const std::u32string symbolic = tail.substr(0, dot);
  // Without a further dot the whole tail is the symbol and no variation follows.
  const std::u32string rest = dot == std::u32string::npos ? U"" : tail.substr(dot);
  for (const SymbolicOperator &op : kOperators) {
    if (op.symbol == symbolic) {
      return LString(name.substr(0, p) + U"operator " + std::u32string(op.text) + rest);
    }
  }
  // An unknown operator symbol keeps its dotted form.
  return LString(std::move(name));
}

void LVirtualMachine::AddNativeFunc(const char32_t *name, void (*native)(LContext &)) {
  const std::u32string key = name != nullptr ? name : U"";
  // A later registration under the same name replaces the earlier one and rebinds the functions
  // already listed.
  m_mapNativeFuncs[key] = native;
  auto bound = m_mapNativeBindings.find(key);
  if (bound == m_mapNativeBindings.end()) return;
  for (const LObjPtr &entry : bound->second) {
    // Holds the function while it is being bound.
    LObjPtr held = entry;
    Bind(static_cast<LFunctionObj *>(held.Get()), native);
  }
}

void LVirtualMachine::AddNativeFuncList(const LNativeFuncLink *first) {
  LNamespace *global = GetGlobal();
  if (global == nullptr) return;
  // One lock covers the whole list, as AddNativeFunc requires; links without an entry are skipped.
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  for (const LNativeFuncLink *link = first; link != nullptr; link = link->pNext) {
    if (link->pEntry == nullptr) continue;
    AddNativeFunc(NativeSymbolToName(link->pEntry->pwszName).c_str(), link->pEntry->pfnNative);
  }
}

void LVirtualMachine::BindNativeFunc(const LObjPtr &function) {
  auto *f = dynamic_cast<LFunctionObj *>(function.Get());
  LNamespace *global = GetGlobal();
  if (f == nullptr || global == nullptr) return;
  // Look-up and listing share one lock, so a native registered meanwhile cannot miss this
  // function.
  std::lock_guard<std::recursive_mutex> lock(global->m_mutex);
  std::u32string name = f->GetFullName().Text();
  // Variation 0 adds no suffix, while variation 2 of "A.f" is looked up as "A.f.2".
  if (f->m_iVariation != 0) name += U"." + LString::IntegerOf(f->m_iVariation, 0, 10).Text();
  auto registered = m_mapNativeFuncs.find(name);
  if (registered != m_mapNativeFuncs.end()) Bind(f, registered->second);
  // Listed even when already bound, so that a later registration reaches it too.
  m_mapNativeBindings[name].push_back(function);
}

}  // namespace Sorvath
