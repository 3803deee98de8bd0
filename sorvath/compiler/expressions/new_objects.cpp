/*
 * Compiles the expressions that make objects, from `new` to typed containers and tasks, and those
 * that reach a base class through `this`. The parsing methods first settle which class is meant,
 * then read the arguments, and ConstructObject pushes the instance and calls the constructor that
 * fits. Failures are reported through OnError and mostly answered with a void value, while
 * m_nPendingError keeps some later steps from reporting or emitting more. CompileSuper yields
 * `this` seen as its base class, and BindBaseMethod ties a base value to the functions of a method
 * name that follows it.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

constexpr uint32_t kParenthesis = 60;
constexpr uint32_t kBracketUnmatched = 61;
constexpr uint32_t kConstElement = 86;
constexpr uint32_t kAngleBracket = 63;
constexpr uint32_t kNotArrayElement = 69;
constexpr uint32_t kNotMapElement = 70;
constexpr uint32_t kNoSuper = 59;
constexpr uint32_t kNoConstructorFits = 100;
constexpr uint32_t kNoFittingFunction = 102;
constexpr uint32_t kAbstractClass = 137;

// Joins the names with bare commas for the constructor error, so two types named A and B give
// "A,B"; an empty vector gives empty text.
LString TypeList(const std::vector<LType> &types) {
  LString text;
  for (size_t i = 0; i < types.size(); ++i) {
    if (i != 0) text.Append(LString(U","));
    text.Append(types[i].GetTypeName());
  }
  return text;
}

// One function whose prototype carries modAbstract is enough. Table entries that are no function
// object, or that have no prototype, are passed over.
bool IsAbstract(const LClass &cls) {
  for (const LObjPtr &held : cls.m_vtable.m_vecFunctions) {
    auto *f = dynamic_cast<LFunctionObj *>(held.Get());
    if (f != nullptr && f->m_spPrototype && (f->m_spPrototype->m_accMod & LType::modAbstract) != 0) return true;
  }
  return false;
}

}  // namespace

// Null covers a null class, a class that lists no "<init>", and a list in which no overload takes
// the types. Nothing is reported here, because callers differ on whether a missing constructor is
// an error.
LFunctionObj *LCompiler::FindConstructor(LClass *cls, const std::vector<LType> &types) {
  if (cls == nullptr) return nullptr;
  const LVirtualFunctionTable::Positions *slots = cls->m_vtable.GetLocalFunctionsAs(U"<init>");
  if (slots == nullptr || slots->empty()) return nullptr;
  const int64_t k = cls->m_vtable.FindFunctionOverload(slots, types, cls, GetAccessLevel(cls));
  return k >= 0 ? cls->m_vtable.GetFunctionAt(static_cast<size_t>(k)) : nullptr;
}

// The position must be on the "(", which is stepped over unchecked. On true it is just past the
// ")" and the arguments are filled in; on false the callers give up with a void value.
bool LCompiler::ReadConstructionArguments(LStringParser &source, const std::vector<LNamespace *> *extra,
                                          std::vector<std::shared_ptr<LExprValue>> &arguments) {
  source.SkipIndex(1);
  if (!ParseCallArguments(source, arguments, extra, U")};")) {
    // An error that is already pending is kept, rather than covered by this more general one.
    if (m_nPendingError == 0) OnError(kParenthesis, nullptr, nullptr);
    // Moves on towards the closing parenthesis and steps over it if it was reached, so that
    // parsing can resume behind the broken list.
    source.PassToChars(U")", U";}");
    if (source.CurrentChar() == U')') source.SkipIndex(1);
    return false;
  }
  if (source.CheckNextChars(U")") == 0) {
    OnError(kParenthesis, nullptr, nullptr);
    return false;
  }
  source.SkipIndex(1);
  // Construction emits code, so a context that has a code object is required. The test comes after
  // the ")" is consumed, which leaves the position behind the list even on failure.
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(codegen_errors::kNotConstant, nullptr, nullptr);
    return false;
  }
  return true;
}

// Needs a non-null class. A missing constructor is an error only if arguments were written:
// without any, the instance is pushed and simply no constructor is called. The types are taken
// first because the arguments are moved into the call later.
std::shared_ptr<LExprValue> LCompiler::ConstructObject(LClass *cls, bool withArguments,
                                                       std::vector<std::shared_ptr<LExprValue>> arguments) {
  const std::vector<LType> types = GetArgumentTypes(arguments);
  LFunctionObj *constructor = FindConstructor(cls, types);
  if (constructor == nullptr && withArguments && !arguments.empty()) {
    OnError(kNoConstructorFits, cls->GetFullName().c_str(), TypeList(types).c_str());
    return LExprValue::MakeVoid();
  }
  std::shared_ptr<LExprValue> object;
  if (LType(LType::typeObject, 0, cls).IsStructure()) {
    // A structure lives in a buffer of its own size behind a pointer.
    LClass *pointerClass = m_pVM != nullptr ? m_pVM->GetPointerClassAs(LType(LType::typeObject, 0, cls)) : nullptr;
    object = PushNewObject(pointerClass);
    // The buffer has to exist before the constructor is called on the object.
    AllocatePointerBuffer(object, LExprValue::MakeInteger(LType(LType::typeObject, 0, cls).GetSizeOf()));
  } else {
    object = PushNewObject(cls);
  }
  if (constructor != nullptr) {
    // A constructor a base class declared sees the object as that class; the operand stays
    // the instance of this one.
    const LType made = object->m_type;
    auto result = CallFunctionObject(object, constructor, std::move(arguments));
    // What the constructor returns is dropped at once, since the value of the whole expression is
    // the object.
    result.reset();
    object->m_type = made;
  }
  return object;
}

// Rewrites the type in place as suffixes are read. For a class C followed by "[][]", the first
// round gives the array class of C and the second the array class of that array class. A missing
// "]" is reported after the type has already become the array.
void LCompiler::ParseTypeSuffix(LStringParser &source, LType &type) {
  if (m_pVM == nullptr) return;
  // At most one "*" is taken, and it turns the type into an object type over the pointer class
  // before brackets are looked at.
  if (type.IsDataType() && source.CheckNextChars(U"*") != 0) {
    source.SkipIndex(1);
    type = LType(LType::typeObject, 0, m_pVM->GetPointerClassAs(type));
  }
  // Brackets after these types are left unread for the caller.
  if (type.IsPrimitive() || type.IsStructure() || type.IsDataArray()) return;
  while (source.CheckNextChars(U"[") != 0) {
    source.SkipIndex(1);
    // The array class is made from the element's class alone, which has no place for a const, so
    // the modifier is dropped with a warning.
    if ((type.m_accMod & LType::modConst) != 0) {
      OnWarning(kConstElement, 1, nullptr, type.GetTypeName().c_str());
      type.m_accMod = 0;
    }
    LClass *element = type.GetClass();
    // An object type without a class stands for the root object class here too, giving an array of
    // plain objects.
    if (element == nullptr) element = m_pVM->m_pObjectClass;
    type = LType(LType::typeObject, 0, m_pVM->GetArrayClassAs(element));
    if (source.CheckNextChars(U"]") == 0) {
      OnError(kBracketUnmatched, nullptr, nullptr);
      return;
    }
    source.SkipIndex(1);
  }
}

// The position is expected just behind the type name. Parentheses are optional: `new C` and `new
// C()` both reach ConstructObject with an empty argument list, and neither fails for want of a
// constructor.
std::shared_ptr<LExprValue> LCompiler::ParseNewObject(LStringParser &source, LType type,
                                                      const std::vector<LNamespace *> *extra) {
  ParseTypeSuffix(source, type);
  LClass *cls = type.GetClass();
  if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
  if (cls == nullptr) return LExprValue::MakeVoid();
  std::vector<std::shared_ptr<LExprValue>> arguments;
  const bool withArguments = source.CheckNextChars(U"(") != 0;
  if (withArguments && !ReadConstructionArguments(source, extra, arguments)) return LExprValue::MakeVoid();
  // new does not refuse abstract classes.
  return ConstructObject(cls, withArguments, std::move(arguments));
}

// Has three kinds of answer. Null means no construction follows the class name, so the caller may
// treat the name otherwise; a void value follows a reported error; anything else is the
// expression's value. That value can be the typed class itself, as with an array class and `<C>`
// but no "(" behind it.
std::shared_ptr<LExprValue> LCompiler::ParseClassExpression(LStringParser &source, LClass *cls,
                                                            const std::vector<LNamespace *> *extra) {
  if (cls == nullptr || !source.SkipSpace()) return nullptr;
  const bool array = m_pVM != nullptr && cls == m_pVM->m_pArrayClass;
  const bool map = m_pVM != nullptr && cls == m_pVM->m_pMapClass;
  if ((array || map) && source.CheckNextChars(U"<") != 0) {
    source.SkipIndex(1);
    LString token;
    source.NextToken(token);
    LClass *element = nullptr;
    // The element can be named directly, which gives a namespace value, or through a constant
    // whose object is a class. Whatever else the symbol is leaves the element null.
    if (auto named = GetSymbolAs(token.c_str(), extra)) {
      if (named->m_exprForm == LExprValue::exprNamespace) element = dynamic_cast<LClass *>(named->m_pNamespace.Get());
      else if (named->IsConstExpr()) element = dynamic_cast<LClass *>(named->m_pObject.Get());
    }
    // If the token itself holds the ">", as an empty `<>` can give, no second one is asked for,
    // and the missing element is reported below instead.
    if (token.Text().find(U'>') == std::u32string::npos) {
      if (source.CheckNextChars(U">") == 0) {
        OnError(kAngleBracket, nullptr, nullptr);
        return LExprValue::MakeVoid();
      }
      source.SkipIndex(1);
    }
    if (element == nullptr) {
      OnError(array ? kNotArrayElement : kNotMapElement, nullptr, token.c_str());
      return LExprValue::MakeVoid();
    }
    if (source.CheckNextChars(array ? U"[" : U"{") != 0) return ParseContainerLiteral(source, extra, element, map);
    // From here on the class is the typed one, so a "(" that follows goes through the ordinary
    // construction further down.
    cls = array ? m_pVM->GetArrayClassAs(element) : m_pVM->GetMapClassAs(element);
    if (source.CheckNextChars(U"(") == 0) return MakeNamespaceValue(cls);
  }
  const bool task = m_pVM != nullptr && (cls == m_pVM->m_pTaskClass || cls == m_pVM->m_pThreadClass);
  bool typed = false;
  // Without a `<...>` this stays a plain object type, which is then the return type of a body
  // literal.
  LType result(LType::typeObject);
  if (task && source.CheckNextChars(U"<") != 0) {
    source.SkipIndex(1);
    if (!ParseTypeInExpression(source, result, true, extra, true)) return LExprValue::MakeVoid();
    if (source.HasNextChars(U">") == 0) {
      OnError(kAngleBracket, nullptr, nullptr);
      return LExprValue::MakeVoid();
    }
    cls = cls == m_pVM->m_pTaskClass ? m_pVM->GetTaskClassAs(result) : m_pVM->GetThreadClassAs(result);
    typed = true;
  }
  // A body takes precedence over an argument list, so this test must come before the one for "(".
  if (task && cls != nullptr && StartsBodyLiteral(source)) return ParseTaskBody(source, cls, result, extra);
  if (source.CheckNextChars(U"(") == 0) return typed && cls != nullptr ? MakeNamespaceValue(cls) : nullptr;
  std::vector<std::shared_ptr<LExprValue>> arguments;
  if (!ReadConstructionArguments(source, extra, arguments)) return LExprValue::MakeVoid();
  if (!IsAbstract(*cls)) return ConstructObject(cls, true, std::move(arguments));
  // The construction of an abstract class still compiles. A pending error would stop the
  // constructor's call, so the error follows the words unless no constructor fits anyway.
  const bool fits = arguments.empty() || FindConstructor(cls, GetArgumentTypes(arguments)) != nullptr;
  if (!fits) OnError(kAbstractClass, cls->GetFullName().c_str(), nullptr);
  auto object = ConstructObject(cls, true, std::move(arguments));
  if (fits) OnError(kAbstractClass, cls->GetFullName().c_str(), nullptr);
  return object;
}

// "{" or "[...] {" after a task or thread class: its body. The position stays where it was.
bool LCompiler::StartsBodyLiteral(LStringParser &source) {
  if (!source.SkipSpace()) return false;
  if (source.CurrentChar() == U'{') return true;
  if (source.CurrentChar() != U'[') return false;
  // Taken after leading space was skipped, so only the scan over the brackets is undone.
  const uint64_t start = source.m_index;
  while (source.CurrentChar() != 0 && source.CurrentChar() != U']') source.SkipIndex(1);
  bool body = false;
  if (source.CurrentChar() == U']') {
    source.SkipIndex(1);
    body = source.SkipSpace() && source.CurrentChar() == U'{';
  }
  source.m_index = start;
  return body;
}

// A new task or thread whose "begin" is given the body, compiled as a closure returning the
// class's result type.
std::shared_ptr<LExprValue> LCompiler::ParseTaskBody(LStringParser &source, LClass *cls, const LType &result,
                                                     const std::vector<LNamespace *> *extra) {
  // The instance is pushed ahead of the captures and the closure, and it is still the result if
  // the body fails to compile or no "begin" fits.
  auto object = PushNewObject(cls);
  std::vector<LString> names;
  std::vector<std::shared_ptr<LExprValue>> values;
  if (source.CheckNextChars(U"[") != 0) {
    source.SkipIndex(1);
    if (!ParseCaptureList(source, names, values, extra)) return LExprValue::MakeVoid();
  }
  auto prototype = std::make_shared<LPrototype>();
  prototype->m_typeReturn = result;
  auto body = CompileFunctionLiteralBody(source, prototype, names, std::move(values), extra);
  // With an error pending, the object is returned without emitting the call to "begin".
  if (m_nPendingError != 0 || !body) return object;
  LFunctionObj *begin = nullptr;
  const std::vector<LType> types{body->m_type};
  // Searches from the class up through its bases, and the nearest fitting overload wins. A level
  // whose "begin" does not take the closure does not end the search. Access is judged against the
  // class being created, not the level reached.
  for (LClass *at = cls; at != nullptr && begin == nullptr; at = at->m_pSuperClass) {
    const LVirtualFunctionTable::Positions *slots = at->m_vtable.GetLocalFunctionsAs(U"begin");
    if (slots == nullptr || slots->empty()) continue;
    const int64_t k = at->m_vtable.FindFunctionOverload(slots, types, cls, GetAccessLevel(cls));
    if (k >= 0) begin = at->m_vtable.GetFunctionAt(static_cast<size_t>(k));
  }
  if (begin == nullptr) {
    OnError(kNoFittingFunction, U"begin", nullptr);
    return object;
  }
  std::vector<std::shared_ptr<LExprValue>> arguments;
  arguments.push_back(std::move(body));
  auto started = CallFunctionObject(object, begin, std::move(arguments));
  started.reset();
  return object;
}

// Gives `this` cast to the direct base class. If `this` is a pointer to a structure, the result is
// a pointer to the base structure; otherwise it is a reference typed as the base.
std::shared_ptr<LExprValue> LCompiler::CompileSuper() {
  auto self = GetLocalSymbol(U"this");
  if (!self || self->m_type.IsPrimitive()) {
    if (m_nPendingError == 0) OnError(kNoSuper, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  const LType &type = self->m_type;
  LClass *cls = type.GetClass();
  if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
  const bool throughPointer = type.IsPointer() && PointedTypeOf(type).IsStructure();
  LType pointed = throughPointer ? PointedTypeOf(type) : LType();
  if (throughPointer) {
    // The bare structure kind is mapped to the virtual machine's structure class, whose own base
    // is then used.
    cls = pointed.m_type == LType::typeStructure ? (m_pVM != nullptr ? m_pVM->m_pStructureClass : nullptr)
                                                 : pointed.GetClass();
  }
  LClass *base = cls != nullptr ? cls->m_pSuperClass : nullptr;
  // A class at the root has no base, so it gets the same error as code without a usable `this`.
  if (base == nullptr || m_pVM == nullptr) {
    if (m_nPendingError == 0) OnError(kNoSuper, nullptr, nullptr);
    return LExprValue::MakeVoid();
  }
  LType target;
  if (throughPointer) {
    // A const on what `this` refers to is carried over to the base, on the pointed element here
    // and on the reference in the other branch, so the cast cannot shed it.
    LType element(LType::typeObject, pointed.m_accMod & LType::modConst, base);
    target = LType(LType::typeObject, 0, m_pVM->GetPointerClassAs(element));
  } else {
    target = LType(LType::typeObject, type.m_accMod & LType::modConst, base);
  }
  return CastExprTo(std::move(self), target, false);
}

// Hands the base back unchanged, with the position on the ".", unless the word after it names
// functions of the class. A field name therefore stays unread for the caller's own member access.
std::shared_ptr<LExprValue> LCompiler::BindBaseMethod(LStringParser &source, std::shared_ptr<LExprValue> base) {
  if (!base || !source.SkipSpace() || source.CheckNextChars(U".") == 0) return base;
  LType pointed = PointedTypeOf(base->m_type);
  // A pointer to a structure is looked through to the structure's class, where its methods are
  // listed.
  LClass *cls = pointed.IsStructure() ? pointed.GetClass() : base->m_type.GetClass();
  if (cls == nullptr) return base;
  const uint64_t before = source.m_index;
  source.SkipIndex(1);
  LString name;
  if (source.NextToken(name) == LStringParser::tokenWord) {
    // The base's vector holds the functions its own code would call.
    const LVirtualFunctionTable::Positions *slots = cls->m_vtable.GetLocalFunctionsAs(name.c_str());
    auto variation = slots != nullptr ? cls->m_vtable.GetFunctionVariationAs(slots) : nullptr;
    if (variation && !variation->m_vecFunctions.empty()) {
      auto list = MakePooled<LExprValue>();
      list->m_type = LType(LType::typeFunction);
      list->m_exprForm = LExprValue::exprFunction;
      // The whole set of overloads is copied into a constant function value; no choice among them
      // is made here.
      list->m_spFuncList = std::make_shared<std::vector<LObjPtr>>(variation->m_vecFunctions);
      list->m_bConstExpr = true;
      auto bound = MakePooled<LExprValue>();
      bound->m_type = LType(LType::typeFunction);
      // The base is moved away here, so this path must return the bound value and never reach the
      // `return base` below.
      bound->SetBoundFunction(std::move(base), std::move(list));
      return bound;
    }
  }
  source.m_index = before;
  return base;
}

}  // namespace Sorvath
