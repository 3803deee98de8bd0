#include "bindings/sorvath/sprite/sprite_views.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace Sorvath {

namespace {

struct ViewTable {
  std::mutex mutex;
  std::unordered_map<const MovenaGL::MGLSprite *, std::vector<std::weak_ptr<LArrayBufAlias>>> views;
};

ViewTable &Views() {
  static ViewTable *table = new ViewTable();  // sprites may die during process exit
  return *table;
}

void RevokeViewsOf(MovenaGL::MGLSprite *sprite) {
  std::vector<std::weak_ptr<LArrayBufAlias>> taken;
  {
    ViewTable &table = Views();
    std::lock_guard<std::mutex> hold(table.mutex);
    auto found = table.views.find(sprite);
    if (found == table.views.end()) return;
    taken = std::move(found->second);
    table.views.erase(found);
  }
  for (const auto &weak : taken) {
    if (auto alias = weak.lock()) alias->Revoke();
  }
}

void Remember(const MovenaGL::MGLSprite *sprite, const std::shared_ptr<LArrayBufAlias> &alias) {
  static std::once_flag installed;
  std::call_once(installed, [] { MovenaGL::MGLSprite::SetDestructionHook(&RevokeViewsOf); });
  ViewTable &table = Views();
  std::lock_guard<std::mutex> hold(table.mutex);
  auto &list = table.views[sprite];
  // Views a script let go of leave their slots: the list stays as long as the live views.
  if (list.size() >= 16 && list.size() == list.capacity()) {
    std::erase_if(list, [](const std::weak_ptr<LArrayBufAlias> &weak) { return weak.expired(); });
  }
  list.push_back(alias);
}

}  // namespace

void ReturnSpriteView(LNativeArgs &args, MovenaGL::MGLSprite &sprite, const void *address, uint64_t bytes) {
  auto *reference = static_cast<LReference *>(args.LastHeld().get());
  // A reference to what the wrapper points at: for an owned sprite its holder, which the view
  // thereby keeps alive.
  std::shared_ptr<Object> keep = MakeReference(reference->GetLockedTarget());
  auto *owning = dynamic_cast<LOwningReference *>(reference);
  std::shared_ptr<LArrayBufAlias> alias = ReturnAlias(args.Context(), const_cast<void *>(address), bytes,
                                                      std::move(keep), owning != nullptr ? &owning->Aliases() : nullptr);
  if (alias) Remember(&sprite, alias);
}

}  // namespace Sorvath
