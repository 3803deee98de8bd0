// What the compiler knows of one operand or intermediate result: its type, whether it is a
// compile-time constant, and what it stands for (a value, a callable, a type, or a place).
#pragma once

#include <memory>
#include <vector>

#include "sorvath/types/block_pool.h"
#include "sorvath/types/l_value.h"

namespace Sorvath {

class LExprValue : public LValue {
 public:
  enum ExprForm : int32_t {
    exprValue = 0,
    exprVariable = 1,
    exprFunction = 2,
    exprVirtualFunction = 3,
    exprOperator = 4,
    exprNamespace = 5,
    exprMember = 6,
    exprPointerElement = 7,
    exprIndexedElement = 8,
    exprKeyedElement = 9,
    exprBoundFunction = 10,
  };

  LExprValue() = default;
  // A copy is never the local variable itself.
  LExprValue(const LExprValue &other);
  LExprValue &operator=(const LExprValue &other);
  virtual ~LExprValue();

  // A plain value of the kind alone (no modifiers, class or alias) holding the word.
  static std::shared_ptr<LExprValue> MakePrimitive(int32_t kind, uint64_t word, bool constant);
  // What stands for the value after an error, and for a call without result: a constant
  // object of no class.
  static std::shared_ptr<LExprValue> MakeVoid();
  static std::shared_ptr<LExprValue> MakeInteger(int64_t v);
  // The kind an integer literal of the value takes: the smallest that holds it.
  static int32_t IntegerKindOf(int64_t v);
  static std::shared_ptr<LExprValue> MakeFloat(double d);
  static std::shared_ptr<LExprValue> MakeDouble(double d);
  static std::shared_ptr<LExprValue> MakeObject(LObject *object);

  void SetMemberOf(std::shared_ptr<LExprValue> first, std::shared_ptr<LExprValue> second);
  void SetPointerElement(std::shared_ptr<LExprValue> first, std::shared_ptr<LExprValue> second);
  void SetIndexedElement(std::shared_ptr<LExprValue> first, std::shared_ptr<LExprValue> second);
  void SetKeyedElement(std::shared_ptr<LExprValue> first, std::shared_ptr<LExprValue> second);
  void SetBoundFunction(std::shared_ptr<LExprValue> first, std::shared_ptr<LExprValue> second);

  bool IsConstExpr() const;
  bool IsAddressable() const;
  bool IsCountedObject() const;

  bool m_bConstExpr = false;
  bool m_bNoClone = false;
  bool m_bLocalVar = false;
  // The pointer a structure held in storage (a variable, a member, an element) decays to: it
  // stands for the structure itself, so a subscript calls the structure's own operator. A copy
  // is a pointer value and never carries it.
  bool m_bStructureStorage = false;
  // With m_bConstExpr: the kind is one the program wrote (a cast, a typed const variable, an
  // enumerator), so operators compute in it as they do on variables of that kind. A literal's
  // kind only holds its number: a fold past it takes the kind of the folded value.
  bool m_bKindWritten = false;
  int32_t m_exprForm = exprValue;
  std::vector<LObjPtr> *m_pFuncList = nullptr;
  std::shared_ptr<std::vector<LObjPtr>> m_spFuncList;
  LClass *m_pVirtClass = nullptr;
  const std::vector<size_t> *m_pVirtFunc = nullptr;  // the name's slots in m_pVirtClass
  const void *m_pOperator = nullptr;
  LObjPtr m_pNamespace;
  std::shared_ptr<LExprValue> m_spFirst;
  std::shared_ptr<LExprValue> m_spSecond;

 private:
  void SetForm(int32_t form, std::shared_ptr<LExprValue> first, std::shared_ptr<LExprValue> second);
};

}  // namespace Sorvath
