// Casts written in expressions: static_cast< type >( value ), dynamic_cast< type >( value ) and,
// under "c style cast", ( type ) value.
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"

using namespace BVSExpressions;

namespace {

constexpr char kNoOpen[] = " に '<' 記号が見つかりません。";
constexpr char kNoClose[] = " に閉じ '>' 記号が見つかりません。";
constexpr char kNoParenthesis[] = " に '(' 記号が見つかりません。";
constexpr char kParenNotClosed[] = "'(' に対応する ')' が見つかりません。";
constexpr char kNakedDynamicCast[] = "naked モードで dynamic_cast はサポートされません";
constexpr std::uint8_t kDynamicCast = 5;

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
  // A naked integer constant cast to a type stands for a value of that type from here on.
  BVSObject* target = SkipTypeReferences(result.TypeObject);
  if (NakedMode && (result.Flags & BVSTypeInfo::kConstant) != 0 && target != nullptr &&
      target->GetKind() == BVSKind::kInteger) {
    result.Flags |= kTypedConstant;
  }
  return nullptr;
}
