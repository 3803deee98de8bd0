// Casts written in expressions: static_cast< type >( value ), dynamic_cast< type >( value ) and,
// under "c style cast", ( type ) value.
#include "lindrel/compiler/expressions/conversions/conversion_support.h"
#include "lindrel/compiler/expressions/conversions/naked_integer_width.h"
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

using namespace BVSExpressions;
using namespace BVSConversions;

namespace {

constexpr char kNoOpen[] = " に '<' 記号が見つかりません。";
constexpr char kNoClose[] = " に閉じ '>' 記号が見つかりません。";
constexpr char kNoParenthesis[] = " に '(' 記号が見つかりません。";
constexpr char kParenNotClosed[] = "'(' に対応する ')' が見つかりません。";
constexpr char kNakedDynamicCast[] = "naked モードで dynamic_cast はサポートされません";
constexpr std::uint8_t kDynamicCast = 5;
constexpr std::uint8_t kAdjustView = 4;

constexpr std::int32_t kUint64Shape = 17;

// The built-in type name whose immediate load makes an Integer of a narrow shape.
const wchar_t* NarrowIntegerName(std::int32_t code) {
  switch (code) {
    case 10: return L"Boolean";
    case 11: return L"Int8";
    case 12: return L"Uint8";
    case 13: return L"Int16";
    case 14: return L"Uint16";
    case 15: return L"Int32";
    case 16: return L"Uint32";
    case kUint64Shape: return L"Uint64";
    default: return nullptr;
  }
}

// The run-time shape of a number type: 5 a Real, an Integer's storage code (Uint64 a shape of
// its own: it keeps 63 bits where Integer wraps), 0 for any other.
std::int32_t NumberShape(BVSObject* type) {
  if (IsKind(type, BVSKind::kReal)) return 5;
  if (!IsKind(type, BVSKind::kInteger)) return 0;
  const std::int64_t mask = static_cast<BVSInteger*>(type)->GetMask();
  return mask == BVSInteger::kUInt64 ? kUint64Shape : RangeStorageCode(mask);
}

}  // namespace

const char* BVSCompiler::CompileNamedCast(BVSTypeInfo& result, BVSSourceStream& stream, const EWideString& word) {
  const bool isDynamic = word == L"dynamic_cast";
  if (stream.HasNextChar(L"<") == 0) return Compose("", word.GetText(), kNoOpen);
  BVSTypeInfo type;
  if (isDynamic) {
    const EWideString typeName = stream.GetToken();
    if (const char* m = LookupTypeName(type, typeName.GetText())) return m;
  } else if (const char* m = ParseTypeDescription(type, stream)) {
    return m;
  }
  if (stream.HasNextChar(L">") == 0) return Compose("", word.GetText(), kNoClose);
  if (stream.HasNextChar(L"(") == 0) return Compose("", word.GetText(), kNoParenthesis);
  BVSTypeInfo operand;
  if (const char* m = ParseExpression(operand, stream, 0, L")")) return m;
  if (stream.HasNextChar(L")") == 0) return kParenNotClosed;
  if (!isDynamic) return CompileWrittenCast(result, type, operand);
  if (NakedMode) return kNakedDynamicCast;
  EWideString text;
  type.GetTypeText(text);
  EmitOpcodeAndByte(BVSLegacy::kOpSpecialOperate, kDynamicCast);
  ReportEncoderResult(Output->WriteSymbolReference(text.GetText()));
  result.SetReference(type);
  return nullptr;
}

const char* BVSCompiler::TryCStyleCast(BVSTypeInfo& result, BVSSourceStream& stream, const wchar_t* terminators,
                                       bool* isCast) {
  *isCast = false;
  if ((Options & kCStyleCast) == 0) return nullptr;
  const std::uint32_t afterOpen = stream.GetPosition();
  BVSTypeInfo type;
  if (ParseTypeDescription(type, stream) != nullptr || stream.HasNextChar(L")") == 0) {
    stream.SetPosition(afterOpen);
    return nullptr;
  }
  *isCast = true;
  BVSTypeInfo operand;
  if (const char* m = ParseExpression(operand, stream, 14, terminators)) return m;
  return CompileWrittenCast(result, type, operand);
}

