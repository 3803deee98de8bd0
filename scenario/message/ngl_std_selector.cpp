/*
 * Runs a choice menu whose items are sprites hung under a parent sprite. AddItem builds them, Open
 * and Close restart the clock, and Update, called repeatedly, starts the items one after another
 * by elapsed time. GetChoice looks for a checked item button and remembers the first it finds.
 * Item sprites stay owned here even while they are children of the parent.
 */
#include <SDL3/SDL_timer.h>

#include <algorithm>

#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "scenario/message/ngl_sprite_lock.h"
#include "scenario/message/ngl_std_message.h"

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLStdMessageProcessor::StdSelector, "SellundraGL::NGLStdMessageProcessor::StdSelector",
                            NGLMessageProcessor::UISelector)

using MovenaGL::MGLSprite;

NGLStdMessageProcessor::StdSelector::StdSelector(const StdSelectorConfig &configuration)
    : StdSelectorConfig(configuration) {
  RestartClock();
}

// Emptied by hand so that the items are deleted while the parent's lock is held; as members they
// would go after it was released.
NGLStdMessageProcessor::StdSelector::~StdSelector() {
  ReleaseReferencesNow();
  NGLSpriteLock hold(parent.Get(), __LINE__);
  items_.clear();
}

void NGLStdMessageProcessor::StdSelector::RestartClock() {
  clockStartUs_ = static_cast<int64_t>(SDL_GetTicksNS() / 1000);
}

int64_t NGLStdMessageProcessor::StdSelector::ElapsedMs() const {
  return (static_cast<int64_t>(SDL_GetTicksNS() / 1000) - clockStartUs_) / 1000;
}

// Drops the items and their data and returns to idle. The count goes up first, so an AddItem
// waiting on its maker can tell that its menu is gone.
void NGLStdMessageProcessor::StdSelector::ClearItems() {
  ++clears_;
  {
    NGLSpriteLock hold(parent.Get(), __LINE__);
    items_.clear();
  }
  places_.clear();
  values_.clear();
  state_ = stateIdle;
  nextItem_ = 0;
  chosen_ = false;
  chosenIndex_ = 0;
  RestartClock();
}

// Items beyond 256 are ignored, and so is one whose maker returns null. When itemMaker is set, the
// skin manager is not tried as a fallback.
void NGLStdMessageProcessor::StdSelector::AddItem(const wchar_t *text, int64_t value, bool history,
                                                  const SSystem::SXMLDocument &) {
  if (items_.size() >= kMaxItems) return;
  SSystem::SString style = history ? historyItemStyle : itemStyle;
  MGLSprite *made = nullptr;
  // Noted before the maker runs; a different count afterwards means the menu was cleared
  // meanwhile, and the new sprite is deleted instead of joining the next menu.
  const uint64_t clears = clears_;
  if (itemMaker) {
    made = itemMaker(NGLWide(style));
  } else if (skinManager != nullptr) {
    made = skinManager->CreateFormedPage(NGLWide(style));
  }
  std::unique_ptr<MGLSprite> sprite(made);
  if (sprite == nullptr || clears != clears_) return;
  sprite->SetSpriteText(NGLWide(textChild), SSystem::SString(text != nullptr ? text : L""));
  const MGLSprite::Parameter &param = sprite->GetParameter();
  // The position the style gave the sprite, saved before Update moves it, and later added to the
  // menu layout.
  places_.push_back(Place{param.vDst[0], param.vDst[1]});
  values_.push_back(value);
  items_.push_back(std::move(sprite));
}

void NGLStdMessageProcessor::StdSelector::Open() {
  state_ = stateOpening;
  nextItem_ = 0;
  chosen_ = false;
  RestartClock();
  // Starts the first item without waiting for the next call, as its delay is 0. An empty menu goes
  // straight to stateOpen.
  Update();
}

void NGLStdMessageProcessor::StdSelector::Close() {
  state_ = stateClosing;
  nextItem_ = 0;
  RestartClock();
  {
    NGLSpriteLock hold(parent.Get(), __LINE__);
    // Buttons are disabled before the closing motion starts.
    for (auto &item : items_) item->SetSpriteEnable(NGLWide(buttonChild), false);
  }
  Update();
}

