// The layout of data members held by value (primitives, structures, data arrays): where each
// member sits in a byte buffer, and the buffer of initial values that goes with it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sorvath/objects/object.h"
#include "sorvath/types/l_type.h"

namespace Sorvath {

class LArrayBufStorage;

class LArrangement : public Object {
 public:
  struct Desc {
    LType type;
    uint64_t count = 1;
    uint64_t offset = 0;
    uint64_t size = 0;
  };

  // Places the member after the last at its type's alignment. A name already present keeps its
  // first description; the layout still grows.
  void AddMember(const char32_t *name, const LType &type, uint64_t count);
  bool GetDescAs(const char32_t *name, Desc &desc) const;
  // The member names in layout order.
  std::vector<std::u32string> GetOrderedNames() const;
  // The size rounded up to the alignment unit, then to the largest alignment.
  uint64_t GetAlignedSize() const;
  void ClearMembers();

  std::map<std::u32string, Desc> m_mapMembers;
  uint64_t m_nAlignUnit = 1;
  uint64_t m_nMaxAlign = 1;
  uint64_t m_nSize = 0;
};

class LArrangementBuffer : public LArrangement {
 public:
  ~LArrangementBuffer() override;

  // The buffer of initial values at the aligned size, made or grown (with zero bytes) as needed.
  std::shared_ptr<LArrayBufStorage> GetBuffer();
  // Appends a base layout after this one's members, with its initial values.
  void AddArrangement(const LArrangementBuffer &base);

  std::shared_ptr<LArrayBufStorage> m_spBuffer;
};

}  // namespace Sorvath
