// Functions, methods, constructors and operator functions: registered when the declaration is
// read, their bodies recorded and compiled when the enclosing body closes, so calls may name
// later functions.
#include <algorithm>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/operator_table.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/compiler/statements/statement_support.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_namespace.h"
#include "sorvath/text/l_source_file.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace statements;

namespace {

constexpr uint32_t kInitialisedTwice = 28;
constexpr uint32_t kSyntax = 31;
constexpr uint32_t kNoFunctionArguments = 78;
constexpr uint32_t kNoConstructorFits = 100;
constexpr uint32_t kNoImplementation = 105;
constexpr uint32_t kNotFoundText = 129;
constexpr uint32_t kCannotInitialiseHere = 140;
constexpr uint32_t kInvalidFunctionModifier = 173;
constexpr uint32_t kNothingOverridden = 174;
constexpr uint32_t kResultTypeHidesInherited = 178;
constexpr uint32_t kImplementationGiven = 106;
constexpr uint32_t kNoFunctionHere = 138;

}  // namespace

// The recorded body of one function: where its text lies and the names it may use.
class LCompiler::DelayImplement : public Object {
 public:
  // Not owned: the source has to live until CompileDelayImplements has run, well after the
  // declaration was read.
  LStringParser *m_pSource = nullptr;
  // Lies on the first character after the declaration, the ":" of an initialiser list or the "{"
  // of the body; m_iEnd is where PassStatement stopped.
  uint64_t m_iBegin = 0;
  uint64_t m_iEnd = 0;
  // The declaration's text, from its statement's start to the body: the prologue's source.
  uint64_t m_iDeclBegin = 0;
  uint64_t m_iDeclEnd = 0;
  // A counted reference, so the function lasts until its body is compiled.
  LObjPtr m_pFunction;
  // Gathered while the declaration's nests are still open; when the body is compiled they may be
  // closed already.
  std::vector<LNamespace *> m_vecUsing;
};

namespace {

// Looks at the innermost nest alone and does not search outwards. Null means that no function can
// be declared at this place, and the callers report it or decline.
LNamespace *CurrentScope(const LCompiler &compiler) {
  if (!compiler.m_spContext || !compiler.m_spContext->m_spNest) return nullptr;
  return dynamic_cast<LNamespace *>(compiler.m_spContext->m_spNest->m_pNamespace.Get());
}

// Also uses up the pending comment: it is attached to the prototype when there is a scope, and
// emptied in either case so that the next declaration does not inherit it.
std::shared_ptr<LPrototype> NewPrototype(LCompiler &compiler, LNamespace *scope, LClass *thisClass,
                                         uint32_t modifiers) {
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_pThisClass = thisClass;
  prototype->m_accMod = modifiers;
  if (scope != nullptr && compiler.m_strComment.GetLength() != 0) {
    prototype->m_pComment = scope->MakeComment(compiler.m_strComment.c_str());
  }
  compiler.m_strComment = LString();
  return prototype;
}

// Needs a finished prototype, because the function's class is looked up from it; without a match
// the machine's general function class serves. Adopt takes over the reference that new creates.
LObjPtr NewFunction(LVirtualMachine &vm, const std::shared_ptr<LPrototype> &prototype) {
  LClass *cls = vm.GetFunctionClassAs(prototype, nullptr);
  return LObjPtr::Adopt(new LFunctionObj(cls != nullptr ? cls : vm.m_pFunctionClass, prototype));
}

// The structure class of a member variable the class declares itself (an inherited member is
// built by its own class's constructor); null for any other name.
LClass *OwnStructureMember(const LClass &cls, const std::u32string &name, LVirtualMachine *vm) {
  LArrangement::Desc desc;
  if (!cls.m_arrange.GetDescAs(name.c_str(), desc)) return nullptr;
  LArrangement::Desc inherited;
  // A name the superclass or an implemented class also lays out counts as inherited, so it is
  // turned away here even though this class's arrangement lists it.
  if (cls.m_pSuperClass != nullptr && cls.m_pSuperClass->m_arrange.GetDescAs(name.c_str(), inherited)) return nullptr;
  for (const LClass *face : cls.m_vecImplements) {
    if (face->m_arrange.GetDescAs(name.c_str(), inherited)) return nullptr;
  }
  // An array of structures has a count other than 1 and cannot be built by a single constructor
  // call.
  if (!desc.type.IsStructure() || desc.count != 1) return nullptr;
  if (desc.type.m_type == LType::typeStructure) return vm != nullptr ? vm->m_pStructureClass : nullptr;
  return desc.type.GetClass();
}

// By name in the namespace, or as a virtual function of the class; the function replaced.
LObjPtr RegisterFunction(LNamespace *scope, LClass *thisClass, const char32_t *name,
                         LFunctionObj *function) {
  // A null class covers plain namespace functions and static methods alike: both are found by name
  // and have no place in the virtual table.
  if (thisClass == nullptr) return scope->AddFunctionAs(name, function);
  return LClass::OverrideVirtualFunction(thisClass, name, function, nullptr).second;
}

// An inherited method with the declared one's parameters but another result type: the
// declaration hides it instead of overriding it, so a call through the base class still runs
// the base's method.
bool HidesAnInheritedMethod(LClass *cls, const char32_t *name, const LPrototype &declared) {
  const LVirtualFunctionTable::Positions *list = cls->m_vtable.GetLocalFunctionsAs(name);
  if (list == nullptr) return false;
  for (size_t position : *list) {
    LFunctionObj *listed = cls->m_vtable.GetFunctionAt(position);
    // Entries that belong to the class itself are its own overloads, not inherited methods.
    if (listed == nullptr || listed->m_spPrototype == nullptr || listed->GetThisClass() == cls) continue;
    const LPrototype &inherited = *listed->m_spPrototype;
    // Parameters and constness must both agree; otherwise the two are separate overloads and
    // neither hides the other.
    if (!inherited.m_argList.IsEqualArgTypes(declared.m_argList) || inherited.IsConst() != declared.IsConst()) {
      continue;
    }
    const LType &was = inherited.m_typeReturn, &now = declared.m_typeReturn;
    if (was.m_type != now.m_type || was.m_pClass != now.m_pClass || was.m_accMod != now.m_accMod) return true;
  }
  return false;
}

// Builds the argument part of an error message: type names joined by commas without spaces, and
// empty text for no arguments.
LString ArgumentTypeList(const std::vector<LType> &types) {
  LString text;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i != 0) text.Append(LString(U","));
    text.Append(types[i].GetTypeName());
  }
  return text;
}

}  // namespace

