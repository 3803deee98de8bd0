// The operators after an operand that reach into it: "." and "->" with a member name, and
// "[" with an index. A member name followed by "(" is a method call.
#include "lindrel/compiler/expressions/expression_common.h"
#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/compiler_token.h"
#include "lindrel/runtime/context/instructions/legacy_opcodes.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/types/bvs_class_info.h"

using namespace BVSExpressions;

namespace {

constexpr char kDotOnPointer[] = "ポインタに対して '.' でメンバが指定されています";
constexpr char kArrowOnObject[] = "ポインタでないオブジェクトに対し '->' でメンバが指定されています";
constexpr char kArrowNoClass[] = "'->' で参照されるクラス情報が見つかりません";
constexpr char kBracketNotClosed[] = "'[' に対応する ']' が見つかりません。";
constexpr char kNakedNoPrototype[] = "naked モードでプロトタイプ情報がない関数呼び出しです";
constexpr char kAbstractCall[] = "抽象 Reference のメンバ関数を呼び出そうとしています";
constexpr char kNakedNoClass[] = "naked モードでクラス情報のない関数呼び出しです";

constexpr char kAmbiguousArrow[] = "-> 演算子が曖昧です";

constexpr std::uint8_t kCallMember = 2;

bool IsPointer(const BVSTypeInfo& operand) {
  BVSObject* type = SkipTypeReferences(operand.TypeObject);
  return type != nullptr && type->GetKind() == BVSKind::kPointer;
}

}  // namespace

const char* BVSCompiler::CompileMemberOperator(BVSTypeInfo& result, BVSSourceStream& stream, bool arrow) {
  if (arrow) {
    if (const char* m = ApplyArrowOperators(result)) return m;
  }
  const BVSCompilerToken name(stream);
  ResolveNakedPointerOperand(result);
  const BVSTypeInfo object(result, BVSTypeInfo::kShared);
  stream.PassSpace();
  const bool call = stream.PeekChar() == L'(';
  if (!arrow) {
    if (IsPointer(object)) return kDotOnPointer;
    if (call) return CompileMethodCall(result, stream, object, name.GetText());
    return CompileMemberReference(result, object, name.GetText());
  }
  if (!IsPointer(object)) return kArrowOnObject;
  BVSObject* pointee = static_cast<BVSReference*>(SkipTypeReferences(object.TypeObject))->GetTarget();
  if (GetObjectTypeInfo(pointee) == nullptr) return kArrowNoClass;
  if (!call) return CompileArrowMemberReference(result, object, name.GetText());
  BVSTypeInfo target;
  if (const char* m = CompileDereference(target, object)) return m;
  return CompileMethodCall(result, stream, target, name.GetText());
}

const char* BVSCompiler::CompileMethodCall(BVSTypeInfo& result, BVSSourceStream& stream, const BVSTypeInfo& object,
                                           const wchar_t* name) {
  stream.PassSpace();
  stream.SetPosition(stream.GetPosition() + 1);  // "("
  BVSClassInfo* info = GetObjectTypeInfo(SkipTypeReferences(object.TypeObject));
  if (info != nullptr) {
    BVSTypeInfo self(object, BVSTypeInfo::kShared);
    if (NakedMode) {
      while (IsTypedReference(self.TypeObject) &&
             IsTypedReference(static_cast<BVSReference*>(self.TypeObject)->GetTarget())) {
        LoadReference(self, -1);
      }
      AllocOperandRegister(self);
    }
    BVSPrototypeInfo* chosen = nullptr;
    if (const char* m = CompileMemberFunctionCall(stream, info, self, name, false, &chosen, 0)) return m;
    if (chosen == nullptr && NakedMode) return kNakedNoPrototype;
    SetCallResult(result, chosen);
    return nullptr;
  }
  if ((Options & kStrictType) != 0 && WarningLevel > 1) {
    if (const char* stop = Warn(kAbstractCall, FileName.GetText(), LineNumber)) return stop;
  }
  if (NakedMode) return kNakedNoClass;
  // A call by name that the object answers at run time.
  EObjArray<BVSTypeInfo> arguments;
  if (const char* m = ParseArgumentList(arguments, nullptr, stream)) return m;
  std::uint8_t head[5] = {kCallMember};
  Little32(head + 1, arguments.GetLength() + 1);
  EmitOpcodeAndBytes(BVSLegacy::kOpCall, head, sizeof head);
  ReportEncoderResult(Output->WriteSymbolReference(name));
  result.SetTypeObject(MakeTypeReference(nullptr));
  result.Flags = 0;
  result.ResetLocation();
  return nullptr;
}

const char* BVSCompiler::CompileElementOperator(BVSTypeInfo& result, BVSSourceStream& stream) {
  // A naked reference variable's slot holds the address of the container it refers to: that
  // address is read before the index takes its registers.
  if (NakedMode) {
    while (IsReferenceToReference(result.TypeObject)) LoadReference(result, -1);
  }
  BVSTypeInfo index;
  if (const char* m = ParseExpression(index, stream, 0, L"]")) return m;
  if (stream.HasNextChar(L"]") == 0) return kBracketNotClosed;
  const BVSTypeInfo container(result);
  return CompileElementReference(result, container, index);
}

const char* BVSCompiler::ApplyArrowOperators(BVSTypeInfo& result) {
  // A class with "operator ->" stands for what the operator returns, until a pointer comes out.
  for (std::int32_t step = 0; step < kMaxDepth && !IsPointer(result); ++step) {
    BVSClassInfo* info = GetObjectTypeInfo(SkipTypeReferences(result.TypeObject));
    if (info == nullptr) return nullptr;
    const EObjArray<BVSTypeInfo> none;
    EPtrObjArray<BVSClassInfo::MemberFunction> candidates;
    info->FindMemberFunctions(candidates, L"operator ->", none, 0, false, 0, NakedMode != 0);
    if (candidates.GetLength() == 0) return nullptr;
    if (candidates.GetLength() > 1) {
      if (!info->IsNativeClass()) return nullptr;
      Warn(kAmbiguousArrow, FileName.GetText(), LineNumber);
    }
    BVSClassInfo::MemberFunction* function = candidates.GetAt(0);
    BVSTypeInfo object(result);
    AllocOperandRegister(object);
    EObjArray<BVSTypeInfo> arguments;
    if (const char* m = EmitMemberFunctionCall(info, object, function, arguments, 0, 0, false)) return m;
    if (NakedMode) {
      FinishNakedOperatorCall(result, function, {&object});
    } else {
      SetCallResult(result, function);
    }
  }
  return nullptr;
}
