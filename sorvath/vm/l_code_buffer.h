// The code of one function body: its words, the objects whose addresses the words carry, and
// the ranges that place the words in the source.
#pragma once

#include <atomic>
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
  // How many debug ranges from the first are known to be in order of their end (each within
  // itself), and whether one was found out of it.
  size_t m_nOrderedRanges = 0;
  bool m_bRangesUnordered = false;
  std::vector<LocalScope> m_localScopes;
  // The words' register form, made on the first run after the code is complete (most compiled
  // functions never run, and translating all of them would cost the compile a fifth of its
  // time); null runs the words alone. Two contexts may ask at once: one form is published.
  const LRegisterCode *RegisterForm() const {
    const uintptr_t form = m_form.load(std::memory_order_acquire);
    if (form > kFormNone) [[likely]] return reinterpret_cast<const LRegisterCode *>(form);
    return form == kFormPending ? TranslateOnce() : nullptr;
  }
  // Whether the form is made, without making it.
  bool RegisterFormMade() const { return m_form.load(std::memory_order_acquire) > kFormNone; }
  // The code is complete: its first run translates it.
  void AllowRegisterForm();
  // Replaces the form (null: the words alone from now on). Not for code that may be running.
  void SetRegisterForm(std::shared_ptr<const LRegisterCode> form);
  // The form, translated if it is still to be, taken away: the words run alone until it is set back.
  std::shared_ptr<const LRegisterCode> TakeRegisterForm();

 private:
  // Below these values m_form holds no form: the code is still being written, its first run is
  // to translate it, or it has none.
  static constexpr uintptr_t kFormOpen = 0, kFormPending = 1, kFormNone = 2;
  const LRegisterCode *TranslateOnce() const;

  mutable std::atomic<uintptr_t> m_form{kFormOpen};
  // Owns what m_form points at; written only by the thread that published it.
  mutable std::shared_ptr<const LRegisterCode> m_spRegister;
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