// Builds the prototype from the argument list on, registers the function, and then leaves the body
// to ParseFunctionImplementation. Registration comes first so that the function is known by name
// before any recorded body is compiled, its own included.
void LCompiler::ParseFunctionDeclaration(LStringParser &source, uint32_t modifiers,
                                         const LType &returnType, const char32_t *name,
                                         const std::vector<LNamespace *> &names) {
  LNamespace *scope = CurrentScope(*this);
  if (scope == nullptr || m_pVM == nullptr) {
    OnError(kNoFunctionHere, name, nullptr);
    source.PassStatement();
    return;
  }
  modifiers = ApplyDefaultModifiers(modifiers);
  if ((modifiers & LType::modFetchAddr) != 0) OnWarning(kInvalidFunctionModifier, 3, name, U"fetch_addr");
  // A static function gets no this class even inside a class, which sends RegisterFunction down
  // the by-name path.
  LClass *thisClass = (modifiers & LType::modStatic) != 0 ? nullptr : scope->AsClass();
  auto prototype = NewPrototype(*this, scope, thisClass, modifiers);
  ParseArgumentList(source, *prototype, &names, U")");
  if (m_nPendingError == 0 && !TakeChar(source, U')')) OnError(kParenNotClosed, nullptr, nullptr);
  // After an error the rest of the argument list is skipped, so that the body can still be found
  // and recorded.
  if (m_nPendingError != 0) source.PassToChars(U")", U":{}");
  prototype->m_typeReturn = ReferenceTypeOf(returnType, false);
  // Set before the function is made and registered, since both work from the prototype and a const
  // method is a different overload.
  if (source.HasNextToken(U"const")) prototype->m_accMod |= LType::modConst;
  LObjPtr function = NewFunction(*m_pVM, prototype);
  auto *fn = static_cast<LFunctionObj *>(function.Get());
  // Asked before registration, while the virtual table still shows what the class inherited.
  const bool hides = thisClass != nullptr && HidesAnInheritedMethod(thisClass, name, *prototype);
  const LObjPtr replaced = RegisterFunction(scope, thisClass, name, fn);
  // One warning at most: a method marked override that differs in its result type gets the more
  // exact message about hiding.
  if (!replaced && hides) {
    OnWarning(kResultTypeHidesInherited, 2, name, nullptr);
  } else if (!replaced && (modifiers & LType::modOverride) != 0) {
    OnWarning(kNothingOverridden, 2, name, nullptr);
  }
  ParseFunctionImplementation(source, function, names);
}

