// Declaration statements after their type: variables of a class, structure or namespace (in
// its data layout or as an object element), locals of a body, and the one function or
// operator function a declaration may name.
#include <algorithm>

#include "sorvath/classes/l_arrangement.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/reserved_words.h"
#include "sorvath/objects/l_generic_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/types/l_local_var.h"
#include "sorvath/vm/l_array_buf_storage.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

bool IsWordChar(char32_t c) {
  return c == U'_' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c >= 0x80;
}

}  // namespace

using namespace codegen_errors;

namespace {

constexpr uint32_t kObjectInStructure = 20;
constexpr uint32_t kCannotDefine = 19;
constexpr uint32_t kMembersCollide = 26;
constexpr uint32_t kInitialSyntax = 39;
constexpr uint32_t kNotConstInitial = 45;
constexpr uint32_t kAutoType = 44;
constexpr uint32_t kParenUnmatched = 60;
constexpr uint32_t kNoConstructorFits = 100;
constexpr uint32_t kFetchAddrNeedsValue = 112;
constexpr uint32_t kDeclaratorNotFound = 129;
constexpr uint32_t kNoProcedure = 139;
constexpr uint32_t kNotInBuffer = 148;
constexpr uint32_t kDataInObject = 149;
constexpr uint32_t kFetchAddrNoEffect = 164;
constexpr uint32_t kUserName = 57;
constexpr int kWordSynchronized = 33;

LNamespace *ScopeOf(const LCompiler &compiler) {
  if (!compiler.m_spContext || !compiler.m_spContext->m_spNest) return nullptr;
  return dynamic_cast<LNamespace *>(compiler.m_spContext->m_spNest->m_pNamespace.Get());
}

bool IsStructureType(const LType &type) {
  return type.m_type == LType::typeStructure || type.IsStructure();
}

// Object kinds that no data layout holds (data arrays and structures are held by value).
bool IsObjectKind(const LType &type) { return !type.IsDataType(); }

bool TakeNext(LStringParser &source, char32_t c) {
  if (source.SkipSpace() && source.CurrentChar() == c) {
    source.SkipIndex(1);
    return true;
  }
  return false;
}

LString TypeList(const std::vector<LType> &types) {
  LString text;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i != 0) text.Append(LString(U","));
    text.Append(types[i].GetTypeName());
  }
  return text;
}

}  // namespace

void LCompiler::ParseModifierWord(LStringParser &source, int word,
                                  const std::vector<LNamespace *> &names) {
  ParseModifiedDeclaration(source, static_cast<uint32_t>(s_ReservedWords[word].value), names);
}

void LCompiler::ParseModifiedDeclaration(LStringParser &source, uint32_t modifiers,
                                         const std::vector<LNamespace *> &names) {
  // A "const" here belongs to the type.
  modifiers = ParseModifiers(source, modifiers, LType::modConst);
  if (ParseConstructorDeclaration(source, modifiers, names)) return;
  std::vector<LObjPtr> scopes(names.begin(), names.end());
  LType type;
  if (source.ParseTypeExpr(type, true, m_pVM, &scopes, 0, true, true)) {
    ParseDeclarators(source, modifiers, type, names);
  } else {
    source.PassToChars(U";", U"}");
  }
}

uint32_t LCompiler::ApplyDefaultModifiers(uint32_t modifiers) const {
  LNamespace *scope = ScopeOf(*this);
  if (scope == nullptr) return modifiers;
  LClass *cls = scope->AsClass();
  const bool noAccess = (modifiers & LType::modAccessMask) == 0;
  if (cls == nullptr) {
    modifiers |= LType::modStatic;
    if (noAccess) modifiers |= LType::modPublic;
  } else if (noAccess) {
    modifiers |= dynamic_cast<LStructureClass *>(cls) != nullptr ? LType::modPublic : LType::modPrivate;
  }
  return modifiers;
}

