// Namespace entries remembered by the position of their instruction: the frame's name, each
// parameter's type, name and where its operands end, and the parameters' name table with its
// sorted index ready to copy into the new frame. The code does not change while an image runs
// and every name read from it is interned for as long as the context is bound (as the names
// remembered by operand position are), so a function's entry is decoded and its names sorted
// once instead of on every call. Held by the context only, never saved; forgotten with the
// remembered names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lindrel/runtime/stack/bvs_stack.h"

namespace BVSLegacy {

struct FrameEntryRecipe {
  // 32 bytes on a 64-bit build (a power of two): the calls in place count the parameters by
  // the vector's size, a shift.
  struct Parameter {
    uint8_t type = 0;
    uint32_t classIndex = 0;            // a class given by index: its image's class table entry
    const wchar_t *typeName = nullptr;  // type 0 only
    const wchar_t *name = nullptr;
    bool isThis = false;  // the first parameter, named "this"
    uint32_t end = 0;     // where its operands end
  };

  const uint8_t *code = nullptr;  // the code it was read from
  std::vector<uint8_t> operands;  // the operand bytes it was read from
  uint32_t position = 0;          // the instruction's first operand byte
  uint32_t countEnd = 0;          // where the parameter count ends
  uint32_t end = 0;               // the next instruction
  const wchar_t *name = nullptr;
  // False for an entry read as it runs (a try block's): only its operands are kept, to tell
  // that it is that one.
  bool replays = true;
  bool clearsArguments = false;  // a named frame other than a try block's
  bool tracesRelease = false;    // the frame of "UISave::Release"
  bool integerParameters = false;  // every parameter an Integer (none named "this")
  bool valueParameters = false;    // every parameter an Integer, a String or a Real, not all Integers (none "this")
  // A member's: the this reference first, then Integers only (memberIntegers), or Integers,
  // Strings and Reals, not all Integers (memberValues).
  bool memberIntegers = false;
  bool memberValues = false;
  std::vector<Parameter> parameters;
  BVSStack::EStackBlock names;  // the parameters' names, as a frame holding them has them
  // Tells this recipe from every other the context ever made (the frames keeping its names
  // know it by this).
  uint64_t serial = 0;
  // The binding of the code under which its operands were last seen there (0: never).
  mutable uint64_t seenInBinding = 0;
};

// Two-way by position: each entry has two slots to be in, so that two functions whose
// positions share a slot (a method and the loop that calls it) do not read each other out on
// every call; a third that shares them reads the second one's out.
class FrameEntryRecipes {
 public:
  FrameEntryRecipes() : slots_(kSlots) {}

  // The recipe remembered for the entry at `position` of `code`, before its operands are
  // compared with the code's (Find does that): for a quick look at what it takes.
  const FrameEntryRecipe *Peek(const uint8_t *code, uint32_t position) const {
    for (uint32_t way = 0; way < 2; ++way) {
      const FrameEntryRecipe *recipe = slots_[SlotOf(position, way)].get();
      if (recipe != nullptr && recipe->code == code && recipe->position == position) return recipe;
    }
    return nullptr;
  }
  // The recipe of the entry at `position` when the code there still holds the operands it was
  // read from (a context bound again may run other code at the same address). The code does
  // not change while it stays bound, so its bytes are compared once a binding.
  const FrameEntryRecipe *Find(const uint8_t *code, uint32_t length, uint32_t position) const {
    return Confirm(Peek(code, position), code, length, position);
  }
  // Find of a recipe Peek gave for the same entry (null stays null), without looking it up again.
  const FrameEntryRecipe *Confirm(const FrameEntryRecipe *recipe, const uint8_t *code, uint32_t length,
                                  uint32_t position) const {
    if (recipe == nullptr) return nullptr;
    if (recipe->seenInBinding == binding_) return recipe;
    const size_t size = recipe->operands.size();
    if (size > length - position || std::memcmp(code + position, recipe->operands.data(), size) != 0) return nullptr;
    recipe->seenInBinding = binding_;
    return recipe;
  }
  // The context's code was bound (again): every recipe is compared with the code once more
  // before it is taken. A recipe made from now on is read from the code bound now.
  void CodeBound() { ++binding_; }
  // The slot for an entry at `position`, emptied.
  FrameEntryRecipe &Renew(uint32_t position);
  void Forget();

  // Held while an entry runs from its recipe: binding a parameter can run script code (an
  // assignment a class defines), whose own entries may take the slot or forget every recipe;
  // a recipe put aside meanwhile lives until the last hold ends.
  class Hold {
   public:
    explicit Hold(FrameEntryRecipes &recipes) : recipes_(recipes) { ++recipes_.holds_; }
    ~Hold() {
      if (--recipes_.holds_ == 0 && !recipes_.retired_.empty()) recipes_.retired_.clear();
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

   private:
    FrameEntryRecipes &recipes_;
  };

 private:
  void Retire(std::unique_ptr<FrameEntryRecipe> &slot);

  static constexpr uint32_t kSlots = 256;
  // The entry's slot of each way: its home by a multiplicative hash of the position (which
  // spreads positions a few bytes apart), and the one after it.
  static uint32_t SlotOf(uint32_t position, uint32_t way) {
    return (((position * 2654435761u) >> 24) + way) % kSlots;
  }
  std::vector<std::unique_ptr<FrameEntryRecipe>> slots_;
  uint32_t holds_ = 0;
  uint64_t nextSerial_ = 1;  // never reset: a serial stands for one recipe only
  uint64_t binding_ = 1;     // counts the bindings of the code, never reset
  std::vector<std::unique_ptr<FrameEntryRecipe>> retired_;
};

}  // namespace BVSLegacy
