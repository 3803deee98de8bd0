// Function objects: a compiled script function, a native, or a closure carrying captured
// values; and the two containers of functions by name: a namespace's overload list and a
// class's table of virtual functions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/text/l_string.h"
#include "sorvath/types/l_value.h"

namespace Sorvath {

class LCodeBuffer;
class LContext;
class LNamespace;
class LPrototype;

class LFunctionObj : public LObject {
 public:
  // Takes the prototype's code, when it has any.
  LFunctionObj(LClass *cls, std::shared_ptr<LPrototype> prototype);
  ~LFunctionObj() override;

  LObject *Clone() override;
  LObject *Duplicate() override;
  // Drops what the function holds; its name and place stay.
  void Dispose() override;

  // The owner's full name, ".", the name; the owner is the declaring namespace, else the
  // prototype's class.
  LString GetFullName() const;
  // A constructor prints as its class's name.
  LString GetPrintName() const;
  LString GetFullPrintName() const;
  // The prototype becomes a copy hidden from every caller (access level 4).
  void MakePrivateCopyOfPrototype();
  uint32_t GetAccessLevel() const;
  LClass *GetThisClass() const;

  LString m_name;
  int64_t m_iVariation = 0;
  LNamespace *m_pNamespace = nullptr;
  std::shared_ptr<LPrototype> m_spPrototype;
  std::shared_ptr<LCodeBuffer> m_spCode;
  int64_t m_iEntry = 0;
  std::function<void(LContext &)> m_pfnNative;
  // The native's twin the register form calls on the call's words where they lie, or null
  // (see sorvath/vm/in_place_natives.h); set with the native, from its known twins only.
  bool (*m_pfnInPlace)(const uint64_t *words, uint64_t count, int64_t &result) = nullptr;
  uint8_t m_bConstCall = 0;
  std::vector<LValue> m_vecCaptures;

 private:
  LString OwnerPrefixed(const LString &name) const;
};

// The overloads of one name in declaration order.
class LFunctionVariation {
 public:
  LFunctionVariation() = default;
  LFunctionVariation(const LFunctionVariation &) = default;
  ~LFunctionVariation();

  // Takes the place of the first function with exactly the same argument types (handing that
  // one back), or is appended; either way it learns its position.
  LObjPtr AddFunction(LFunctionObj *function);

  std::vector<LObjPtr> m_vecFunctions;
};

// A class's virtual functions: a function's position is its slot.
class LVirtualFunctionTable {
 public:
  using Positions = std::vector<size_t>;

  size_t AddFunction(const char32_t *name, LFunctionObj *function);
  // Replaces the slot of the same signature (returning it with the replaced function), hides
  // inherited ones that differ only in the return type, and else appends (unless replace-only).
  std::pair<int64_t, LObjPtr> OverrideFunction(const char32_t *name, LFunctionObj *function,
                                               const LPrototype *prototype, bool replaceOnly);
  const Positions *GetLocalFunctionsAs(const char32_t *name) const;
  int64_t FindVirtualFunction(const char32_t *name, const std::vector<LType> &args,
                              const LClass *cls, uint32_t accessLevel) const;
  int64_t FindFunctionOverloadAs(const char32_t *name, const std::vector<LType> &args,
                                 const LClass *cls, uint32_t accessLevel) const;
  // The exact match, else the first that converts: first among the class's own, then its
  // bases', then its interfaces', then any.
  int64_t FindFunctionOverload(const Positions *list, const std::vector<LType> &args,
                               const LClass *cls, uint32_t accessLevel) const;
  std::shared_ptr<LFunctionVariation> GetFunctionVariationAs(const Positions *list) const;
  std::shared_ptr<std::vector<LString>> GetFunctionNames() const;
  LString GetFirstFunctionName(const Positions *list) const;
  // Private functions taken over from a base become hidden.
  void MakeInheritedPrivate();

  LFunctionObj *GetFunctionAt(size_t position) const;

  std::vector<LObjPtr> m_vecFunctions;
  // Found by a view of the name: a method call's lookup makes no string.
  std::map<std::u32string, Positions, std::less<>> m_mapNames;

 private:
  int64_t SearchFrom(const Positions &list, const std::vector<LType> &args, const LClass *cls,
                     uint32_t accessLevel, uint32_t depth) const;
  int64_t Pass(const Positions &list, const std::vector<LType> &args, const LClass *filter,
               uint32_t accessLevel) const;
};

}  // namespace Sorvath