LType LCompiler::DeclaratorType(LStringParser &source, const LType &common, LType::LComment *comment) {
  LType type = common;
  type.m_pComment = comment;
  if (source.CheckNextChars(U"[") == 0 || !type.IsDataType() || type.IsPointer()) return type;
  // The dimensions take the element's const; the declaration's other modifiers stay the variable's.
  const uint32_t own = type.m_accMod & ~LType::modConst;
  type.m_accMod &= LType::modConst;
  if (!source.ParseDimensionSuffix(type, true, m_pVM)) return common;
  type.m_accMod = own;
  type.m_pComment = comment;
  return type;
}

void LCompiler::ParseDeclarators(LStringParser &source, uint32_t modifiers, const LType &type,
                                 const std::vector<LNamespace *> &names) {
  LType declared = type;
  declared.m_accMod = ApplyDefaultModifiers(type.m_accMod | modifiers);
  LNamespace *scope = ScopeOf(*this);
  // The comment documents the first declarator only; it stays pending for a function.
  if (scope != nullptr && m_strComment.GetLength() != 0) {
    declared.m_pComment = scope->MakeComment(m_strComment.c_str());
    SpendSourceComment();
  }
  const LType common = declared;
  for (;;) {
    LString name;
    source.NextToken(name);
    if (!IsUserDefinedName(name)) {
      if (name.Text() == U"operator") {
        ParseOperatorDeclaration(source, modifiers, type, names);
        return;
      }
      OnError(kUserName, name.c_str(), nullptr);
      source.PassToChars(U";", U"}");
      return;
    }
    // "long a[1024]": dimensions after the name make this declarator's own data array.
    declared = DeclaratorType(source, common, declared.m_pComment);
    if (m_nPendingError != 0) {
      source.PassToChars(U";", U"}");
      return;
    }
    const bool hasCode = m_spContext && m_spContext->m_spCode;
    if (TakeNext(source, U'(')) {
      if (!m_spContext || !m_spContext->m_spNest) {
        OnError(kNoProcedure, nullptr, nullptr);
        source.PassToChars(U")", U";}");
        return;
      }
      if (scope != nullptr) {
        ParseFunctionDeclaration(source, modifiers, type, name.c_str(), names);
        return;
      }
      if (!hasCode) {
        OnError(kNoProcedure, nullptr, nullptr);
        source.PassToChars(U")", U";}");
        return;
      }
      // A local built by its arguments.
      std::shared_ptr<LLocalVar> var = DeclareLocalVar(name.c_str(), declared);
      if (!var) {
        source.PassToChars(U")", U";}");
        return;
      }
      if (IsStructureType(declared)) {
        LClass *cls = declared.m_type == LType::typeStructure ? m_pVM->m_pStructureClass : declared.GetClass();
        std::vector<std::shared_ptr<LExprValue>> arguments;
        if (!ParseCallArguments(source, arguments, &names, U")};") || !TakeNext(source, U')')) {
          OnError(kParenUnmatched, nullptr, nullptr);
          source.PassToChars(U")", U"};");
          return;
        }
        const std::vector<LType> types = GetArgumentTypes(arguments);
        LObjPtr constructor;
        const LVirtualFunctionTable::Positions *slots = cls->m_vtable.GetLocalFunctionsAs(U"<init>");
        const int64_t k = slots == nullptr ? -1
                                           : cls->m_vtable.FindFunctionOverload(slots, types, cls,
                                                                                GetAccessLevel(cls));
        if (!constructor && k >= 0) constructor = LObjPtr(cls->m_vtable.GetFunctionAt(static_cast<size_t>(k)));
        if (!constructor) {
          OnError(kNoConstructorFits, cls->GetFullName().c_str(), TypeList(types).c_str());
          source.PassToChars(U";", U"}");
          return;
        }
        auto result = CallFunctionObject(var, static_cast<LFunctionObj *>(constructor.Get()), std::move(arguments));
        result.reset();
        FlushFreeStack();
      } else {
        ParseInitialValue(source, var, names, U")");
        if (m_nPendingError == 0 && !TakeNext(source, U')')) {
          OnError(kParenUnmatched, nullptr, nullptr);
          source.PassToChars(U")", U"};");
          return;
        }
      }
    } else if (scope != nullptr) {
      DeclareMemberVariable(source, scope, declared, name.c_str(), names);
    } else if (!hasCode || !m_spContext->m_spNest) {
      OnError(kNoProcedure, nullptr, nullptr);
      source.PassToChars(nullptr, U";}");
      return;
    } else {
      std::shared_ptr<LLocalVar> var = DeclareLocalVar(name.c_str(), declared);
      if (!var) {
        source.PassToChars(nullptr, U";}");
        return;
      }
      if (source.SkipSpace() && source.CurrentChar() == U'=' && source.CurrentAt(1) != U'=') {
        source.SkipIndex(1);
        ParseInitialValue(source, var, names, U",;");
      } else if (IsObjectKind(declared) && (declared.m_accMod & LType::modFetchAddr) != 0) {
        OnError(kFetchAddrNeedsValue, name.c_str(), nullptr);
      }
    }
    if (m_nPendingError != 0) {
      // The rest of the statement is not worth reading.
      if (!(source.SkipSpace() && source.CurrentChar() == U';')) source.PassToChars(U";", U"}");
      else source.SkipIndex(1);
      return;
    }
    if (TakeNext(source, U',')) {
      m_strComment = LString();
      declared.m_pComment = nullptr;
      if (m_spContext) FlushFreeStack();
      continue;
    }
    if (TakeNext(source, U';')) return;
    OnError(kDeclaratorNotFound, U",", nullptr);
    source.PassToChars(U";", U"}");
    return;
  }
}

