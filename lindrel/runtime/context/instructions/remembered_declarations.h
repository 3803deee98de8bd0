// Variable declarations of the object stack remembered by the position of their operands: the
// type code (and a class's index) and the name, with where the operands end. A declaration inside a loop's body runs
// again every round; the code does not change while an image runs and the names kept are the
// context's interned texts, so each is read once. Held by the context only, never saved;
// forgotten with the names remembered by position. The entries of unnamed scopes without
// parameters are kept the same way (their name, where their operands end; no type).
#pragma once

#include <cstdint>
#include <vector>

namespace BVSLegacy {

struct RememberedDeclaration {
  const uint8_t *code = nullptr;  // the code it was read from
  uint32_t position = 0;          // its first operand byte
  uint32_t end = 0;               // the next instruction
  uint8_t type = 0;               // never a type by name
  const wchar_t *name = nullptr;
  uint32_t classIndex = 0;        // a class's place in the image's class table
};

// Direct-mapped by position: a declaration whose slot another one took is read again.
class RememberedDeclarations {
 public:
  const RememberedDeclaration *Find(const uint8_t *code, uint32_t position) const {
    if (slots_.empty()) return nullptr;
    const RememberedDeclaration &slot = slots_[position % kSlots];
    return slot.code == code && slot.position == position && code != nullptr ? &slot : nullptr;
  }
  void Remember(const RememberedDeclaration &declaration) {
    if (slots_.empty()) slots_.resize(kSlots);
    slots_[declaration.position % kSlots] = declaration;
  }
  void Forget() { slots_.clear(); }

 private:
  static constexpr uint32_t kSlots = 256;
  std::vector<RememberedDeclaration> slots_;
};

}  // namespace BVSLegacy
