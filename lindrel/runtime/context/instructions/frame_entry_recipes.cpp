#include "lindrel/runtime/context/instructions/frame_entry_recipes.h"

namespace BVSLegacy {

FrameEntryRecipe &FrameEntryRecipes::Renew(uint32_t position) {
  std::unique_ptr<FrameEntryRecipe> &slot = slots_[position % kSlots];
  // A fresh recipe: its name table starts empty.
  slot = std::make_unique<FrameEntryRecipe>();
  slot->position = position;
  return *slot;
}

void FrameEntryRecipes::Forget() {
  for (std::unique_ptr<FrameEntryRecipe> &slot : slots_) slot.reset();
}

}  // namespace BVSLegacy