// Up to the "," or ";" that ends an initial value; the commas of a generic instance's type
// arguments ("new Pair<long, String>(...)") belong to the value. A bracket the value leaves
// open would take the rest of the text (or of the enclosing body) with it: then the value
// ends at its first ";" outside a literal and outside braces (a function literal's body), so
// that the statements after it are compiled and report their own errors.
void LCompiler::PassInitialValueText(LStringParser &source, const std::vector<LNamespace *> &names) {
  const uint64_t begin = source.m_index;
  PassInitialValueGroups(source, names);
  const char32_t stop = source.CurrentChar();
  if (stop == U',' || stop == U';') return;
  const std::u32string &text = source.Text();
  const uint64_t end = std::min<uint64_t>(source.m_index, text.size());
  uint64_t braces = 0;
  for (uint64_t i = begin; i < end; ++i) {
    const char32_t c = text[i];
    if (c == U'{') ++braces;
    if (c == U'}' && braces > 0) --braces;
    if (c == U';' && braces == 0) {
      source.m_index = i;
      return;
    }
    if (c != U'"' && c != U'\'') continue;
    // A literal ends at its closing quote or at the end of its line, as the skip reads it.
    for (++i; i < end && text[i] != c && text[i] != U'\r' && text[i] != U'\n'; ++i) {
      if (text[i] == U'\\') ++i;
    }
  }
}

void LCompiler::PassInitialValueGroups(LStringParser &source, const std::vector<LNamespace *> &names) {
  for (;;) {
    const uint64_t from = source.m_index;
    source.PassToChars(nullptr, U",;<");
    if (source.CurrentChar() != U'<') return;
    uint64_t word = source.m_index;
    while (word > from && (IsWordChar(source.Text()[word - 1]))) --word;
    const std::u32string name = source.Text().substr(word, source.m_index - word);
    source.SkipIndex(1);
    if (name.empty() || !NamesGenericType(name.c_str(), names)) continue;
    uint32_t depth = 1;
    for (char32_t c = source.CurrentChar(); c != 0 && c != U';' && c != U'{' && c != U'}'; c = source.CurrentChar()) {
      source.SkipIndex(1);
      if (c == U'<') ++depth;
      if (c == U'>' && --depth == 0) break;
    }
  }
}

