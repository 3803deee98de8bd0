#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_generic_type_def.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/text/short_token.h"
#include "sorvath/types/l_type.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr int kErrorNoType = 72;
constexpr int kErrorUndefinedClass = 55;
constexpr int kErrorBadLength = 22;
constexpr int kWarningLongLength = 23;
constexpr int kErrorBracket = 61;
constexpr int kErrorAngle = 63;
constexpr int kErrorArrayElement = 69;
constexpr int kErrorNoArguments = 78;
constexpr int kErrorArgumentSeparator = 79;
constexpr int kErrorMapElement = 70;
constexpr int kErrorNoGenericArguments = 74;
constexpr int kErrorGenericArguments = 75;
constexpr int kErrorNestedInstance = 76;
constexpr int kWarningConstElement = 86;
constexpr int64_t kMaxDimension = 0x0FFFFFFF;
// Dimensions nest like any other reader's levels.
constexpr size_t kMaxDimensions = 256;

// The inside of a function type's angle brackets: the return type, "(" argument types ")",
// optional "[" capture types "]", optional const and this-class.
bool ReadFunctionPrototype(LStringParser &source, LPrototype &prototype, bool report, LVirtualMachine *vm,
                           const std::vector<LObjPtr> *usingNamespaces) {
  const bool returned = source.ParseTypeExpr(prototype.m_typeReturn, report, vm, usingNamespaces, 0, true, false);
  if (source.CheckNextChars(U"(") == 0) {
    if (returned || source.PassToChars(U"(", U"})>;\n\r") != U'(') {
      if (report) ReportCompileError(kErrorNoArguments, nullptr, U" '(' ");
      return false;
    }
  }
  source.SkipIndex(1);
  auto readList = [&](LArgumentListType &list, const char32_t *close, bool named) {
    if (source.CheckNextChars(close) != 0) {
      source.SkipIndex(1);
      return true;
    }
    for (size_t i = 0;; ++i) {
      LType type;
      const bool read = source.ParseTypeExpr(type, report, vm, usingNamespaces, 0, true, false);
      if (read) {
        list.SetArgTypeAt(i, type);
        if (named) list.SetArgNameAt(i, U"");
        if (source.CheckNextChars(U",") != 0) {
          source.SkipIndex(1);
          continue;
        }
        if (source.CheckNextChars(close) != 0) {
          source.SkipIndex(1);
          return true;
        }
        if (report) ReportCompileError(kErrorArgumentSeparator);
      }
      const std::u32string cancel = close[0] == U')' ? U"}>;\n\r" : U"})>;\n\r";
      if (source.PassToChars(close, cancel.c_str()) != close[0]) return false;
      source.SkipIndex(1);
      return true;
    }
  };
  if (!readList(prototype.m_argList, U")", false)) return false;
  if (source.CheckNextChars(U"[") != 0) {
    source.SkipIndex(1);
    if (!readList(prototype.m_captureList, U"]", true)) return false;
  }
  const uint64_t after = source.m_index;
  const bool constant = source.HasNextToken(U"const");
  LString word;
  LType self;
  if (source.NextToken(word) == LStringParser::tokenWord && word.Text() != U">" &&
      source.ParseTypeName(self, false, word.c_str(), vm, usingNamespaces, 0, false) && self.GetClass() != nullptr) {
    prototype.m_pThisClass = self.GetClass();
    if (constant) prototype.m_accMod |= LType::modConst;
  } else {
    source.m_index = after;
  }
  return true;
}

}  // namespace