// The operator becomes an ordinary function under a composed name and, inside a class, also a
// record in the class's operator table. A row with the symbol "[" and the closing "]" gives the
// name "operator []".
void LCompiler::ParseOperatorDeclaration(LStringParser &source, uint32_t modifiers, const LType &type,
                                         const std::vector<LNamespace *> &names) {
  LString token;
  source.NextToken(token);
  const int32_t op = FindOperatorIndex(token.c_str());
  if (op < 0) {
    OnError(kSyntax, token.c_str(), nullptr);
    source.PassToChars(U";}", U"{");
    return;
  }
  const OperatorDesc &row = s_OperatorTable[op];
  LString name(U"operator ");
  name.Append(LString(row.symbol));
  if (row.closing != nullptr) {
    // The closing part is read as a token of its own and must follow the opening one before the
    // argument list starts.
    if (!source.HasNextToken(row.closing)) {
      OnError(kNotFoundText, row.closing, nullptr);
      source.PassToChars(U";}", U"{");
      return;
    }
    name.Append(LString(row.closing));
  }
  LNamespace *scope = CurrentScope(*this);
  if (scope == nullptr || m_pVM == nullptr) {
    OnError(kNoFunctionHere, name.c_str(), nullptr);
    source.PassStatement();
    return;
  }
  LClass *thisClass = (modifiers & LType::modStatic) != 0 ? nullptr : scope->AsClass();
  if (!TakeChar(source, U'(')) {
    OnError(kNoFunctionArguments, name.c_str(), nullptr);
    source.PassToChars(U";}", U"{");
    return;
  }
  auto prototype = NewPrototype(*this, scope, thisClass, modifiers);
  ParseArgumentList(source, *prototype, &names, U")");
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassToChars(U")", U"{}");
  }
  prototype->m_typeReturn = ReferenceTypeOf(type, false);
  if (source.HasNextToken(U"const")) prototype->m_accMod |= LType::modConst;
  LObjPtr function = NewFunction(*m_pVM, prototype);
  auto *fn = static_cast<LFunctionObj *>(function.Get());
  const LObjPtr replaced = RegisterFunction(scope, thisClass, name.c_str(), fn);
  if (!replaced && (modifiers & LType::modOverride) != 0) {
    OnWarning(kNothingOverridden, 2, name.c_str(), nullptr);
  }
  if (thisClass != nullptr) {
    const size_t count = prototype->m_argList.m_vecArgTypes.size();
    const bool constant = prototype->IsConst();
    // The number of parameters tells the two forms apart: none makes a prefix operator and one a
    // binary operator, provided the table gives that form a priority. Other combinations remain
    // plain functions.
    if (count == 0 && row.prefixPriority != 0) {
      thisClass->AddUnaryOperator(op, type, nullptr, 0, false, constant, nullptr);
      // The record is added without a native function, so it is looked up again here to receive
      // the compiled one. Records of other owners, or with a native function, are left alone.
      for (LUnaryOperatorDesc &record : thisClass->m_vecUnaryOperators) {
        if (record.m_op == op && record.m_pOwner == thisClass && record.m_pfnFunc == nullptr) {
          record.m_pFunction = function;
        }
      }
    } else if (count == 1 && row.binaryPriority != 0) {
      const LType right = prototype->m_argList.m_vecArgTypes[0];
      thisClass->AddBinaryOperator(op, type, right, nullptr, 0, false, constant, nullptr);
      for (LBinaryOperatorDesc &record : thisClass->m_vecBinaryOperators) {
        // The right operand's type is part of the match, because one class may declare the same
        // operator for several types. A record that already has its function keeps it.
        if (record.m_op == op && record.m_pOwner == thisClass && record.m_pfnFunc == nullptr &&
            !record.m_pFunction && record.m_typeRight == right) {
          record.m_pFunction = function;
        }
      }
    }
  }
  ParseFunctionImplementation(source, function, names);
}

