// The operands that build values: new, array and hash literals, and function literals.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_function_object.h"
#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/values/array/cm_array.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/objects/cm_dynamic_object.h"
#include "system/memory/script_heap.h"
#include "system/string/s_parser_error_logger.h"

namespace Calmeth {

namespace {

constexpr uint64_t kNoLimit = 0x7FFFFFFF;
constexpr uint32_t kOperatorComma = 44;
constexpr uint32_t kOperatorArrow = 46;

// A class a script declared (or a plain library one), whose NewInstance is the one of all
// classes.
bool IsPlainClass(CMClass *cls) {
  return static_cast<CMObject *>(cls)->GetRuntimeClass() == &CMClass::kClassRecord;
}

}  // namespace

CMObject *CMContext::NewFromValues(CMClass *cls, SArgumentValues &values) {
  CMFunctionObject *constructor = cls->GetConstructor();
  CMFunctionPrototype *prototype =
      values.array == nullptr && values.count > 0 && constructor != nullptr
          ? constructor->FindPrototype(values.direct, values.count)
          : nullptr;
  // Straight to the overload when each value binds to a typed parameter: the parameter is
  // then its copy, as it is of an array's element.
  bool straight = prototype != nullptr;
  for (uint32_t i = 0; straight && i < values.count; ++i) straight = prototype->GetParameterClass(i) != nullptr;
  if (!straight) {
    if (values.array == nullptr) {
      values.array = NewArray(kNoLimit, nullptr);
      for (uint32_t i = 0; i < values.count; ++i) {
        ReleaseObject(values.array->SetElement(this, static_cast<int32_t>(i), values.direct[i]));
      }
      values.count = 0;
    }
    return cls->NewInstance(this, values.array);
  }
  CMObject *instance = cls->NewBareInstance(this);
  if (instance == nullptr) return nullptr;
  CMObject *result = CallPrototype(prototype, instance, values.direct, values.count, 0);
  if (result == nullptr) return instance;
  ReleaseObject(instance);
  return result;
}

CMObject *CMContext::EvaluateNew(CMCodeStream &stream) {
  // Past the script heap total nothing new is made: member tables are counted without a
  // refusal of their own, so a loop that keeps only objects stops here.
  if (!SSystem::ChargeScriptHeap(0, SSystem::ScriptLanguage::kCalmeth)) {
    ThrowException(kOutOfMemoryMessage, nullptr);
    return nullptr;
  }
  CMObject *type = ReadTypeName(stream);
  if (type == nullptr) {
    ThrowException(L"new 演算子の型指定が不正です", nullptr);
    return nullptr;
  }
  int32_t dimensions = 0;
  CMParenthesis *first = nullptr;
  while (CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kSquare)) {
    if (first == nullptr) first = group;
    ++dimensions;
  }
  if (dimensions == 0 && type->GetKind() == kKindClass && IsPlainClass(static_cast<CMClass *>(type))) {
    if (CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kRound)) {
      CMCodeStream inner(group);
      SArgumentValues values;
      EvaluateArgumentValues(inner, values);
      CMObject *result =
          pendingException_ == nullptr ? NewFromValues(static_cast<CMClass *>(type), values) : nullptr;
      ReleaseArgumentValues(values);
      ReleaseObject(type);
      return result;
    }
  }
  CMObject *arguments = NewArray(kNoLimit, nullptr);
  if (CMParenthesis *group = stream.ExpectGroup(CMParenthesis::kRound)) {
    CMCodeStream inner(group);
    EvaluateArguments(arguments, inner);
    if (pendingException_ != nullptr) {
      ReleaseObject(arguments);
      ReleaseObject(type);
      return nullptr;
    }
  }
  CMObject *result = nullptr;
  if (type->GetKind() == kKindClass) {
    auto *cls = static_cast<CMClass *>(type);
    if (dimensions == 0) {
      result = cls->NewInstance(this, arguments);
    } else {
      CMClass *element = dimensions > 1 ? machine_->GetArrayClass(cls, dimensions - 1) : cls;
      uint64_t limit = kNoLimit;
      if (first->GetChildCount() != 0) {
        CMCodeStream inner(first);
        CMObject *length = EvaluateExpression(inner, 0);
        SetBoundObject(nullptr);
        int64_t n = 0;
        if (length != nullptr && length->GetInteger(n)) limit = n < 0 ? 0 : static_cast<uint64_t>(n);
        ReleaseObject(length);
      }
      if (pendingException_ == nullptr) result = NewArray(limit, element);
    }
  } else if (dimensions > 0) {
    ThrowException(L"new で配列型の指定が不正です", nullptr);
  } else {
    CMObject *member = type->GetMember(this, L"prototype");
    CMObject *model = member != nullptr ? member->Dereference() : nullptr;
    result = model != nullptr ? model->CloneDeep(this) : new CMDynamicObject(nullptr);
    ReleaseObject(member);
    CMObject *target = type->Dereference();
    if (result != nullptr && target != nullptr && target->GetKind() == kKindFunction) {
      CMObject *made = InvokeFunction(static_cast<CMFunctionObject *>(target), result, arguments, 0, nullptr);
      if (made != nullptr) {
        ReleaseObject(result);
        result = made;
      }
    }
  }
  ReleaseObject(arguments);
  ReleaseObject(type);
  return result;
}