// "[" n "]" suffixes after a data type make the data-array class of the type and the
// dimensions; a type without "[" is left as it is. False, with the reason told when reporting,
// for a bad length or a missing "]".
bool LStringParser::ParseDimensionSuffix(LType &type, bool reportErrors, LVirtualMachine *vm) {
  if (vm == nullptr || !type.IsDataType() || type.IsPointer()) return true;
  std::vector<uint64_t> dims;
  while (CheckNextChars(U"[") != 0) {
    SkipIndex(1);
    int64_t n = 1;
    EvaluateIntegerFn evaluate = g_pfnEvaluateInteger.load(std::memory_order_acquire);
    if (evaluate != nullptr) {
      n = evaluate(*this, vm, U"]");
    } else {
      n = 0;
      SkipSpace();
      while (CurrentChar() >= U'0' && CurrentChar() <= U'9' && n <= kMaxDimension) {
        n = n * 10 + (NextChar() - U'0');
      }
    }
    if (n < 1) {
      if (reportErrors) {
        ReportCompileError(kErrorBadLength, LString::IntegerOf(n, 0, 10).c_str());
        return false;
      }
      // Only a reader that tells its errors refuses the length; one that tries whether a type
      // follows at all takes it as one element.
      n = 1;
    }
    if (n > kMaxDimension && reportErrors) {
      ReportCompileWarning(2, kWarningLongLength, LString::IntegerOf(n, 0, 10).c_str());
    }
    if (CheckNextChars(U"]") == 0) {
      if (reportErrors) ReportCompileError(kErrorBracket);
      return false;
    }
    SkipIndex(1);
    // The limit of the machine's buffers: more dimensions only multiply past it.
    if (dims.size() >= kMaxDimensions) {
      if (reportErrors) ReportCompileError(kErrorBadLength, LString::IntegerOf(n, 0, 10).c_str());
      return false;
    }
    dims.push_back(static_cast<uint64_t>(n));
  }
  if (!dims.empty()) {
    LType element = type;
    element.m_accMod &= LType::modConst;
    type = LType(LType::typeObject, 0, vm->GetDataArrayClassAs(element, dims));
  }
  return true;
}

