// Type arguments after the two generic classes, "HashMap<T>" and "Function<R, O, P...>", and
// the access check of protected and private members used through an object.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/class/cm_class.h"

namespace Calmeth {

namespace {

constexpr uint32_t kOperatorLess = 17;
constexpr uint32_t kOperatorGreater = 19;
constexpr uint32_t kOperatorComma = 44;
constexpr uint32_t kWordVoid = 31;

}  // namespace

CMClass *CMContext::ApplyTypeArguments(CMCodeStream &stream, CMClass *cls) {
  if (cls == nullptr || !IsOperator(stream.Peek(0), kOperatorLess)) return cls;
  const int64_t start = stream.GetCursor();
  if (cls == cached_[kCachedHashMap]) {
    stream.Next();
    CMClass *element = ReadParameterType(stream);
    if (element != nullptr && IsOperator(stream.Peek(0), kOperatorGreater)) {
      stream.Next();
      return machine_->GetHashMapClass(element);
    }
    stream.SetCursor(start);
    return cls;
  }
  if (cls == cached_[kCachedFunction]) {
    stream.Next();
    CMFunctionPrototype type;
    CMCode *node = stream.Peek(0);
    if (node != nullptr && node->GetKind() == CMCode::kindControl &&
        static_cast<CMCodeControl *>(node)->GetCode() == kWordVoid) {
      stream.Next();
    } else {
      type.resultClass = ReadParameterType(stream);
    }
    if (IsOperator(stream.Peek(0), kOperatorComma)) {
      stream.Next();
      type.ownerClass = ReadParameterType(stream);
    }
    while (IsOperator(stream.Peek(0), kOperatorComma)) {
      stream.Next();
      type.AddParameter(ReadParameterType(stream), L"a0");
    }
    if (IsOperator(stream.Peek(0), kOperatorGreater)) {
      stream.Next();
      return machine_->GetFunctionClass(type);
    }
    stream.SetCursor(start);
  }
  return cls;
}

void CMContext::CheckMemberAccess(CMObject *object, uint32_t flags, const wchar_t *name) {
  if ((flags & 3) == 0 || (object != nullptr && object == currentThis_)) return;
  if (object != nullptr && currentClass_ != nullptr) {
    if (object == currentClass_) return;
    CMClass *cls = object->GetClass();
    if (cls != nullptr && cls->IsDerivedFrom(currentClass_)) return;
  }
  SSystem::SString message(name);
  message += L" は保護されたメンバです";
  ThrowException(message.GetWideCharArray(), nullptr);
}

}  // namespace Calmeth
