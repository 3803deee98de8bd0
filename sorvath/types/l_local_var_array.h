// The locals of one scope: the frame slots it uses, its variables by first slot and their
// names. Slots count from the frame base across every enclosing scope.
#pragma once

#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sorvath/types/l_local_var.h"

namespace Sorvath {

class LLocalVarArray {
 public:
  LLocalVarArray() = default;
  explicit LLocalVarArray(std::shared_ptr<LLocalVarArray> parent) : m_pParent(std::move(parent)) {}

  // The first slot of this scope: the slots of every enclosing scope.
  int64_t GetBase() const;

  std::shared_ptr<LLocalVar> AllocVar(const LType &type);
  std::shared_ptr<LLocalVar> DeclareVarAt(int64_t slot, const LExprValue &value);
  void AddVarName(const char32_t *name, const LLocalVar &var);
  std::shared_ptr<LLocalVar> FindVar(const char32_t *name) const;
  void RestoreSize(uint64_t slots);
  // Every variable of this scope sits in `other` under the same slot (a jump from here to
  // there skips no declaration its target relies on).
  bool IsSubsetOf(const LLocalVarArray &other, bool exact) const;

  // A number no other state of any array had: each change through the members above takes a
  // new one, and a copy keeps its source's, so equal revisions mean equal variables and names.
  static uint64_t NewRevision();

  std::shared_ptr<LLocalVarArray> m_pParent;
  uint64_t m_nSlots = 0;
  std::map<int64_t, std::shared_ptr<LLocalVar>> m_mapVars;
  // The order of std::less on the texts, compared in line: names are short and looked up at
  // every use of a variable.
  struct NameOrder {
    using is_transparent = void;
    bool operator()(std::u32string_view a, std::u32string_view b) const noexcept {
      const size_t n = a.size() < b.size() ? a.size() : b.size();
      for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i];
      }
      return a.size() < b.size();
    }
  };
  // Found by any text, without a string made for the search.
  std::map<std::u32string, int64_t, NameOrder> m_mapNames;
  uint64_t m_nRevision = NewRevision();
};

}  // namespace Sorvath