bool LStringParser::ParseTypeExpr(LType &type, bool reportErrors, LVirtualMachine *vm,
                                  const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                                  bool allowArray, bool allowInstantiation) {
  const uint64_t saved = m_index;
  if (m_nTypeDepth >= MaxSorvathNestingDepth()) {
    if (reportErrors) ReportCompileError(kErrorNoType);
    return false;
  }
  struct DepthScope {
    uint32_t &depth;
    explicit DepthScope(uint32_t &d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
  } depthScope(m_nTypeDepth);
  if (HasNextToken(U"const")) modifiers |= LType::modConst;
  ShortToken word;
  std::u32string_view read;
  const int wordKind = NextTokenView(read);
  word.Set(read);
  if (wordKind != tokenWord) {
    if (reportErrors) {
      ReportCompileError(kErrorNoType);
      type = LType();
    }
    m_index = saved;
    return false;
  }
  const int32_t kind = LType::ParsePrimitiveName(word.c_str());
  if (kind != LType::typeObject) {
    type = LType(kind, modifiers);
  } else if (word.View() == U"void") {
    type = LType(LType::typeObject, modifiers);
    if (vm != nullptr && CheckNextChars(U"*") != 0) {
      SkipIndex(1);
      // As for any pointed type, a "const" before the word stays with what is pointed at.
      const LType pointed(LType::typeObject, modifiers & LType::modConst);
      type = LType(LType::typeObject, 0, vm->GetPointerClassAs(pointed));
    }
    return true;
  } else if (!ParseTypeName(type, reportErrors, word.c_str(), vm, usingNamespaces, modifiers,
                            allowInstantiation)) {
    if (reportErrors) ReportCompileError(kErrorUndefinedClass, word.c_str());
    m_index = saved;
    return false;
  }
  // Pointer, dimension and element suffixes make derived classes through the machine's class
  // factories; without a machine the type ends here.
  if (vm == nullptr) return true;
  auto fail = [&]() {
    m_index = saved;
    return false;
  };
  if (type.IsDataType()) {
    auto pointerSuffix = [&]() {
      if (CheckNextChars(U"*") == 0) return;
      SkipIndex(1);
      // The pointed type keeps its const only: the declaration's other modifiers are its own.
      LType pointed = type;
      pointed.m_accMod &= LType::modConst;
      type = LType(LType::typeObject, 0, vm->GetPointerClassAs(pointed));
      if (HasNextToken(U"const")) type.m_accMod |= LType::modConst;
    };
    pointerSuffix();
    if (type.IsDataType() && !type.IsPointer()) {
      if (allowArray && !ParseDimensionSuffix(type, reportErrors, vm)) return fail();
      pointerSuffix();
      return true;
    }
    // A pointer goes on as an object type: "[]" after it makes an array of pointers.
  }
  if ((type.IsArray() || type.IsMap()) && CheckNextChars(U"<") != 0) {
    const bool map = type.IsMap();
    SkipIndex(1);
    LType element;
    if (!ParseTypeExpr(element, reportErrors, vm, usingNamespaces, 0, true, false)) return fail();
    if (element.IsDataType()) {
      if (reportErrors) ReportCompileError(map ? kErrorMapElement : kErrorArrayElement, element.GetTypeName().c_str());
      return fail();
    }
    if ((element.m_accMod & LType::modConst) != 0) {
      // Told whether or not errors are: a declaration's type is often read first to try it.
      if (m_iConstElementWarnedAt != m_index) ReportCompileWarning(1, kWarningConstElement, element.GetTypeName().c_str());
      m_iConstElementWarnedAt = m_index;
      element.m_accMod = 0;
    }
    LClass *cls = element.GetClass();
    type = LType(LType::typeObject, 0, map ? vm->GetMapClassAs(cls) : vm->GetArrayClassAs(cls));
    if (HasNextChars(U">") == 0) {
      if (reportErrors) ReportCompileError(kErrorAngle);
      return fail();
    }
  }
  if (type.GetClass() != nullptr && (type.GetClass() == vm->m_pTaskClass || type.GetClass() == vm->m_pThreadClass) &&
      CheckNextChars(U"<") != 0) {
    const bool thread = type.GetClass() == vm->m_pThreadClass;
    SkipIndex(1);
    LType result;
    if (!ParseTypeExpr(result, reportErrors, vm, usingNamespaces, 0, true, false)) return fail();
    if (HasNextChars(U">") == 0) {
      if (reportErrors) ReportCompileError(kErrorAngle);
      return fail();
    }
    // Like the other classes made from arguments, the task type takes none of the words before it.
    type = LType(LType::typeObject, 0, thread ? vm->GetThreadClassAs(result) : vm->GetTaskClassAs(result));
  }
  if ((type.m_type == LType::typeFunction || type.Family() == LType::typeFunction) && CheckNextChars(U"<") != 0) {
    SkipIndex(1);
    auto prototype = std::make_shared<LPrototype>();
    if (ReadFunctionPrototype(*this, *prototype, reportErrors, vm, usingNamespaces)) {
      type = LType(LType::typeObject, 0, vm->GetFunctionClassAs(prototype, nullptr));
    } else if (PassToChars(U">", U"})];\"'\n\r") != U'>') {
      if (reportErrors) ReportCompileError(kErrorAngle);
      return fail();
    }
    if (HasNextChars(U">") == 0) {
      if (reportErrors) ReportCompileError(kErrorAngle);
      return fail();
    }
  }
  while (allowArray && CheckNextChars(U"[") != 0) {
    SkipIndex(1);
    LClass *cls = type.GetClass();
    if (type.IsDataType() || cls == nullptr) {
      if (reportErrors) ReportCompileError(kErrorArrayElement, type.GetTypeName().c_str());
      return fail();
    }
    type = LType(LType::typeObject, 0, vm->GetArrayClassAs(cls));
    if (CheckNextChars(U"]") == 0) {
      if (reportErrors) ReportCompileError(kErrorBracket);
      return fail();
    }
    SkipIndex(1);
  }
  return true;
}

bool LStringParser::ParseTypeName(LType &type, bool reportErrors, const char32_t *name, LVirtualMachine *vm,
                                  const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                                  bool allowInstantiation) {
  // Names are looked up in the namespaces in scope, then the machine's global one, each with
  // its parents; in one namespace a type alias (an enumeration's among them) comes before a
  // class of that name. Without a machine no name is a type.
  if (vm == nullptr || name == nullptr) return false;
  // "Outer.Inner" and "Outer::Inner" name a class or type alias declared in a class or
  // namespace. A name after the dot that is neither (a member, a function) is left unread for
  // the caller. True when the walk ended on a type, which is then in `type`.
  auto nested = [&](LNamespace *scope) {
    bool found = false;
    for (uint32_t depth = 0; depth < MaxSorvathNestingDepth(); ++depth) {
      const uint64_t beforeDot = m_index;
      LString part;
      if ((!HasNextToken(U".") && !HasNextToken(U"::")) || NextToken(part) != tokenWord) {
        m_index = beforeDot;
        break;
      }
      if (const LType *alias = scope->GetTypeDefAs(part.c_str())) {
        type = *alias;
        type.m_accMod |= modifiers;
        return true;
      }
      auto *inner = dynamic_cast<LNamespace *>(scope->GetClassAs(part.c_str()).Get());
      LObjPtr instance;
      if (inner == nullptr && scope->GetGenericTypeAs(part.c_str()) != nullptr) {
        // "N::Box<long>": the generic type of the scope the walk reached, its instance made
        // there (or found) as an unqualified generic name makes it.
        std::vector<LObjPtr> scopes{LObjPtr(scope)};
        if (usingNamespaces != nullptr) scopes.insert(scopes.end(), usingNamespaces->begin(), usingNamespaces->end());
        if (ParseGenericScope(instance, reportErrors, part.c_str(), vm, &scopes, allowInstantiation)) {
          inner = dynamic_cast<LNamespace *>(instance.Get());
        }
      }
      if (inner == nullptr || (found && inner->AsClass() == nullptr)) {
        m_index = beforeDot;
        break;
      }
      scope = inner;
      if (LClass *cls = inner->AsClass()) {
        type = LType(LType::typeObject, modifiers, cls);
        found = true;
      }
    }
    return found;
  };
  // The scopes share their parents (the global one above all): one already searched finds
  // nothing the second time, so it is passed over. Past the first few the search repeats.
  constexpr size_t kRemembered = 16;
  LNamespace *searched[kRemembered];
  size_t searchedCount = 0;
  auto searchedBefore = [&](LNamespace *ns) {
    for (size_t i = 0; i < searchedCount; ++i) {
      if (searched[i] == ns) return true;
    }
    if (searchedCount < kRemembered) searched[searchedCount++] = ns;
    return false;
  };
  auto find = [&](LNamespace *scope) {
    uint32_t depth = 0;
    for (LNamespace *ns = scope; ns != nullptr && depth < MaxSorvathNestingDepth(); ns = ns->GetParent(), ++depth) {
      if (searchedBefore(ns)) continue;
      const LType *alias = nullptr;
      LNamespace *named = nullptr;
      if (!ns->FindTypeNameAs(name, alias, named)) continue;
      if (alias != nullptr) {
        type = *alias;
        type.m_accMod |= modifiers;
        return true;
      }
      const uint64_t afterName = m_index;
      if (nested(named)) return true;
      m_index = afterName;
      if (LClass *cls = named->AsClass()) {
        type = LType(LType::typeObject, modifiers, cls);
        return true;
      }
    }
    return false;
  };
  if (usingNamespaces != nullptr) {
    for (const LObjPtr &scope : *usingNamespaces) {
      auto *ns = dynamic_cast<LNamespace *>(scope.Get());
      if (ns != nullptr && find(ns)) return true;
    }
  }
  if (vm->GetGlobal() != nullptr && find(vm->GetGlobal())) return true;
  return ParseGenericInstance(type, reportErrors, name, vm, usingNamespaces, modifiers, allowInstantiation);
}

bool LStringParser::ParseGenericInstance(LType &type, bool reportErrors, const char32_t *name, LVirtualMachine *vm,
                                         const std::vector<LObjPtr> *usingNamespaces, uint32_t modifiers,
                                         bool allowInstantiation) {
  const uint64_t saved = m_index;
  LObjPtr scope;
  if (!ParseGenericScope(scope, reportErrors, name, vm, usingNamespaces, allowInstantiation)) return false;
  // A namespace instance names no type.
  auto *ns = dynamic_cast<LNamespace *>(scope.Get());
  LClass *cls = ns != nullptr ? ns->AsClass() : nullptr;
  if (cls == nullptr) {
    m_index = saved;
    return false;
  }
  type = LType(LType::typeObject, modifiers, cls);
  return true;
}

bool LStringParser::ParseGenericScope(LObjPtr &scope, bool reportErrors, const char32_t *name, LVirtualMachine *vm,
                                      const std::vector<LObjPtr> *usingNamespaces, bool allowInstantiation) {
  // Only "Name<" can name an instance: anything else is no type, silently.
  const uint64_t saved = m_index;
  if (vm == nullptr || CheckNextChars(U"<") == 0) return false;
  const LGenericTypeDef *def = nullptr;
  auto findIn = [&](LNamespace *scope) {
    uint32_t depth = 0;
    for (LNamespace *ns = scope; ns != nullptr && depth < MaxSorvathNestingDepth(); ns = ns->GetParent(), ++depth) {
      if ((def = ns->GetGenericTypeAs(name)) != nullptr) return true;
    }
    return false;
  };
  bool found = false;
  if (usingNamespaces != nullptr) {
    for (const LObjPtr &scope : *usingNamespaces) {
      auto *ns = dynamic_cast<LNamespace *>(scope.Get());
      if (ns != nullptr && (found = findIn(ns))) break;
    }
  }
  if (!found && (vm->GetGlobal() == nullptr || !findIn(vm->GetGlobal()))) return false;
  // The record may move when its namespace's table grows during the instantiation.
  const LGenericTypeDef record = *def;
  std::vector<LType> args;
  LString instanceName;
  if (!ParseGenericTypeArgs(args, instanceName, reportErrors, name, vm, usingNamespaces)) {
    m_index = saved;
    return false;
  }
  auto *declaring = static_cast<LNamespace *>(record.m_pNamespace.Get());
  if (declaring != nullptr) {
    if (LClass *cls = declaring->FindClassAs(instanceName.c_str())) {
      scope = LObjPtr(cls);
      return true;
    }
    // Namespace instances sit in the same table as classes.
    if ((scope = declaring->GetClassAs(instanceName.c_str()))) return true;
  }
  if (!allowInstantiation) {
    if (reportErrors) ReportCompileError(kErrorNestedInstance, instanceName.c_str());
    m_index = saved;
    return false;
  }
  if (args.size() != record.m_vecParamNames.size()) {
    if (reportErrors) ReportCompileError(kErrorGenericArguments, instanceName.c_str());
    m_index = saved;
    return false;
  }
  InstantiateGenericFn instantiate = g_pfnInstantiateGeneric.load(std::memory_order_acquire);
  scope = instantiate != nullptr ? LObjPtr::Adopt(instantiate(record, args)) : LObjPtr();
  if (dynamic_cast<LNamespace *>(scope.Get()) == nullptr) {
    scope = LObjPtr();
    m_index = saved;
    return false;
  }
  return true;
}

bool LStringParser::ParseGenericTypeArgs(std::vector<LType> &args, LString &instanceName, bool reportErrors,
                                         const char32_t *baseName, LVirtualMachine *vm,
                                         const std::vector<LObjPtr> *usingNamespaces) {
  if (HasNextChars(U"<") == 0) {
    if (reportErrors) ReportCompileError(kErrorNoGenericArguments);
    return false;
  }
  std::u32string text = std::u32string(baseName) + U"<";
  for (;;) {
    LType arg;
    if (!ParseTypeExpr(arg, reportErrors, vm, usingNamespaces, 0, true, false)) return false;
    args.push_back(arg);
    text += arg.GetTypeName().Text();
    const char32_t next = HasNextChars(U",>");
    if (next == U',') {
      text += U",";
      continue;
    }
    if (next == U'>') break;
    if (reportErrors) ReportCompileError(kErrorAngle);
    return false;
  }
  text += U">";
  instanceName = LString(std::move(text));
  return true;
}

}  // namespace Sorvath
