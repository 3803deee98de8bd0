// Shared pieces of the call compilers.
#include "lindrel/compiler/expressions/calls/call_support.h"

#include <cwctype>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

namespace BVSCalls {

// A named class without class information counts as passed by value, as does a null type.
bool IsPassedByReference(BVSObject* type) {
  if (type == nullptr) return false;
  switch (type->GetKind()) {
    case BVSKind::kArray:
    case BVSKind::kHash:
    case BVSKind::kString: return true;
    case BVSKind::kByName: {
      const BVSClassInfo* info = type->GetClassInfo();
      return info != nullptr && !info->IsNaked() && !info->IsIntegerClass() && !info->IsRealClass();
    }
    default: return false;
  }
}

// References are stripped from the parameter first, so a reference to String accepts a naked text
// as well.
bool IsNakedTextFor(const BVSTypeInfo& parameter, const BVSTypeInfo& value) {
  BVSObject* wanted = SkipTypeReferences(parameter.TypeObject);
  return wanted != nullptr && wanted->GetKind() == BVSKind::kString && BVSTypeInfo::IsNakedText(value);
}

const char* PassNakedText(BVSCompiler& c, BVSTypeInfo& converted, const BVSPrototypeInfo& callee,
                          const BVSTypeInfo& target, BVSTypeInfo& text) {
  if ((callee.Flags & BVSPrototypeInfo::kNakedCall) != 0) return c.MakeTextArgument(converted, target, text);
  // The address crosses unchanged for an object function. The text is moved from, so callers must
  // go on with converted.
  converted = static_cast<BVSTypeInfo&&>(text);
  return nullptr;
}

// Argument registers must follow one another, so the value has to end up in the one expected. If
// it landed elsewhere, the next temporary is taken and should be that one: with 7 expected and the
// value in 5, a next temporary of 7 gives a move from 5 to 7. Any other is reported, but the move
// is still written and value then names the register really used.
void PlaceInRegister(BVSCompiler& c, BVSTypeInfo& value, std::int32_t expected, const char* mismatch,
                     bool asWarning, bool keepCached) {
  c.AllocOperandRegister(value);
  const std::int32_t reg = OperandLocation::ValueRegister(value);
  // A local read for the argument alone goes straight into its register: the call that
  // follows leaves no cached register of the caller's.
  if (reg >= 0 && !keepCached) c.ReportEncoderResult(c.Output->LoadCopyDirectly(static_cast<std::uint32_t>(reg)));
  if (reg == expected) return;
  const std::int32_t next = c.AllocTempRegister();
  if (next != expected) {
    if (asWarning) {
      c.Warn(mismatch, c.FileName.GetText(), c.LineNumber);
    } else {
      c.RaiseError(mismatch, c.FileName.GetText(), c.LineNumber);
    }
  }
  c.ReportEncoderResult(c.Output->EmitMove(static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(reg)));
  OperandLocation::SetInRegister(value, next);
}

namespace {

bool IsNameCharacter(wchar_t c) { return c == L'_' || std::iswalnum(static_cast<wint_t>(c)) != 0; }

// Both texts must have at least n characters; no terminator is looked for.
bool SameNameIgnoringCase(const wchar_t* a, const wchar_t* b, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  }
  return true;
}

}  // namespace

// Reads forward from the argument's end and answers false whenever in doubt, which only costs the
// cached register. In "f(x, y + X)" the first x is found again, as case is ignored; in "f(x,
// g(x))" the parenthesis after g ends the search first.
bool NamedAgainInList(const wchar_t* text, std::uint32_t length, std::uint32_t start, std::uint32_t end) {
  // Past this stretch the list counts as not naming it: the argument is loaded as before.
  constexpr std::uint32_t kLongestReach = 4096;
  if (text == nullptr || start >= end || end > length) return false;
  while (start < end && (text[start] == L' ' || text[start] == L'\t')) ++start;
  std::uint32_t last = end;
  while (last > start && (text[last - 1] == L' ' || text[last - 1] == L'\t')) --last;
  // Blank arguments and those starting with a digit, such as 12, are no names.
  if (start == last || std::iswdigit(static_cast<wint_t>(text[start])) != 0) return false;
  for (std::uint32_t k = start; k < last; ++k) {
    if (!IsNameCharacter(text[k])) return false;
  }
  const std::uint32_t n = last - start;
  // Compares the remaining length instead of adding first, so end + kLongestReach can't overflow.
  const std::uint32_t stop = length - end > kLongestReach ? end + kLongestReach : length;
  std::int32_t depth = 0;
  bool afterName = false;  // the last thing read was a name: a parenthesis after it is a call
  for (std::uint32_t at = end; at < stop;) {
    const wchar_t ch = text[at];
    if (IsNameCharacter(ch)) {
      std::uint32_t w = at;
      while (w < stop && IsNameCharacter(text[w])) ++w;
      // Whole words are compared, so x isn't found in xy.
      if (w - at == n && SameNameIgnoringCase(text + at, text + start, n)) return true;
      afterName = true;
      at = w;
      continue;
    }
    // Quotes, semicolons and line ends stop the search, since what follows isn't plainly part of
    // the list.
    if (ch == L'"' || ch == L'\'' || ch == L';' || ch == L'\n' || ch == L'\r') return false;
    if (ch == L'(') {
      if (afterName) return false;  // a call runs first and takes the cached registers
      ++depth;
    } else if (ch == L')' || ch == L']') {
      // A closing parenthesis with none open ends the argument list itself.
      if (depth == 0 && ch == L')') return false;
      if (ch == L')') --depth;
    }
    // Blanks keep the flag, so "g (x)" still counts as a call.
    if (ch != L' ' && ch != L'\t') afterName = false;
    ++at;
  }
  return false;
}

void Write32(BVSCompiler& c, std::uint32_t value) {
  std::uint8_t bytes[4];
  BVSExpressions::Little32(bytes, value);
  c.ReportEncoderResult(c.Output->WriteBytes(bytes, 4));
}

}  // namespace BVSCalls