CMObject *CMContext::EvaluateArrayLiteral(CMParenthesis *group) {
  CMObject *array = NewArray(kNoLimit, nullptr);
  CMCodeStream stream(group);
  if (stream.Peek(0) == nullptr) return array;
  CMClass *common = nullptr;
  for (int32_t i = 0; stream.Peek(0) != nullptr && pendingException_ == nullptr; ++i) {
    CMObject *element = EvaluateExpression(stream, 1);
    SetBoundObject(nullptr);
    CMClass *cls = element != nullptr ? element->GetClassField() : nullptr;
    if (i == 0) {
      common = cls;
    } else if (cls != common) {
      common = nullptr;
    }
    if (element != nullptr) ReleaseObject(array->SetElement(this, i, element));
    if (pendingException_ != nullptr) break;
    if (IsOperator(stream.Peek(0), kOperatorComma)) {
      stream.Next();
      continue;
    }
    if (stream.Peek(0) != nullptr) ThrowException(L"配列要素が ',' が区切られていません", nullptr);
    break;
  }
  if (common != nullptr) {
    auto *typed = static_cast<CMArray *>(array);
    typed->SetElementClass(common);
    typed->SetClassField(machine_->GetArrayClass(common, 1));
  }
  return array;
}

CMObject *CMContext::EvaluateHashLiteral(CMParenthesis *group) {
  auto *object = new CMDynamicObject(cached_[kCachedHashMap]);
  CMCodeStream stream(group);
  CMClass *common = nullptr;
  bool first = true;
  while (stream.Peek(0) != nullptr && pendingException_ == nullptr) {
    SSystem::SString key;
    CMCode *node = stream.Peek(0);
    if (node->GetKind() == CMCode::kindSymbol) {
      key = static_cast<CMCodeSymbol *>(node)->GetName();
      stream.Next();
    } else {
      CMObject *value = EvaluateExpression(stream, 2);
      SetBoundObject(nullptr);
      if (pendingException_ != nullptr) {
        ReleaseObject(value);
        break;
      }
      const bool text = value != nullptr && value->ToText(key);
      ReleaseObject(value);
      if (!text) {
        ThrowException(L"連想配列キーを評価できません", nullptr);
        break;
      }
    }
    if (!IsOperator(stream.Peek(0), kOperatorColon)) {
      ThrowException(L"連想配列キーが ':' で値と区切られていません", nullptr);
      break;
    }
    stream.Next();
    CMObject *value = EvaluateExpression(stream, 1);
    SetBoundObject(nullptr);
    if (value != nullptr) {
      CMClass *cls = value->GetClassField();
      if (first) {
        common = cls;
        first = false;
      } else if (cls != common) {
        common = nullptr;
      }
      ReleaseObject(object->SetMember(this, key.GetWideCharArray(), value));
    }
    if (pendingException_ != nullptr) break;
    if (IsOperator(stream.Peek(0), kOperatorComma)) {
      stream.Next();
      continue;
    }
    if (stream.Peek(0) != nullptr) ThrowException(L"連想配列要素が ',' が区切られていません", nullptr);
    break;
  }
  if (common != nullptr) object->SetClassField(machine_->GetHashMapClass(common));
  return object;
}

CMObject *CMContext::EvaluateFunctionLiteral(CMCodeStream &stream) {
  CMParenthesis *parameters = stream.ExpectGroup(CMParenthesis::kRound);
  if (parameters == nullptr) {
    ThrowException(L"関数に引数がありません", nullptr);
    return nullptr;
  }
  auto *prototype = new CMFunctionPrototype;
  SSystem::SParserErrorLogger log;
  CMCodeStream list(parameters);
  if (prototype->ParseStream(this, list, &log) != 0) {
    delete prototype;
    const bool logged = log.errors.count > 0 && log.errors.items[0] != nullptr;
    ThrowException(logged ? log.errors.items[0]->message.GetWideCharArray() : L"関数の引数の書式が不正です", nullptr);
    return nullptr;
  }
  if (IsOperator(stream.Peek(0), kOperatorColon)) {
    stream.Next();
    prototype->resultClass = ReadParameterType(stream);
  }
  if (IsOperator(stream.Peek(0), kOperatorArrow)) {
    stream.Next();
    prototype->ownerClass = ReadParameterType(stream);
  }
  auto *body = stream.ExpectGroup(CMParenthesis::kCurly);
  if (body == nullptr) {
    delete prototype;
    ThrowException(L"関数の実装がありません", nullptr);
    return nullptr;
  }
  prototype->body = body;
  prototype->SetClosure(CaptureScope());
  auto *function = new CMFunctionObject(machine_->GetFunctionClass(*prototype), L"");
  function->AddPrototype(prototype, true);
  ReleaseObject(function->DefineMember(this, L"prototype", new CMDynamicObject(nullptr)));
  return function;
}

}  // namespace Calmeth