const char* BVSCompiler::CompileWrittenCast(BVSTypeInfo& result, const BVSTypeInfo& type, const BVSTypeInfo& operand) {
  if (const char* m = CompileCast(result, type, operand, ConvertExplicit)) return m;
  if (!NakedMode) EmitNumberConversion(SkipTypeReferences(type.TypeObject), operand, true);
  // A naked integer constant cast to a type stands for a value of that type from here on.
  BVSObject* target = SkipTypeReferences(result.TypeObject);
  if (NakedMode && (result.Flags & BVSTypeInfo::kConstant) != 0 && target != nullptr &&
      target->GetKind() == BVSKind::kInteger) {
    result.Flags |= kTypedConstant;
  }
  return nullptr;
}

// Object code: a number made a number type of another shape: a new value of the target's type
// takes the source's value, as a variable of that type does when stored into. `asVariable`
// (a cast): a narrow integer is then held by a reference, as a variable is, so that the
// operators after the cast treat it as they treat a variable (a binary operator computes in
// a whole Integer, a unary one in the type), and a value gives the same result whether it was
// stored, written as a constant or made by a call. Otherwise (a function's result) it stays
// a value of its type, as a local's value copied out is. Constants are whole numbers at run
// time, so one made a narrow type always converts. False when nothing was written.
bool BVSCompiler::EmitNumberConversion(BVSObject* target, const BVSTypeInfo& source, bool asVariable) {
  const std::int32_t to = NumberShape(target);
  const std::int32_t from = NumberShape(SkipTypeReferences(source.TypeObject));
  if (to == 0 || from == 0) return false;
  // A cast to Boolean is held as a Boolean variable is; a Boolean result leaves as the truth
  // the conversion made of it.
  if (to == 10 && !asVariable) return false;
  const bool narrow = IsNarrowStorageCode(to) || to == kUint64Shape || to == 10;
  // A result read from naked memory (a member of a naked object) leaves as a value: a view of
  // those bytes would outlive the frame or the object that holds them, and is no number of
  // its own for the caller's member calls.
  const bool nakedPlace = !asVariable && (source.Flags & BVSTypeInfo::kNaked) != 0;
  // A worked-out value typed Integer may be a narrow Integer at run time: an operator keeps
  // its left operand's kind there, and the Integer operators are typed Integer (( !u ) % 5 is
  // a Boolean). A cast to Integer makes it a whole one.
  const bool wholeOfWorkedOut = asVariable && to == 4 && !IsTypedReference(source.TypeObject) &&
                                (source.Flags & BVSTypeInfo::kConstant) == 0;
  if (to == from && (!narrow || IsTypedReference(source.TypeObject)) && !nakedPlace && !wholeOfWorkedOut) {
    // A cast of a variable to its own narrow type: the conversion took a copy of its value,
    // which keeps the type; it is held as the variable was, so that the operators after the
    // cast see what they see of the variable. The copy of a Boolean is a plain truth.
    if (!(asVariable && narrow)) return false;
    if (to != 10) {
      EmitVariableView();
      return true;
    }
  }
  // A constant integer is a whole Integer at run time, whatever range it was read with.
  if (to == 4 && from != 5 && (source.Flags & BVSTypeInfo::kConstant) != 0) return false;
  if (to == 5) {
    EmitRealConstant(0.0);
  } else if (narrow) {
    EmitNarrowIntegerObject(target);
  } else {
    EmitIntegerConstant(0);
  }
  EmitSwap(1);
  EmitStoreOperator(kPlainStore);
  if (narrow && asVariable) EmitVariableView();
  return true;
}

bool BVSCompiler::IsNarrowIntegerType(BVSObject* type) { return NarrowIntegerName(NumberShape(type)) != nullptr; }

bool BVSCompiler::EmitNarrowIntegerObject(BVSObject* type) {
  const wchar_t* name = NarrowIntegerName(NumberShape(type));
  if (name == nullptr) return false;
  const std::uint8_t form[2] = {BVSLegacy::kImmediate, BVSLegacy::kTypeByName};
  EmitOpcodeAndBytes(BVSLegacy::kOpLoad, form, 2);
  ReportEncoderResult(Output->WriteSymbolReference(name));
  return true;
}

void BVSCompiler::EmitVariableView() {
  // The whole-object view: member base and function base unchanged, every member.
  const std::uint8_t view[13] = {kAdjustView, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EmitOpcodeAndBytes(BVSLegacy::kOpSpecialOperate, view, sizeof view);
}
