#include "lindrel/runtime/context/instructions/frame_entry_recipes.h"

#include <utility>

namespace BVSLegacy {

void FrameEntryRecipes::Retire(std::unique_ptr<FrameEntryRecipe> &slot) {
  if (slot != nullptr && holds_ != 0) retired_.push_back(std::move(slot));
  slot.reset();
}

FrameEntryRecipe &FrameEntryRecipes::Renew(uint32_t position) {
  // The home slot when it is free or this entry's; else the other way's, which a third
  // entry sharing both takes over.
  const uint32_t home = SlotOf(position, 0);
  const bool homeFits = slots_[home] == nullptr || slots_[home]->position == position;
  std::unique_ptr<FrameEntryRecipe> &slot = slots_[homeFits ? home : SlotOf(position, 1)];
  Retire(slot);
  // A fresh recipe: its name table starts empty.
  slot = std::make_unique<FrameEntryRecipe>();
  slot->position = position;
  slot->serial = nextSerial_++;
  // Its operands are read from the code bound now.
  slot->seenInBinding = binding_;
  return *slot;
}

void FrameEntryRecipes::Forget() {
  for (std::unique_ptr<FrameEntryRecipe> &slot : slots_) Retire(slot);
}

}  // namespace BVSLegacy