// A trial parse: false means this is no constructor, and the source is back where it started, so
// the caller can read the text as something else. Once the class's own name and "(" are found the
// answer is true, even if errors follow.
bool LCompiler::ParseConstructorDeclaration(LStringParser &source, uint32_t modifiers,
                                            const std::vector<LNamespace *> &names) {
  LNamespace *scope = CurrentScope(*this);
  LClass *cls = scope != nullptr ? scope->AsClass() : nullptr;
  if (cls == nullptr || m_pVM == nullptr) return false;
  const uint64_t start = source.m_index;
  std::vector<LObjPtr> scopes(names.begin(), names.end());
  LType type;
  // Type errors are not reported during the trial. In a class named Node, "Node(" is accepted,
  // while "Node next" fails at the missing parenthesis and is rewound.
  if (!source.ParseTypeExpr(type, false, m_pVM, &scopes, 0, false, false) || type.m_accMod != 0 ||
      type.GetClass() != cls || !TakeChar(source, U'(')) {
    source.m_index = start;
    return false;
  }
  auto prototype = NewPrototype(*this, scope, cls, ApplyDefaultModifiers(modifiers));
  ParseArgumentList(source, *prototype, &names, U")");
  if (!TakeChar(source, U')')) {
    OnError(kParenNotClosed, nullptr, nullptr);
    source.PassToChars(U")", U":{}");
  }
  prototype->m_typeReturn = LType(LType::typeObject);
  if (source.HasNextToken(U"const")) prototype->m_accMod |= LType::modConst;
  LObjPtr function = NewFunction(*m_pVM, prototype);
  // Constructors are filed in the virtual table under "<init>", the name by which the base and
  // member constructor calls below look them up.
  LClass::OverrideVirtualFunction(cls, U"<init>", static_cast<LFunctionObj *>(function.Get()), nullptr);
  ParseFunctionImplementation(source, function, names);
  return true;
}

// Calls the superclass first and then the implemented classes in their listed order, leaving out
// those the initialiser list has already constructed. A base without constructors, or without one
// that can be called with no arguments, is passed over without a message.
void LCompiler::CallImplicitBaseConstructors(const LPrototype &prototype,
                                             const std::vector<LClass *> &explicitly) {
  LClass *cls = prototype.m_pThisClass;
  if (cls == nullptr) return;
  auto named = [&](LClass *base) {
    return std::find(explicitly.begin(), explicitly.end(), base) != explicitly.end();
  };
  std::vector<LClass *> candidates;
  if (cls->m_pSuperClass != nullptr && !named(cls->m_pSuperClass)) candidates.push_back(cls->m_pSuperClass);
  for (LClass *face : cls->m_vecImplements) {
    if (!named(face)) candidates.push_back(face);
  }
  for (LClass *base : candidates) {
    const LVirtualFunctionTable::Positions *slots = base->m_vtable.GetLocalFunctionsAs(U"<init>");
    if (slots == nullptr || slots->empty()) continue;
    const int64_t k = base->m_vtable.FindFunctionOverload(slots, {}, base, GetAccessLevel(base));
    if (k < 0) continue;
    // The overload a call without arguments would take: one whose parameters all have
    // defaults counts, and gets them.
    LFunctionObj *constructor = base->m_vtable.GetFunctionAt(static_cast<size_t>(k));
    if (constructor == nullptr || !constructor->m_spPrototype) continue;
    // Fetched anew for each base, because the call takes the expression over.
    auto self = GetSymbolAs(U"this", nullptr);
    if (!self) return;
    // The result is dropped and the stack flushed at once, so each call starts without leftovers
    // of the one before.
    auto result = CallFunctionObject(std::move(self), constructor, {});
    result.reset();
    FlushFreeStack();
  }
}

