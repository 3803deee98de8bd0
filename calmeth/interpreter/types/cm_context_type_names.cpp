// Types read from the code tree: a primitive word or a class path, and the empty bracket
// pairs that make array classes of it.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_value_kind.h"

namespace Calmeth {

namespace {

constexpr uint32_t kWordFirstPrimitive = 32;
constexpr uint32_t kWordLastPrimitive = 39;

int32_t PrimitiveSlot(uint32_t word) {
  static const int32_t kSlots[] = {kCachedBoolean, kCachedByte, kCachedShort, kCachedChar,
                                   kCachedInt,     kCachedLong, kCachedFloat, kCachedDouble};
  return kSlots[word - kWordFirstPrimitive];
}

// Whether "value.name" followed by the stream's next node is a call of the value's own method: a value that is
// no class, whose class has a method of the name, and an argument list after it. Only values
// of named members are asked (maps, objects): a text's or a number's member read costs less
// than the method's look-up.
bool CallsMethod(CMContext &ctx, CMObject *value, const wchar_t *name, CMCodeStream &stream) {
  int32_t kind = value->GetKind();
  if (kind == kKindPointer || kind == kKindReference) {
    CMObject *target = value->Dereference();
    kind = target != nullptr ? target->GetKind() : kKindOther;
  }
  if (kind != kKindDynamicObject && kind != kKindGenericObject) return false;
  CMCode *next = stream.Peek(0);
  if (next == nullptr || next->GetKind() != CMCode::kindParenthesis ||
      static_cast<CMParenthesis *>(next)->GetBracketKind() != CMParenthesis::kRound) {
    return false;
  }
  CMClass *cls = value->GetClass();
  CMFunctionObject *method = cls != nullptr ? cls->FindMethodFunction(name) : nullptr;
  if (method == nullptr) return false;
  ctx.ReleaseObject(method);
  return true;
}

}  // namespace

CMObject *CMContext::ReadTypeName(CMCodeStream &stream) {
  CMObject *operand = nullptr;
  CMObject *found = ReadTypeName(stream, operand);
  if (operand != nullptr) {
    // No type: the cursor goes back to the name.
    stream.SetCursor(stream.GetCursor() - 1);
    ReleaseObject(operand);
  }
  return found;
}

CMObject *CMContext::ReadTypeName(CMCodeStream &stream, CMObject *&operand) {
  stream.SkipLineMarkers();
  const int64_t start = stream.GetCursor();
  CMCode *node = stream.Peek(0);
  if (node == nullptr) return nullptr;
  if (node->GetKind() == CMCode::kindControl) {
    const uint32_t word = static_cast<CMCodeControl *>(node)->GetCode();
    if (word < kWordFirstPrimitive || word > kWordLastPrimitive) return nullptr;
    stream.Next();
    CMClass *cls = cached_[PrimitiveSlot(word)];
    CMObject::AddRef(cls);
    return cls;
  }
  if (node->GetKind() != CMCode::kindSymbol) return nullptr;
  stream.Next();
  currentIndex_ = node->GetPosition();
  const wchar_t *name = static_cast<CMCodeSymbol *>(node)->GetWideName();
  CMObject *found = FindClassOfSymbol(static_cast<CMCodeSymbol *>(node), false);
  if (found != nullptr) {
    found = ApplyTypeArguments(stream, static_cast<CMClass *>(found));
    found->AddRef();
  } else {
    found = FindSymbol(name);
    if (found == nullptr) {
      stream.SetCursor(start);
      return nullptr;
    }
  }
  for (;;) {
    CMCode *step = stream.Peek(0);
    if (step == nullptr || step->GetKind() != CMCode::kindOperator) return found;
    const uint32_t code = static_cast<CMCodeOperator *>(step)->GetCode();
    if (code != kOperatorMember && code != kOperatorClassMember) return found;
    stream.Next();
    CMCode *member = stream.Peek(0);
    if (member == nullptr || member->GetKind() != CMCode::kindSymbol) {
      stream.SetCursor(start);
      ReleaseObject(found);
      return nullptr;
    }
    stream.Next();
    const wchar_t *memberName = static_cast<CMCodeSymbol *>(member)->GetWideName();
    if (stream.GetCursor() == start + 3 && CallsMethod(*this, found, memberName, stream)) {
      // "name.method(...)": the evaluator calls the method whatever member the value has of
      // that name, so the statement is that call, and no member is looked up for a type.
      stream.SetCursor(start + 1);
      operand = found;
      return nullptr;
    }
    CMObject *next = found->GetMember(this, memberName);
    if (next == nullptr && found->GetKind() != kKindClass && stream.GetCursor() == start + 3 &&
        pendingException_ == nullptr) {
      // "name.member" where the member is none of the value's: no type, and the value is
      // what the expression starts with.
      stream.SetCursor(start + 1);
      operand = found;
      return nullptr;
    }
    ReleaseObject(found);
    if (next == nullptr) {
      stream.SetCursor(start);
      return nullptr;
    }
    found = next;
  }
}

CMClass *CMContext::ReadArrayDimensions(CMCodeStream &stream, CMClass *cls) {
  int32_t dimensions = 0;
  for (;;) {
    CMCode *node = stream.Peek(0);
    if (node == nullptr || node->GetKind() != CMCode::kindParenthesis ||
        static_cast<CMParenthesis *>(node)->GetBracketKind() != CMParenthesis::kSquare) {
      break;
    }
    stream.Next();
    if (static_cast<CMParenthesis *>(node)->GetChildCount() != 0) {
      ThrowException(L"配列型の記述に配列長が含まれています", nullptr);
    }
    ++dimensions;
  }
  if (dimensions == 0 || cls == nullptr) return cls;
  return machine_->GetArrayClass(cls, dimensions);
}

}  // namespace Calmeth
