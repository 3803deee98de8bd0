// A function's signature and what goes with it: modifiers, return and argument types with their
// names and defaults, the types of a closure's captures and the compiled code, if any. Shared by
// the function objects made with it and by the function class of its type.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/l_type.h"
#include "sorvath/types/l_value.h"

namespace Sorvath {

class LClass;
class LCodeBuffer;

// Types with optional names, by position; positions set past the end fill the gap with the
// default type and no name.
class LArgumentListType {
 public:
  void SetArgTypeAt(size_t index, const LType &type);
  void SetArgNameAt(size_t index, const char32_t *name);
  // The same count, and each pair the same kind, class and flags.
  bool IsEqualArgTypes(const LArgumentListType &other) const;
  bool IsEqualArgTypes(const std::vector<LType> &types) const;
  // The type names joined by "," without blanks.
  LString GetArgListString() const;

  // An argument declared as a structure is held as a pointer to it; the body still uses it as
  // the structure (its subscripts call the structure's operator).
  void SetStructureAt(size_t index);
  bool IsStructureAt(size_t index) const { return index < m_vecStructures.size() && m_vecStructures[index]; }

  std::vector<LType> m_vecArgTypes;
  std::vector<std::shared_ptr<LString>> m_vecArgNames;
  std::vector<bool> m_vecStructures;
};

class LPrototype : public Object {
 public:
  LPrototype() = default;
  LPrototype(const LPrototype &other) = default;
  ~LPrototype() override;

  uint32_t GetAccessLevel() const { return m_accMod & LType::modAccessMask; }
  bool IsConst() const { return (m_accMod & LType::modConst) != 0; }
  // A call with these argument types may use the prototype: missing arguments have defaults
  // and each given one converts implicitly.
  bool IsCallableWith(const std::vector<LType> &args) const;
  // Names the prototype as a type, e.g. int(int,double); the function classes are keyed by it.
  LString GetTypeString() const;

  LClass *m_pThisClass = nullptr;
  uint32_t m_accMod = 0;
  LType m_typeReturn;
  LArgumentListType m_argList;
  // One per argument position; an object value with neither class nor object is no default.
  std::vector<LValue> m_vecDefaults;
  LArgumentListType m_captureList;
  std::shared_ptr<LCodeBuffer> m_spCode;
  int64_t m_iEntry = 0;
  LType::LComment *m_pComment = nullptr;
};

}  // namespace Sorvath