// Starts just behind the ":" and handles one "name(arguments)" per round. The list ends at the
// "{", which is left for the caller to read; on an error the source is moved up to that "{" as
// well. Written initialisers run in their written order, and the bases not named follow after
// them.
void LCompiler::CompileConstructorInitializers(LStringParser &source, const LFunctionObj &function,
                                               const std::vector<LNamespace *> &names) {
  const LPrototype &prototype = *function.m_spPrototype;
  LClass *cls = prototype.m_pThisClass;
  if (cls == nullptr || function.m_name.Text() != U"<init>") {
    OnError(kSyntax, nullptr, nullptr);
    source.PassToChars(nullptr, U"{");
    return;
  }
  std::vector<std::u32string> initialised;
  std::vector<LClass *> constructed;
  for (;;) {
    if (!source.SkipSpace() || source.CurrentChar() == U'{') {
      // The bases already constructed are passed along, so that none of them is constructed twice.
      CallImplicitBaseConstructors(prototype, constructed);
      return;
    }
    LString name;
    if (source.NextToken(name) != LStringParser::tokenWord) {
      OnError(kSyntax, name.c_str(), nullptr);
      source.PassToChars(nullptr, U"{");
      return;
    }
    // A generic base is named with its type arguments, as its instance is.
    if (source.SkipSpace() && source.CurrentChar() == U'<') {
      std::vector<LObjPtr> scopes(names.begin(), names.end());
      std::vector<LType> args;
      LString instance;
      if (!source.ParseGenericTypeArgs(args, instance, true, name.c_str(), m_pVM, &scopes)) {
        source.PassToChars(nullptr, U"{");
        return;
      }
      // From here on the name is that of the generic instance, since the comparisons below are
      // made with the names of the actual base classes.
      name = instance;
    }
    if (std::find(initialised.begin(), initialised.end(), name.Text()) != initialised.end()) {
      OnError(kInitialisedTwice, name.c_str(), nullptr);
    } else {
      initialised.push_back(name.Text());
    }
    LClass *target = nullptr;
    // Bases are tried before members: the superclass, then the implemented classes, and only then
    // a structure member the class declares itself.
    if (cls->m_pSuperClass != nullptr && cls->m_pSuperClass->m_name.Text() == name.Text()) {
      target = cls->m_pSuperClass;
    } else {
      for (LClass *face : cls->m_vecImplements) {
        if (face->m_name.Text() == name.Text()) {
          target = face;
          break;
        }
      }
    }
    std::shared_ptr<LExprValue> self;
    if (target != nullptr) {
      self = GetSymbolAs(U"this", nullptr);
      // A base is noted as soon as it is named with a usable "this", which keeps the implicit
      // calls away from it.
      if (self) constructed.push_back(target);
    } else if ((target = OwnStructureMember(*cls, name.Text(), m_pVM)) != nullptr) {
      // The member is built in place by its structure's constructor.
      if (auto object = GetSymbolAs(U"this", nullptr)) self = GetMemberOf(std::move(object), name.c_str());
      // The constructor needs the address of the member to build it in place, so an expression
      // that is not a pointer is refused.
      if (self && !self->m_type.IsPointer()) self.reset();
    }
    if (target == nullptr || !self) {
      OnError(kCannotInitialiseHere, name.c_str(), nullptr);
      source.PassToChars(nullptr, U"{");
      return;
    }
    if (!TakeChar(source, U'(')) {
      OnError(kNotFoundText, U"(", nullptr);
      source.PassToChars(U")", U"{");
      return;
    }
    std::vector<std::shared_ptr<LExprValue>> arguments;
    if (!ParseCallArguments(source, arguments, &names, U"){}")) {
      source.PassToChars(U")", U"{");
      return;
    }
    if (!TakeChar(source, U')')) {
      OnError(kParenNotClosed, nullptr, nullptr);
      source.PassToChars(U")", U"{");
      return;
    }
    // Taken before the arguments are moved into the call; the error message needs the types as
    // well.
    const std::vector<LType> types = GetArgumentTypes(arguments);
    const LVirtualFunctionTable::Positions *slots = target->m_vtable.GetLocalFunctionsAs(U"<init>");
    // A class without constructors yields -1, just as a failed overload search does, and both end
    // in the same error.
    const int64_t k = slots == nullptr ? -1
                                       : target->m_vtable.FindFunctionOverload(slots, types, target,
                                                                               GetAccessLevel(target));
    LFunctionObj *constructor = k < 0 ? nullptr : target->m_vtable.GetFunctionAt(static_cast<size_t>(k));
    if (constructor == nullptr) {
      OnError(kNoConstructorFits, target->GetFullName().c_str(), ArgumentTypeList(types).c_str());
      // The body is still compiled: the rest of the list is not read as its statements.
      source.PassToChars(nullptr, U"{");
      return;
    }
    // For a base this runs on the object itself, for a member on the pointer to it; in both cases
    // the constructor fills existing storage and the result is dropped.
    auto result = CallFunctionObject(std::move(self), constructor, std::move(arguments));
    result.reset();
    FlushFreeStack();
    TakeChar(source, U',');
  }
}

