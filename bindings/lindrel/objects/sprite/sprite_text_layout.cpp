/*
 * Keeps one text layout per native sprite in a process-wide map keyed by the sprite's address.
 * Each function takes the system lock itself, and they call one another while holding it, which
 * works because that lock is recursive. A layout must be erased when its sprite goes, or a later
 * sprite at the same address would inherit its boxes.
 */
#include "bindings/lindrel/objects/sprite/sprite_text_layout.h"

#include <map>
#include <memory>

#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"

namespace BVSSpriteObjects {

namespace {
std::map<const MovenaGL::MGLSprite *, std::unique_ptr<LegacySpriteTextLayout>> &TextLayoutMap() {
  // Allocated once and not destroyed at exit, so sprites that go away late in shutdown can still
  // erase their entries.
  static auto *map = new std::map<const MovenaGL::MGLSprite *, std::unique_ptr<LegacySpriteTextLayout>>();
  return *map;
}
}  // namespace

LegacySpriteTextLayout *FindSpriteTextLayout(const MovenaGL::MGLSprite *native, bool create) {
  SpriteSystemLockHold hold;
  auto &map = TextLayoutMap();
  auto found = map.find(native);
  if (found != map.end()) return found->second.get();
  if (!create || native == nullptr) return nullptr;
  // The map holds a unique_ptr, so the returned pointer survives other insertions and ends only
  // with the erase of its own sprite.
  auto made = std::make_unique<LegacySpriteTextLayout>();
  LegacySpriteTextLayout *layout = made.get();
  map[native] = std::move(made);
  return layout;
}

bool PeekSpriteTextLayout(const MovenaGL::MGLSprite *native, uint32_t *revision, size_t *count) {
  SpriteSystemLockHold hold;
  const LegacySpriteTextLayout *layout = FindSpriteTextLayout(native, false);
  if (layout == nullptr || layout->boxes.empty()) return false;
  *revision = layout->revision;
  *count = layout->boxes.size();
  return true;
}

bool CopySpriteTextLayout(const MovenaGL::MGLSprite *native, LegacySpriteTextLayout *copy) {
  SpriteSystemLockHold hold;
  const LegacySpriteTextLayout *layout = FindSpriteTextLayout(native, false);
  if (layout == nullptr || layout->boxes.empty()) return false;
  *copy = *layout;
  return true;
}

void EraseSpriteTextLayout(const MovenaGL::MGLSprite *native) {
  SpriteSystemLockHold hold;
  TextLayoutMap().erase(native);
}

bool RemoveCoveredLetterBoxes(const MovenaGL::MGLSprite *native, float left, float top, float right,
                              float bottom) {
  SpriteSystemLockHold hold;
  LegacySpriteTextLayout *layout = FindSpriteTextLayout(native, false);
  if (layout == nullptr) return false;
  const size_t before = layout->boxes.size();
  std::vector<MovenaGL::MGLLetterBox> kept;
  kept.reserve(before);
  for (const MovenaGL::MGLLetterBox &box : layout->boxes) {
    const float cx = box.x + box.width / 2.0f;
    const float cy = box.y + box.height / 2.0f;
    // A box goes by its centre, edges included: x 10 and width 8 give 14, which right = 14 still
    // covers.
    if (cx >= left && cx <= right && cy >= top && cy <= bottom) continue;
    kept.push_back(box);
  }
  if (kept.size() == before) return false;
  layout->boxes.swap(kept);
  ++layout->revision;
  return true;
}

}  // namespace BVSSpriteObjects