bool LCompiler::NamesGenericType(const char32_t *name, const std::vector<LNamespace *> &names) const {
  auto declares = [&](LNamespace *scope) {
    uint32_t depth = 0;
    for (LNamespace *ns = scope; ns != nullptr && depth < MaxSorvathNestingDepth(); ns = ns->GetParent(), ++depth) {
      if (ns->GetGenericTypeAs(name) != nullptr) return true;
    }
    return false;
  };
  for (LNamespace *ns : names) {
    if (declares(ns)) return true;
  }
  return m_pVM != nullptr && declares(m_pVM->GetGlobal());
}

void LCompiler::DeclareMemberVariable(LStringParser &source, LNamespace *scope, const LType &type,
                                      const char32_t *name, const std::vector<LNamespace *> &names) {
  LClass *cls = scope->AsClass();
  const bool instance = cls != nullptr && (type.m_accMod & LType::modStatic) == 0;
  LObject *holder = nullptr;
  LArrangementBuffer *layout = nullptr;
  if (type.IsDataType()) {
    layout = instance ? &cls->m_arrange : &scope->m_arrangeStatic;
    DefineStaticVariable(*layout, type, name, nullptr);
  } else if (instance) {
    if (dynamic_cast<LStructureClass *>(cls) != nullptr) {
      OnError(kObjectInStructure, name, type.GetTypeName().c_str());
    }
    DeclarePrototypeMember(cls->m_pPrototype.Get(), type, name, nullptr);
    holder = cls->m_pPrototype.Get();
  } else {
    DeclareNamespaceObjectVariable(scope, type, name, nullptr);
    holder = scope;
  }
  if (!(source.SkipSpace() && source.CurrentChar() == U'=' && source.CurrentAt(1) != U'=')) return;
  source.SkipIndex(1);
  auto delayed = std::make_shared<DelayInitVar>();
  delayed->m_pSource = &source;
  source.SkipSpace();
  delayed->m_iBegin = source.m_index;
  PassInitialValueText(source, names);
  delayed->m_iEnd = source.m_index;
  delayed->m_pObject = LObjPtr(holder);
  delayed->m_pLayout = layout;
  if (layout != nullptr && !instance) delayed->m_pStaticScope = scope;
  delayed->m_name = LString(name);
  delayed->m_vecUsing = names;
  CompileDelayInitVar(*delayed);
  source.m_index = delayed->m_iEnd;
}

void LCompiler::DeclareVariableWithValue(LNamespace *scope, const LType &type, const char32_t *name,
                                         const std::shared_ptr<LExprValue> &value) {
  LClass *cls = scope->AsClass();
  const bool instance = cls != nullptr && (type.m_accMod & LType::modStatic) == 0;
  if (type.IsDataType()) {
    DefineStaticVariable(instance ? cls->m_arrange : scope->m_arrangeStatic, type, name, value);
  } else if (instance) {
    if (dynamic_cast<LStructureClass *>(cls) != nullptr) {
      OnError(kObjectInStructure, name, type.GetTypeName().c_str());
    }
    DeclarePrototypeMember(cls->m_pPrototype.Get(), type, name, value);
  } else {
    DeclareNamespaceObjectVariable(scope, type, name, value);
  }
}

LObjPtr LCompiler::EvaluateInitialObject(const LType &type, const char32_t *name,
                                         const std::shared_ptr<LExprValue> &value) {
  if (!value) return LObjPtr();
  auto converted = EvaluateOperand(CastExprTo(value, type, false));
  if (!converted || !converted->IsConstExpr()) {
    OnError(kNotConstInitial, name, nullptr);
    return LObjPtr();
  }
  return converted->m_pObject;
}

void LCompiler::DeclarePrototypeMember(LObject *prototype, const LType &type, const char32_t *name,
                                       const std::shared_ptr<LExprValue> &value) {
  if (prototype == nullptr) {
    OnError(kCannotDefine, name, nullptr);
    return;
  }
  if ((type.m_accMod & LType::modFetchAddr) != 0) OnWarning(kFetchAddrNoEffect, 1, name, nullptr);
  if (type.IsDataType()) {
    OnError(kDataInObject, name, nullptr);
    return;
  }
  LObjPtr initial = EvaluateInitialObject(type, name, value);
  if (prototype->GetElementTypeAs(name).m_type != LType::typeUnused &&
      prototype->FindElementAs(name) >= 0) {
    OnError(kMembersCollide, name, nullptr);
    return;
  }
  LObject *held = initial.Get();
  if (held != nullptr) held->AddRef();
  LObjPtr::Adopt(prototype->SetElementAs(name, held));
  prototype->SetElementTypeAs(name, type);
}