// A ";" ends a declaration without a body: a native function is bound, an abstract one is
// complete, and any other is an error. A body is not compiled here but recorded on the outermost
// nest, where CompileDelayImplements finds it.
void LCompiler::ParseFunctionImplementation(LStringParser &source, const LObjPtr &function,
                                            const std::vector<LNamespace *> &names) {
  auto *fn = static_cast<LFunctionObj *>(function.Get());
  const uint32_t modifiers = fn->m_spPrototype ? fn->m_spPrototype->m_accMod : 0;
  if (TakeChar(source, U';')) {
    if ((modifiers & LType::modNative) != 0) {
      if (m_pVM != nullptr) m_pVM->BindNativeFunc(function);
    } else if ((modifiers & LType::modAbstract) == 0) {
      OnError(kNoImplementation, fn->GetPrintName().c_str(), nullptr);
    }
    return;
  }
  // The conflict is reported, but the body is still recorded, so the source continues behind it.
  if ((modifiers & LType::modAbstract) != 0) OnError(kImplementationGiven, fn->GetPrintName().c_str(), U"abstract");
  if ((modifiers & LType::modNative) != 0) OnError(kImplementationGiven, fn->GetPrintName().c_str(), U"native");
  // Without a code context there is no nest to record the body on, so its text is skipped.
  if (!HasCodeContext(*this)) {
    source.PassStatement();
    return;
  }
  source.SkipSpace();
  // The body is compiled when the nest closes, into a buffer made now: a class derived before
  // then takes hidden copies of this class's private functions, and those copies must run the
  // same code once it is there.
  if (fn->m_spPrototype != nullptr) {
    std::shared_ptr<LCodeBuffer> &code = fn->m_spPrototype->m_spCode;
    if (!code) code = std::make_shared<LCodeBuffer>();
    fn->m_spCode = code;
    // The buffer belongs to this function alone, so its code starts at word 0.
    fn->m_iEntry = 0;
  }
  auto body = std::make_shared<DelayImplement>();
  body->m_pSource = &source;
  body->m_iBegin = source.m_index;
  // If the statement's start lies behind the body's start, the range becomes empty instead of
  // running backwards, and CompileDelayImplements then records no prologue text.
  body->m_iDeclBegin = std::min(m_iStatementSource, body->m_iBegin);
  body->m_iDeclEnd = body->m_iBegin;
  // Used here to find the end of the body; nothing in it is compiled yet.
  source.PassStatement();
  body->m_iEnd = source.m_index;
  body->m_pFunction = function;
  CollectUsingNamespaces(body->m_vecUsing, &names);
  // Bodies go to the outermost nest, not the class's own, so they wait until all declarations
  // inside it have been read and can name one another in any order.
  CodeNest *root = m_spContext->m_spNest.get();
  while (root->m_spParent) root = root->m_spParent.get();
  root->m_vecDelayImplements.push_back(std::move(body));
}

