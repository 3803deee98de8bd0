// Classes named by text, and the argument lists the evaluator and "new" read.
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/code/cm_code.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_language_tables.h"
#include "calmeth/interpreter/code/cm_source_parser.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "system/memory/script_limits.h"
#include "calmeth/interpreter/cm_function_object.h"

namespace Calmeth {

namespace {

// An argument array takes any number of values.
constexpr uint32_t kNoLimit = 0x7FFFFFFF;

// The next word of the text, or empty when the next token is no word (or there is none).
SSystem::SString NextWord(CMSourceParser &parser) {
  parser.PassSpace();
  const uint64_t start = parser.GetPosition();
  if (parser.PassToken() != CMSourceParser::tokenNormal) return SSystem::SString();
  return parser.GetSubString(start, static_cast<int64_t>(parser.GetPosition() - start));
}

// One identifier of ASCII letters, digits and underscores: its path is itself.
bool IsPlainWord(const wchar_t *name) {
  if (*name == 0) return false;
  for (; *name != 0; ++name) {
    const wchar_t c = *name;
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_')) return false;
  }
  return true;
}

}  // namespace

CMClass *CMContext::FindClass(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (CMClass *cls = machine_->FindClass(name)) return cls;
  if (IsPlainWord(name)) return nullptr;  // no path steps: the machine's answer stands
  CMSourceParser parser(name);
  SSystem::SString word = NextWord(parser);
  // A plain word was the machine's question already.
  if (word.IsEmpty() || word.Compare(name) == 0) return nullptr;
  CMClass *found = machine_->FindClass(word.GetWideCharArray());
  while (found != nullptr) {
    parser.PassSpace();
    if (parser.IsEnd()) return found;
    if (parser.CurrentChar() == '.') {
      parser.SetPosition(parser.GetPosition() + 1);
    } else {
      const uint64_t start = parser.GetPosition();
      parser.PassToken();
      SSystem::SString step = parser.GetSubString(start, static_cast<int64_t>(parser.GetPosition() - start));
      if (step.Compare(L"::") != 0) return nullptr;
    }
    word = NextWord(parser);
    if (word.IsEmpty()) return nullptr;
    CMObject *member = found->GetMember(this, word.GetWideCharArray());
    // Classes live in their namespaces: the lookup's reference is not needed.
    ReleaseObject(member);
    found = member != nullptr && member->GetKind() == kKindClass ? static_cast<CMClass *>(member) : nullptr;
  }
  return nullptr;
}

CMClass *CMContext::FindClassOfSymbol(const CMCodeSymbol *symbol, bool machineOnly) {
  const wchar_t *name = symbol->GetWideName();
  if (!symbol->IsPlainWord()) return machineOnly ? machine_->FindClass(name) : FindClass(name);
  // The versions are read first: a change during the lookup leaves the record already stale.
  const uint64_t members = machine_->GetMemberVersion();
  const uint64_t registry = machine_->GetRegistryVersion();
  CMClass *cls = nullptr;
  if (symbol->GetCachedClass(machine_, members, registry, cls)) return cls;
  cls = machine_->FindClass(name);
  symbol->SetCachedClass(machine_, members, registry, cls);
  return cls;
}

template <class Store>
void CMContext::EvaluateArgumentList(CMCodeStream &stream, Store store) {
  if (stream.GetOwner() == nullptr || !stream.HasNode()) return;
  for (int32_t index = 0;; ++index) {
    if (!stream.HasNode() || pendingException_ != nullptr) return;
    currentGroup_ = stream.GetOwner();
    store(index, EvaluateExpression(stream, 1));
    if (pendingException_ != nullptr) return;
    stream.SkipLineMarkers();
    if (!stream.HasNode()) return;
    if (stream.ExpectOperator(44) == nullptr) break;  // ","
    if (!stream.HasNode()) return;
  }
  CMCode *stray = stream.Next();
  if (stray != nullptr) currentIndex_ = stray->GetPosition();
  ThrowException(L"引数の書式が不正です", nullptr);
}

void CMContext::EvaluateArguments(CMObject *arguments, CMCodeStream &stream) {
  EvaluateArgumentList(stream, [this, arguments](int32_t index, CMObject *value) {
    ReleaseObject(arguments->SetElement(this, index, value));
  });
}

void CMContext::EvaluateArgumentValues(CMCodeStream &list, SArgumentValues &values) {
  // A few arguments are kept straight, without an array made and read back for them. An
  // array takes over as the list would have filled it when there are more, or a null value
  // (which an array hands on as an element reference).
  EvaluateArgumentList(list, [&](int32_t index, CMObject *value) {
    if (values.array == nullptr && value != nullptr && index < static_cast<int32_t>(SArgumentValues::kDirect) &&
        static_cast<uint64_t>(index) < SSystem::MaxScriptElements()) {
      values.direct[values.count++] = value;
      return;
    }
    if (values.array == nullptr) {
      values.array = NewArray(kNoLimit, nullptr);
      for (uint32_t i = 0; i < values.count; ++i) {
        ReleaseObject(values.array->SetElement(this, static_cast<int32_t>(i), values.direct[i]));
      }
      values.count = 0;
    }
    ReleaseObject(values.array->SetElement(this, index, value));
  });
}

void CMContext::ReleaseArgumentValues(SArgumentValues &values) {
  for (uint32_t i = 0; i < values.count; ++i) ReleaseObject(values.direct[i]);
  values.count = 0;
  ReleaseObject(values.array);
  values.array = nullptr;
}

CMObject *CMContext::CallWithArgumentList(CMFunctionObject *function, CMObject *thisValue, CMCodeStream &list) {
  SArgumentValues values;
  EvaluateArgumentValues(list, values);
  CMObject *result = nullptr;
  if (pendingException_ == nullptr) {
    result = values.array != nullptr ? InvokeFunction(function, thisValue, values.array, 1, nullptr)
                                     : CallFunctionObject(function, thisValue, values.direct, values.count, 1);
  }
  ReleaseArgumentValues(values);
  return result;
}

}  // namespace Calmeth
