/*
 * Builds the compile-time records of operands and answers three questions on them: whether they
 * are constant, have an address, or hold a counted object. The Make functions produce finished
 * leaf values, while the Set functions turn a record into a place or bound function by giving it a
 * form and two operand records. Those operands are shared, so a composite is a tree linked through
 * m_spFirst and m_spSecond, and the queries answer by walking it. Two flags, m_bLocalVar and
 * m_bStructureStorage, belong to one record alone and are lost on copying.
 */
#include "sorvath/types/l_expr_value.h"

namespace Sorvath {

namespace {

// The type is the bare kind with no class or modifiers; the callers fill in the number or object
// afterwards.
std::shared_ptr<LExprValue> MakeConstant(int32_t kind) {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(kind);
  value->m_bConstExpr = true;
  return value;
}

}  // namespace

// m_bLocalVar and m_bStructureStorage are left out of the list on purpose and so start false.
// Operands and candidate lists are shared with the source, not duplicated, so a later change to an
// operand record shows through both.
LExprValue::LExprValue(const LExprValue &other)
    : LValue(other),
      m_bConstExpr(other.m_bConstExpr),
      m_bNoClone(other.m_bNoClone),
      m_bKindWritten(other.m_bKindWritten),
      m_exprForm(other.m_exprForm),
      m_pFuncList(other.m_pFuncList),
      m_spFuncList(other.m_spFuncList),
      m_pVirtClass(other.m_pVirtClass),
      m_pVirtFunc(other.m_pVirtFunc),
      m_pOperator(other.m_pOperator),
      m_pNamespace(other.m_pNamespace),
      m_spFirst(other.m_spFirst),
      m_spSecond(other.m_spSecond) {}

LExprValue &LExprValue::operator=(const LExprValue &other) {
  if (this != &other) {
    // The source may be one of this record's own operands, as in replacing an expression by its
    // first operand. Overwriting m_spFirst could then destroy it halfway, so all fields are taken
    // from a copy made beforehand.
    LExprValue copy(other);
    LValue::operator=(copy);
    m_bConstExpr = copy.m_bConstExpr;
    m_bNoClone = copy.m_bNoClone;
    // The target stops being a variable or a structure's storage even if it was one before the
    // assignment.
    m_bLocalVar = false;
    m_bStructureStorage = false;
    m_bKindWritten = copy.m_bKindWritten;
    m_exprForm = copy.m_exprForm;
    m_pFuncList = copy.m_pFuncList;
    m_spFuncList = std::move(copy.m_spFuncList);
    m_pVirtClass = copy.m_pVirtClass;
    m_pVirtFunc = copy.m_pVirtFunc;
    m_pOperator = copy.m_pOperator;
    m_pNamespace = std::move(copy.m_pNamespace);
    m_spFirst = std::move(copy.m_spFirst);
    m_spSecond = std::move(copy.m_spSecond);
  }
  return *this;
}

// Releases in the order the record keeps: operands, namespace, candidates, then the value.
LExprValue::~LExprValue() {
  m_spSecond.reset();
  m_spFirst.reset();
  m_pNamespace = LObjPtr();
  m_spFuncList.reset();
}

// The word is stored as given, with no narrowing to the kind, so the caller must pass it in the
// form the kind uses.
std::shared_ptr<LExprValue> LExprValue::MakePrimitive(int32_t kind, uint64_t word, bool constant) {
  auto value = MakePooled<LExprValue>();
  value->m_type = LType(kind);
  value->m_value = word;
  value->m_bConstExpr = constant;
  return value;
}

std::shared_ptr<LExprValue> LExprValue::MakeVoid() { return MakeConstant(LType::typeObject); }

// Negative numbers take signed kinds and the others unsigned ones: -1 gives typeInt8, -129
// typeInt16, 127 and 200 both typeUint8, 300 typeUint16. From 4294967296 up the answer is
// typeInt64, as an int64_t never needs typeUint64.
int32_t LExprValue::IntegerKindOf(int64_t v) {
  if (v < 0) {
    return v >= -128 ? LType::typeInt8
           : v >= -32768 ? LType::typeInt16
           : v >= INT32_MIN ? LType::typeInt32
                            : LType::typeInt64;
  }
  return v <= 0xFF ? LType::typeUint8
         : v <= 0xFFFF ? LType::typeUint16
         : v <= 0xFFFFFFFFll ? LType::typeUint32
                             : LType::typeInt64;
}

std::shared_ptr<LExprValue> LExprValue::MakeInteger(int64_t v) {
  auto value = MakeConstant(IntegerKindOf(v));
  value->SetInt(v);
  return value;
}

std::shared_ptr<LExprValue> LExprValue::MakeFloat(double d) {
  auto value = MakeConstant(LType::typeFloat);
  value->SetDouble(d);
  return value;
}

std::shared_ptr<LExprValue> LExprValue::MakeDouble(double d) {
  auto value = MakeConstant(LType::typeDouble);
  value->SetDouble(d);
  return value;
}

// A null object leaves the class null, which gives the same type as MakeVoid. m_value repeats the
// address held by m_pObject, the pairing LValue's constructor also sets up.
std::shared_ptr<LExprValue> LExprValue::MakeObject(LObject *object) {
  auto value = MakeConstant(LType::typeObject);
  value->m_type.m_pClass = object != nullptr ? object->GetClass() : nullptr;
  value->m_pObject = LObjPtr(object);
  value->m_value = reinterpret_cast<uintptr_t>(object);
  return value;
}

// Both old operands are replaced, and m_bConstExpr is not touched: constness of a composite is
// worked out in IsConstExpr from the whole tree.
void LExprValue::SetForm(int32_t form, std::shared_ptr<LExprValue> first,
                         std::shared_ptr<LExprValue> second) {
  m_exprForm = form;
  m_spFirst = std::move(first);
  m_spSecond = std::move(second);
}

void LExprValue::SetMemberOf(std::shared_ptr<LExprValue> first, std::shared_ptr<LExprValue> second) {
  SetForm(exprMember, std::move(first), std::move(second));
}
void LExprValue::SetPointerElement(std::shared_ptr<LExprValue> first,
                                   std::shared_ptr<LExprValue> second) {
  SetForm(exprPointerElement, std::move(first), std::move(second));
}
void LExprValue::SetIndexedElement(std::shared_ptr<LExprValue> first,
                                   std::shared_ptr<LExprValue> second) {
  SetForm(exprIndexedElement, std::move(first), std::move(second));
}
void LExprValue::SetKeyedElement(std::shared_ptr<LExprValue> first,
                                 std::shared_ptr<LExprValue> second) {
  SetForm(exprKeyedElement, std::move(first), std::move(second));
}
void LExprValue::SetBoundFunction(std::shared_ptr<LExprValue> first,
                                  std::shared_ptr<LExprValue> second) {
  SetForm(exprBoundFunction, std::move(first), std::move(second));
}

bool LExprValue::IsConstExpr() const {
  // Second operands are followed in a loop, first operands by recursion: member chains grow
  // on the first side only as deep as the expression's nesting.
  for (const LExprValue *value = this; value != nullptr; value = value->m_spSecond.get()) {
    if (!value->m_bConstExpr) return false;
    // One operand that is not constant settles the answer for the whole tree, however deep it
    // sits; an absent operand does not count against it.
    if (value->m_spFirst && !value->m_spFirst->IsConstExpr()) return false;
  }
  return true;
}

bool LExprValue::IsAddressable() const {
  if (m_bLocalVar) return true;
  switch (m_exprForm) {
    case exprVariable:
    case exprPointerElement:
    case exprIndexedElement:
    case exprKeyedElement:
      return true;
    case exprMember:
      // The first operand must be the variable's own record. A copy of it has lost m_bLocalVar,
      // and a member of a member fails too, because the inner member is not itself a variable.
      return m_spFirst && m_spFirst->m_bLocalVar;
    default:
      return false;
  }
}

// Follows the first operands back through members and pointer elements, as a fetch_addr anywhere
// along that path means the result is reached by address. For a member of a member of a fetch_addr
// variable, the third step finds the modifier and gives false.
bool LExprValue::IsCountedObject() const {
  if (m_type.IsPrimitive()) return false;
  for (const LExprValue *value = this; value != nullptr;) {
    if (!value->m_type.IsPrimitive() && (value->m_type.m_accMod & LType::modFetchAddr) != 0) {
      return false;
    }
    // Any other form ends the path, after its own type has been checked.
    if (value->m_exprForm != exprMember && value->m_exprForm != exprPointerElement) break;
    value = value->m_spFirst.get();
  }
  return true;
}

}  // namespace Sorvath