const int32_t *NGLStdMessageProcessor::StdSelector::GetItemOffset(uint64_t, bool closing) const {
  return closing ? closeOffset : openOffset;
}

// Only removes the sprites from the parent; they stay in items_ with their values.
void NGLStdMessageProcessor::StdSelector::DetachItems() {
  MGLSprite *holder = parent.Get();
  if (holder == nullptr) return;
  NGLSpriteLock hold(holder, __LINE__);
  for (auto &item : items_) {
    // A detached sprite is no longer ticked: its motion is settled now, or the menu would stay
    // busy for ever.
    item->FlushAction();
    holder->DetachChild(item.get());
  }
}

// Starts each item whose time has come and changes state after the last. The return value is 0 on
// every path.
int32_t NGLStdMessageProcessor::StdSelector::Update() {
  if (state_ != stateOpening && state_ != stateClosing) return 0;
  const int64_t elapsed = ElapsedMs();
  const uint64_t n = items_.size();
  const bool closing = state_ == stateClosing;
  while (nextItem_ < n) {
    const uint64_t i = nextItem_;
    // Item i waits i * itemInterval: with 100 ms, three items start at 0, 100 and 200. A late call
    // at 250 ms starts all that are due in one pass.
    if (elapsed < static_cast<int64_t>(i) * itemInterval) break;
    // Without a parent nothing is placed, but the index still advances, so the state can change
    // and IsBusy does not stay true.
    MGLSprite *holder = parent.Get();
    if (holder != nullptr) {
      const double x = baseX + static_cast<double>(n) * perCountX + static_cast<double>(i) * stepX + places_[i].x;
      // The count shifts the whole menu and the index spaces it: base 300, perCount -20 and step
      // 40 with three items give 240, 280 and 320, plus each item's own place.
      const double y = baseY + static_cast<double>(n) * perCountY + static_cast<double>(i) * stepY + places_[i].y;
      const int32_t *offset = GetItemOffset(i, closing);
      MGLSprite *item = items_[i].get();
      NGLSpriteLock hold(holder, __LINE__);
      item->ChangePriority(priority);
      item->SetTransparency(256);
      item->SetPosition(x + offset[0], y + offset[1]);
      item->SetVisible(true);
      auto *motion = new MovenaGL::MGLSpriteAction;
      // A negative time becomes 0 rather than a huge unsigned duration.
      motion->duration = static_cast<uint32_t>(std::max(motionTime, 0));
      motion->SetTransparencyTo(item, 0);
      if (closing) motion->SetMoveTo(item, x, y, 0, 2);
      else motion->SetMoveTo(item, x, y, 2, 0);
      item->AddAction(motion);
      holder->AddChild(item);
    }
    nextItem_ = i + 1;
  }
  if (nextItem_ >= n) {
    if (closing) {
      DetachItems();
      state_ = stateIdle;
    } else {
      state_ = stateOpen;
    }
  }
  return 0;
}

// Stays true after the last item has started until its motion ends: three items at 100 ms
// intervals with 300 ms motions are busy for about 500 ms.
bool NGLStdMessageProcessor::StdSelector::IsBusy() {
  if (state_ == stateOpening || state_ == stateClosing) return true;
  NGLSpriteLock hold(parent.Get(), __LINE__);
  return std::any_of(items_.begin(), items_.end(), [](const auto &item) { return item->GetActionCount() != 0; });
}

// The lowest checked index wins and is kept, so later button changes do not alter the answer.
// False leaves the output untouched; a null output just asks whether a choice was made.
bool NGLStdMessageProcessor::StdSelector::GetChoice(int64_t *value) {
  if (!chosen_) {
    for (uint64_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->IsSpriteButtonChecked(NGLWide(buttonChild))) {
        chosen_ = true;
        chosenIndex_ = i;
        break;
      }
    }
    if (!chosen_) return false;
  }
  if (value != nullptr) *value = chosenIndex_ < values_.size() ? values_[chosenIndex_] : -1;
  return true;
}

}  // namespace SellundraGL
