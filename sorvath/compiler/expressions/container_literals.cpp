/*
 * Turns bracketed array literals and braced map literals into values. Leading constant elements go
 * straight into a container object while compiling; from the first element known at run time, that
 * object is put on the stack and the remaining elements are stored by emitted code. Both phases
 * widen one common element class, which decides the container's final class when the caller asked
 * for none. After a syntax error the source is moved towards the closing bracket and a container
 * is still returned, so parsing can go on.
 */
#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/codegen/codegen_errors.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/text/l_string_parser.h"
#include "sorvath/types/l_expr_value.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

using namespace codegen_errors;

namespace {

constexpr uint32_t kSyntax = 31;
constexpr uint32_t kMapKey = 71;
constexpr uint32_t kArraySeparator = 80;
constexpr uint32_t kMapSeparator = 81;

// After an error: on to the closing bracket (consumed), stopping at the others.
void SkipTo(LStringParser &source, const char32_t *target, const char32_t *stops) {
  source.PassToChars(target, stops);
  if (source.CurrentChar() == target[0]) source.SkipIndex(1);
}

// The class both elements are instances of: the nearer base, Object at the root.
LClass *CommonClass(LClass *m, LClass *k, LClass *object) {
  // Null stands for no class so far, so the first element sets the class by itself.
  if (m == nullptr) return k;
  if (k == nullptr || k == m || k->IsInstanceOf(m) == 1) return m;
  if (m->IsInstanceOf(k) == 1) return k;
  // m itself has been ruled out, so the walk starts at its base. For two classes derived directly
  // from one base, the first step already finds that base.
  for (LClass *base = m->m_pSuperClass; base != nullptr; base = base->m_pSuperClass) {
    if (k->IsInstanceOf(base) == 1) return base;
  }
  return object;
}

}  // namespace

// The value holds a reference in m_pObject and carries the raw address in m_value; the address is
// good as long as that reference lives. A null object is typed as the Object class when there is a
// VM.
std::shared_ptr<LExprValue> LCompiler::MakeConstObject(LObject *object) {
  auto value = MakePooled<LExprValue>();
  LClass *cls = object != nullptr ? object->GetClass() : nullptr;
  if (cls == nullptr && m_pVM != nullptr) cls = m_pVM->m_pObjectClass;
  value->m_type = LType(LType::typeObject, 0, cls);
  value->m_pObject = LObjPtr(object);
  value->m_value = reinterpret_cast<uintptr_t>(object);
  value->m_bConstExpr = true;
  return value;
}

// Containers hold objects, so a float kind is converted to the Double class and any other
// primitive to the Integer class; everything else passes through unchanged.
std::shared_ptr<LExprValue> LCompiler::BoxPrimitive(std::shared_ptr<LExprValue> value) {
  if (!value || !value->m_type.IsPrimitive() || m_pVM == nullptr) return value;
  LClass *box = value->m_type.IsFloatKind() ? m_pVM->m_pDoubleClass : m_pVM->m_pIntegerClass;
  return CastExprTo(std::move(value), LType(LType::typeObject, 0, box), false);
}

// Gives back the object itself when nothing has to change, a converted object otherwise, and null
// after error 125. Callers must be ready for that null; ParseContainerLiteral then keeps the
// unconverted object.
LObjPtr LCompiler::CastConstContainer(LObject *object, LClass *element, bool map) {
  if (object == nullptr || element == nullptr || m_pVM == nullptr) return LObjPtr(object);
  LClass *target = map ? m_pVM->GetMapClassAs(element) : m_pVM->GetArrayClassAs(element);
  if (object->GetClass() == target) return LObjPtr(object);
  LObjPtr cast = LObjPtr::Adopt(object->CastClassTo(target));
  ReportConstEvalException();
  // A null result of the cast fails this test too, since dynamic_cast of null yields null.
  const bool fits = map ? dynamic_cast<LMapObj *>(cast.Get()) != nullptr
                        : dynamic_cast<LArrayObj *>(cast.Get()) != nullptr;
  if (!fits) {
    OnError(125, LType(LType::typeObject, 0, object->GetClass()).GetTypeName().c_str(),
            LType(LType::typeObject, 0, target).GetTypeName().c_str());
    return LObjPtr();
  }
  return cast;
}

LObjPtr LCompiler::CastConstArray(LObject *object, LClass *element) {
  return CastConstContainer(object, element, false);
}

LObjPtr LCompiler::CastConstMap(LObject *object, LClass *element) {
  return CastConstContainer(object, element, true);
}

// Accepts a quoted string or a bare word and leaves the colon to the caller. A bare word is taken
// as text and not looked up: {a: 1} has the key "a" even where a variable a exists.
bool LCompiler::ParseMapLiteralKey(LString &key, LStringParser &source) {
  source.SkipSpace();
  const char32_t c = source.CurrentChar();
  if (c == U'"' || c == U'\'') {
    source.SkipIndex(1);
    LString raw;
    const bool closed = source.NextEnclosedString(raw, c, U"\r\n");
    key = LStringParser::UnescapeString(raw.c_str(), raw.GetLength());
    if (!closed) OnError(kMapKey, raw.c_str(), nullptr);
    return closed;
  }
  LString token;
  if (source.NextToken(token) != LStringParser::tokenWord) {
    OnError(kMapKey, token.c_str(), nullptr);
    return false;
  }
  key = token;
  return true;
}