void LCompiler::DeclareNamespaceObjectVariable(LNamespace *scope, const LType &type,
                                               const char32_t *name,
                                               const std::shared_ptr<LExprValue> &value) {
  if ((type.m_accMod & LType::modFetchAddr) != 0) OnWarning(kFetchAddrNoEffect, 1, name, nullptr);
  if (type.IsDataType()) {
    OnError(kDataInObject, name, nullptr);
    return;
  }
  LObjPtr initial = EvaluateInitialObject(type, name, value);
  if (scope->GetObjectTypeAs(name) != nullptr) {
    OnError(kMembersCollide, name, nullptr);
    return;
  }
  scope->DeclareObjectAs(name, type, initial);
}

void LCompiler::DefineStaticVariable(LArrangementBuffer &layout, const LType &type,
                                     const char32_t *name, const std::shared_ptr<LExprValue> &value) {
  LArrangement::Desc desc;
  if (layout.GetDescAs(name, desc)) {
    OnError(kMembersCollide, name, nullptr);
    return;
  }
  if (type.m_type >= LType::typeObject && (type.m_accMod & LType::modFetchAddr) != 0) {
    OnWarning(kFetchAddrNoEffect, 1, name, nullptr);
  }
  if (!type.IsDataType()) OnError(kNotInBuffer, name, nullptr);
  // Kept within what one buffer of a script may take, this layout and all of them together.
  const uint64_t limit = MaxSorvathBufferBytes();
  const uint64_t bytes = type.GetSizeOf();
  const uint64_t align = std::max<uint64_t>(type.GetAlignment(), 1);
  // Each term is below 2^33 (sizes read as at most 32 bits): the sums cannot wrap.
  if (bytes > limit || layout.GetAlignedSize() + align + bytes > limit ||
      m_nDataVariableBytes + bytes > limit) {
    OnError(kCannotDefine, name, nullptr);
    return;
  }
  m_nDataVariableBytes += bytes;
  layout.AddMember(name, type, 1);
  if (!layout.GetDescAs(name, desc)) {
    OnError(kMembersCollide, name, nullptr);
    return;
  }
  std::shared_ptr<LArrayBufStorage> buffer = layout.GetBuffer();
  if (IsStructureType(desc.type)) {
    LClass *cls = desc.type.m_type == LType::typeStructure && m_pVM != nullptr ? m_pVM->m_pStructureClass
                                                                              : desc.type.GetClass();
    if (cls != nullptr) {
      std::shared_ptr<LArrayBufStorage> image = cls->m_arrange.GetBuffer();
      const uint64_t align = std::max<uint64_t>(cls->m_arrange.m_nMaxAlign, 1);
      const uint64_t step = (cls->m_arrange.GetAlignedSize() + align - 1) / align * align;
      for (uint64_t at = 0; step != 0 && at < desc.size; at += step) {
        const uint64_t n = std::min<uint64_t>({step, desc.size - at, image->size()});
        if (desc.offset + at + n > buffer->size()) break;
        std::copy_n(image->data(), n, buffer->data() + desc.offset + at);
      }
    }
  }
  if (!value) return;
  if (desc.type.m_type > LType::typeDouble) {
    OnError(kAutoType, name, desc.type.GetTypeName().c_str());
    return;
  }
  DataWindow window{buffer, desc.offset, desc.offset, desc.offset + desc.size};
  auto converted = EvaluateOperand(CastExprTo(value, desc.type, false));
  if (!converted || !converted->IsConstExpr()) {
    OnError(kNotConstInitial, name, nullptr);
    return;
  }
  WriteConstantData(desc.type, *converted, window);
}

}  // namespace Sorvath