// Compiles each recorded body by narrowing its source to the body's text, opening a function
// context and parsing statements until the "}". The source may be the one still being read
// outside, so its position and bounds, and the compiler's marks, are saved and put back for every
// body.
void LCompiler::CompileDelayImplements(CodeNest &nest) {
  // Taken first: a body may record bodies of its own in its own root nest.
  std::vector<std::shared_ptr<DelayImplement>> bodies = std::move(nest.m_vecDelayImplements);
  // A moved-from vector has no guaranteed content, so it is emptied before new bodies may be
  // added.
  nest.m_vecDelayImplements.clear();
  for (const auto &body : bodies) {
    auto *fn = static_cast<LFunctionObj *>(body->m_pFunction.Get());
    // Skipped before anything has been saved or changed, so there is nothing to put back.
    if (fn == nullptr || !fn->m_spPrototype || body->m_pSource == nullptr) continue;
    LStringParser &source = *body->m_pSource;
    const uint64_t savedIndex = source.m_index;
    const uint64_t savedBegin = source.m_begin;
    const uint64_t savedEnd = source.m_end;
    const uint64_t savedStatement = m_iStatementSource;
    const uint32_t savedPending = m_nPendingError;
    const uint32_t savedDepth = m_nStatementDepth;
    // Each body has the full nesting allowance, whatever depth the enclosing text had reached.
    m_nStatementDepth = 0;
    // The body alone is the text: a statement that runs past its "}" meets the end, not the
    // declarations and statements after it.
    const uint64_t length = source.GetLength();
    // Both bounds are clamped to the source's length, so the narrowed window cannot reach past the
    // text.
    source.m_begin = std::min(body->m_iBegin, length);
    source.m_end = std::min(body->m_iEnd, length);
    source.m_index = source.m_begin;
    const std::shared_ptr<LPrototype> prototype = fn->m_spPrototype;
    std::shared_ptr<LCodeBuffer> code = prototype->m_spCode;
    // Normally the buffer made when the declaration was read, and it must stay that same one, as
    // other functions may hold it already.
    if (!code) code = std::make_shared<LCodeBuffer>();
    if (code->m_code.empty()) {
      // A body compiles to about a word for every three of its characters: room for that,
      // taken once, spares the list its growth steps (bounded, whatever the body's length).
      const uint64_t characters = body->m_iEnd > body->m_iBegin ? body->m_iEnd - body->m_iBegin : 0;
      // A body of 300 characters reserves 300 / 3 + 16 = 116 words; the cap of 4096 is reached at
      // 12240 characters.
      code->m_code.reserve(static_cast<size_t>(std::min<uint64_t>(characters / 3 + 16, 4096)));
    }
    prototype->m_spCode = code;
    fn->m_spCode = code;
    fn->m_iEntry = 0;
    // The file keeps which text each of its bodies was compiled from (the debugger's tables).
    if (auto *file = dynamic_cast<LSourceFile *>(&source)) {
      file->m_vecCodeRanges.push_back({code.get(), source.m_begin, source.m_end});
    }
    auto context = CreateFunctionContext(prototype, code, fn->m_name.c_str(), nestFunction);
    // The prologue's words belong to the declaration's text.
    if (!code->m_code.empty() && body->m_iDeclBegin < body->m_iDeclEnd) {
      if (!code->m_spSource) code->m_spSource = m_spSourceFile;
      // Recorded before anything of the body is compiled, so the range from word 0 to the current
      // size covers exactly what creating the context emitted.
      code->m_debugRanges.push_back({0, code->m_code.size(), body->m_iDeclBegin, body->m_iDeclEnd});
    }
    // A body is no declaration scope: its names come from the declaration's namespaces.
    m_nPendingError = 0;
    // Initialisers are compiled before the first statement of the body, so the bases and members
    // they name are constructed when it runs.
    if (TakeChar(source, U':')) {
      CompileConstructorInitializers(source, *fn, body->m_vecUsing);
      // An error in the list does not carry over into the body, which is compiled regardless.
      m_nPendingError = 0;
    } else if (fn->m_name.Text() == U"<init>") {
      // A constructor without an initialiser list still constructs its bases; the empty list says
      // that none was named.
      CallImplicitBaseConstructors(*prototype, {});
    }
    // A body is a braced block: anything else is no implementation.
    if (!(source.SkipSpace() && source.CurrentChar() == U'{')) {
      OnError(kNoImplementation, fn->GetPrintName().c_str(), nullptr);
    } else {
      // The braces open no block: the body's locals share the top nest with the parameters.
      source.SkipIndex(1);
      while (source.SkipSpace() && source.CurrentChar() != U'}') {
        const uint64_t before = source.m_index;
        ParseStatement(source, &body->m_vecUsing);
        m_nPendingError = 0;
        // A statement that reads nothing would repeat for ever.
        if (source.m_index == before) source.SkipIndex(1);
      }
      // The window ends with the body, so an unclosed brace shows up here as the end of the text.
      if (!TakeChar(source, U'}')) OnError(kBraceNotClosed, nullptr, nullptr);
    }
    FinishFunctionContext(context);
    // Put back after every body, not once after the loop: the next one may lie in the same source,
    // and its length is read before new bounds are set.
    source.m_index = savedIndex;
    source.m_begin = savedBegin;
    source.m_end = savedEnd;
    m_iStatementSource = savedStatement;
    // Errors inside a body do not mark the statement that was being read outside as failed.
    m_nPendingError = savedPending;
    m_nStatementDepth = savedDepth;
  }
}

}  // namespace Sorvath
