// The code of one function body: its words, the objects whose addresses the words carry, and
// the ranges that place the words in the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/objects/object.h"

namespace Sorvath {

class LLocalVarArray;
class LObject;
class LRegisterCode;
class LSourceFile;

class LCodeBuffer : public Object {
 public:
  struct Word {
    uint8_t opcode = 0;
    uint8_t op1 = 0;
    uint8_t op2 = 0;
    uint8_t op3 = 0;
    int32_t imm32 = 0;  // by opcode: slots to pop or reserve, an index, an offset or a size
    int64_t imm64 = 0;  // by opcode: an offset, a word index or an object's address

    // The conditional jumps read op2 and op3 together as the slots popped besides when taken.
    uint16_t GetExtra() const { return static_cast<uint16_t>(op2 | (op3 << 8)); }
    void SetExtra(uint16_t extra) {
      op2 = static_cast<uint8_t>(extra & 0xFF);
      op3 = static_cast<uint8_t>(extra >> 8);
    }
  };

  struct DebugRange {
    uint64_t first;
    uint64_t end;
    uint64_t sourceFirst;
    uint64_t sourceEnd;
  };

  struct ItemRange {
    std::shared_ptr<Object> item;
    uint64_t first;
    uint64_t end;
  };

  // The words over which a scope's local variables live.
  struct LocalScope {
    std::shared_ptr<LLocalVarArray> locals;
    uint64_t first;
    uint64_t end;
  };

  LCodeBuffer() = default;
  LCodeBuffer(const LCodeBuffer &) = delete;
  LCodeBuffer &operator=(const LCodeBuffer &) = delete;
  ~LCodeBuffer() override;

  // Keeps the object alive as long as the code whose word carries its address.
  void HoldObject(LObject *object);
  // Moves the ranges for a word inserted before `index`.
  void ShiftRangesForInsert(uint64_t index);

  std::vector<Word> m_code;
  std::vector<std::shared_ptr<Object>> m_records;
  std::vector<LObject *> m_held;
  std::shared_ptr<LSourceFile> m_spSource;
  std::vector<DebugRange> m_debugRanges;
  std::vector<ItemRange> m_itemRanges;
  std::vector<LocalScope> m_localScopes;
  // The words' register form, made once the code is complete; null runs the words alone.
  std::shared_ptr<const LRegisterCode> m_spRegister;
};

static_assert(sizeof(LCodeBuffer::Word) == 16);
static_assert(offsetof(LCodeBuffer::Word, opcode) == 0);
static_assert(offsetof(LCodeBuffer::Word, op1) == 1);
static_assert(offsetof(LCodeBuffer::Word, op2) == 2);
static_assert(offsetof(LCodeBuffer::Word, op3) == 3);
static_assert(offsetof(LCodeBuffer::Word, imm32) == 4);
static_assert(offsetof(LCodeBuffer::Word, imm64) == 8);
static_assert(sizeof(LCodeBuffer::DebugRange) == 32);

}  // namespace Sorvath