std::shared_ptr<LExprValue> LCompiler::ParseContainerLiteral(LStringParser &source,
                                                             const std::vector<LNamespace *> *extra,
                                                             LClass *element, bool map) {
  if (m_pVM == nullptr) return LExprValue::MakeVoid();
  const char32_t open = map ? U'{' : U'[';
  const char32_t *close = map ? U"}" : U"]";
  // Where a skip after an error stops first.
  const char32_t *stops = map ? U"]);" : U")};";
  const uint32_t separatorError = map ? kMapSeparator : kArraySeparator;
  LClass *containerClass = map ? (element != nullptr ? m_pVM->GetMapClassAs(element) : m_pVM->m_pMapClass)
                               : (element != nullptr ? m_pVM->GetArrayClassAs(element) : m_pVM->m_pArrayClass);
  LObjPtr object = LObjPtr::Adopt(map ? static_cast<LObject *>(new LMapObj(containerClass))
                                      : static_cast<LObject *>(new LArrayObj(containerClass)));
  if (source.CheckNextChars(map ? U"{" : U"[") != open) {
    OnError(kSyntax, nullptr, nullptr);
    return MakeConstObject(object.Get());
  }
  source.SkipIndex(1);
  if (source.CheckNextChars(close) != 0) {
    source.SkipIndex(1);
    return MakeConstObject(object.Get());
  }
  const LType elementType(LType::typeObject, 0, element);
  LClass *common = element;
  // When no class was requested and the constant elements are all null, common is still null and
  // the object is returned as it is.
  auto finishConstant = [&]() {
    LObjPtr cast = map ? CastConstMap(object.Get(), common) : CastConstArray(object.Get(), common);
    return MakeConstObject(cast ? cast.Get() : object.Get());
  };

  // One element: its key (for a map), then its value boxed and converted; null after an error.
  LString key;
  auto readElement = [&]() -> std::shared_ptr<LExprValue> {
    if (map) {
      if (!ParseMapLiteralKey(key, source)) return nullptr;
      if (source.CheckNextChars(U":") == 0) {
        OnError(kMapKey, key.c_str(), nullptr);
        return nullptr;
      }
      source.SkipIndex(1);
    }
    // The comma is among the terminators, so it parts elements here instead of acting as the comma
    // operator.
    auto value = ParseExpression(source, extra, U",)]};", 1);
    if (m_nPendingError != 0 || !value) return nullptr;
    value = BoxPrimitive(std::move(value));
    if (element != nullptr) value = CastExprTo(std::move(value), elementType, false);
    return m_nPendingError != 0 ? nullptr : value;
  };
  // After an element: true when another follows, false at the end (after an error too).
  auto nextElement = [&]() {
    if (source.CheckNextChars(U",") != 0) {
      source.SkipIndex(1);
      // A comma right before the closing bracket adds no element: [1, 2,] has two.
      if (source.CheckNextChars(close) == 0) return true;
      source.SkipIndex(1);
      return false;
    }
    if (source.CheckNextChars(close) != 0) {
      source.SkipIndex(1);
      return false;
    }
    OnError(separatorError, nullptr, nullptr);
    SkipTo(source, close, stops);
    return false;
  };

  std::shared_ptr<LExprValue> pending;
  for (;;) {
    auto value = readElement();
    if (!value) {
      SkipTo(source, close, stops);
      return finishConstant();
    }
    value = ResolveConstOperand(std::move(value));
    // The element that ends the constant phase is kept in pending and its key stays in key, so the
    // run-time loop starts with it instead of reading it again.
    if (!value->IsConstExpr()) {
      pending = std::move(value);
      break;
    }
    LObject *held = value->m_pObject.Get();
    // value keeps its own reference, so another one is taken for the container before the store;
    // what the store hands back is released below.
    if (held != nullptr) held->AddRef();
    LObject *old = map ? object->SetElementAs(key.c_str(), held)
                       : object->SetElementAt(object->GetElementCount(), held);
    LObject::ReleaseRef(&old);
    // A null element has no class and leaves common alone.
    if (held != nullptr) common = CommonClass(common, held->GetClass(), m_pVM->m_pObjectClass);
    if (!nextElement()) return finishConstant();
  }

  // From the first element known only at run time, the elements are stored by code.
  if (!m_spContext || !m_spContext->m_spCode) {
    OnError(kNotConstant, nullptr, nullptr);
    SkipTo(source, close, stops);
    return finishConstant();
  }
  // The object keeps its class while it is filled: a class taken from the constant elements
  // alone would refuse the later ones. The common class is given at the end.
  auto literal = EvaluateToStack(MakeConstObject(object.Get()));
  // Numbering goes on after the constants: in [1, 2, x] the object already has two elements, so x
  // is stored at index 2.
  uint64_t n = object->GetElementCount();
  for (;;) {
    LClass *k = pending->m_type.GetClass();
    if (k == nullptr) k = m_pVM->m_pObjectClass;
    common = CommonClass(common, k, m_pVM->m_pObjectClass);
    if (map) {
      StoreMapElement(literal, MakeConstString(key), std::move(pending));
    } else {
      StoreArrayElement(literal, PushPrimitiveConst(LType::typeInt64, n), std::move(pending));
    }
    if (m_nPendingError != 0) {
      SkipTo(source, close, stops);
      break;
    }
    if (!nextElement()) break;
    ++n;
    pending = readElement();
    if (!pending) {
      SkipTo(source, close, stops);
      break;
    }
  }
  if (m_nPendingError != 0) return literal;
  // With a requested element class the container was built for it from the start, so the final
  // cast serves just the literals whose class was worked out from their elements.
  if (element == nullptr && common != nullptr) {
    LClass *target = map ? m_pVM->GetMapClassAs(common) : m_pVM->GetArrayClassAs(common);
    if (literal->m_type.GetClass() != target) literal = CastExprTo(std::move(literal), LType(LType::typeObject, 0, target), true);
  }
  return literal;
}

}  // namespace Sorvath
