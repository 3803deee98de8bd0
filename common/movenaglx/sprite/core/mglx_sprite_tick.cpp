// The per-tick update (imager, filters, timers, actions, children), the frame passes and
// the action list.
#include <algorithm>
#include <cstdlib>

#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/render/context/mgl_drawing_cut.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"

namespace MovenaGL {

namespace {

MGLSpriteRect UnionTickRect(const MGLSpriteRect &a, const MGLSpriteRect &b) {
  return MGLSpriteRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                       std::max(a.bottom, b.bottom)};
}

}  // namespace

void MGLSprite::OnTimer(uint32_t elapsed) {
  // A timer (this sprite's or a child's) may let go of this sprite: it ends only after the
  // pass. A leaf without timers calls nothing out.
  const bool callsOut = timers_.count != 0 || filters_.count != 0 || children_.count != 0 || imager_ != nullptr;
  MGLObjectHold hold(callsOut ? this : nullptr);
  if (imager_ != nullptr) imager_->Animate(this, elapsed);
  for (uint32_t i = 0; i < filters_.count; ++i) {
    if (MGLSpriteFilter *filter = GetFilterAt(i)) filter->OnTimer(this, elapsed);
  }
  bool finishedAny = false;
  {
    // The timers attached at the pass's start, each once: a handler that takes a timer off (its
    // own or another) moves the walk and the end with the list, so no other timer is skipped or
    // taken off in its place; one attached meanwhile waits for the next tick.
    SpriteLists::ForwardWalk<TimerRef> walk(timers_);
    SpriteLists::EndMark<TimerRef> passEnd(timers_);
    TimerRef *entry = nullptr;
    while (walk.NextIndex() < passEnd.Index() && walk.Next(&entry)) {
      MGLSpriteTimer *timer = SpriteLists::EntryObject(entry);
      if (timer == nullptr) {
        finishedAny = true;
        continue;
      }
      // Its handler may take it off this sprite (an owned one ends with its entry) or let go of
      // it: the copy of the entry and the hold keep it until its call returns.
      const TimerRef kept(*entry);
      MGLObjectHold timerHold(timer);
      if (timer->OnTimer(this, elapsed) && walk.CurrentIndex() >= 0) {
        timers_.items[walk.CurrentIndex()]->Detach();
        finishedAny = true;
      }
    }
  }
  // The list closes up only when no other pass (one further out, on this sprite) walks it.
  if ((finishedAny || timers_.count != 0) && timers_.cursors == nullptr) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < timers_.count; ++i) {
      TimerRef *entry = timers_.items[i];
      if (entry != nullptr && entry->GetTarget() != nullptr) {
        timers_.items[kept++] = entry;
      } else {
        delete entry;
      }
    }
    timers_.count = kept;
  }
  if (actionCount_ != 0) ProgressActions(elapsed);
  SpriteLists::ForwardWalk<SpriteRef> walk(children_);
  SpriteRef *entry = nullptr;
  // Once drawing is cut no frame shows what a tick moves: a tree of many sprites would only
  // hold their lock against the tear-down.
  while (!mglIsDrawingCut() && walk.Next(&entry)) {
    if (MGLSprite *child = SpriteLists::EntryObject(entry)) {
      SpriteLists::CallChild(child, [elapsed](MGLSprite *held) { held->OnTimer(elapsed); });
    }
  }
}

void MGLSprite::PrepareFrame() {
  // The kept children's union is measured again once a frame, so that it never grows for long
  // past the children (see UpdateAreaScope).
  childBoundsValid_ = false;
  ChildList::Walker walk(children_);
  while (walk.Next()) {
    MGLSprite *child = SpriteLists::EntryObject(walk.Current());
    if (child == nullptr) {
      const int64_t index = walk.CurrentIndex();
      if (index >= 0) children_.RemoveBetween(static_cast<uint32_t>(index), 1);
      continue;
    }
    if (child->visible_) SpriteLists::CallChild(child, [](MGLSprite *held) { held->PrepareFrame(); });
  }
}

void MGLSprite::FinishFrame() {
  ChildList::Walker walk(children_);
  while (walk.Next()) {
    MGLSprite *child = SpriteLists::EntryObject(walk.Current());
    if (child == nullptr) {
      const int64_t index = walk.CurrentIndex();
      if (index >= 0) children_.RemoveBetween(static_cast<uint32_t>(index), 1);
      continue;
    }
    if (child->visible_) SpriteLists::CallChild(child, [](MGLSprite *held) { held->FinishFrame(); });
  }
}

void MGLSprite::SetActionAt(uint32_t index, Action *action) {
  if (index >= actionCount_) {
    const uint64_t needed = uint64_t{index} + 1;
    if (needed > actionCapacity_) {
      uint64_t next = (uint64_t{actionCapacity_} + actionCapacity_ / 2 + 7) & ~uint64_t{7};
      const uint64_t wanted = (needed + 7) & ~uint64_t{7};
      if (next < wanted) next = wanted;
      void *block = next <= UINT32_MAX ? std::realloc(actions_, static_cast<size_t>(next) * sizeof(Action *)) : nullptr;
      if (block == nullptr) {
        delete action;
        return;
      }
      actions_ = static_cast<Action **>(block);
      for (uint64_t i = actionCapacity_; i < next; ++i) actions_[i] = nullptr;
      actionCapacity_ = static_cast<uint32_t>(next);
    }
    for (uint32_t i = actionCount_; i < needed; ++i) actions_[i] = nullptr;
    actionCount_ = static_cast<uint32_t>(needed);
  }
  Action *old = actions_[index];
  actions_[index] = action;
  if (old != action) delete old;
}

void MGLSprite::AddAction(Action *action) {
  if (action == nullptr) return;
  SpriteLists::LockScope hold(this, __LINE__);
  if (actionCount_ == 0) CopyParameterInto(&baseParam_, param_);
  SetActionAt(actionCount_, action);
  ProgressActions(0);
}

void MGLSprite::ProgressActions(uint32_t elapsed) {
  Parameter P = baseParam_;
  for (uint32_t i = 0; i < actionCount_; ++i) {
    Action *action = actions_[i];
    if (action != nullptr && action->Advance(&P, elapsed) && i < actionCount_ && actions_[i] == action) {
      SetActionAt(i, nullptr);
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < actionCount_; ++i) {
    if (actions_[i] != nullptr) actions_[kept++] = actions_[i];
  }
  for (uint32_t i = kept; i < actionCount_; ++i) actions_[i] = nullptr;
  actionCount_ = kept;
  MGLSpriteRect before{0, 0, -1, -1};
  const bool hadBefore = GetRectangle(&before);
  if (param_.paramFilter != P.paramFilter || param_.paramFilter2 != P.paramFilter2) {
    param_ = P;
    PostUpdate(nullptr);
    return;
  }
  param_ = P;
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) return;
  MGLSpriteRect after{0, 0, -1, -1};
  const bool hadAfter = GetRectangle(&after);
  if (hadBefore && hadAfter) {
    MGLSpriteRect both = UnionTickRect(before, after);
    parent->PostUpdate(&both);
  } else {
    parent->PostUpdate(nullptr);
  }
}

void MGLSprite::FlushAction() {
  SpriteLists::LockScope hold(this, __LINE__);
  Parameter P = baseParam_;
  bool completed = false;
  if (actionCount_ != 0) {
    for (uint32_t i = 0; i < actionCount_; ++i) {
      if (actions_[i] != nullptr) {
        actions_[i]->Complete(&P);
        completed = true;
      }
    }
    for (uint32_t i = 0; i < actionCount_; ++i) {
      delete actions_[i];
      actions_[i] = nullptr;
    }
    actionCount_ = 0;
  }
  if (!completed) return;
  if (visible_) PostUpdateToParent();
  const bool filterChanged = param_.paramFilter != P.paramFilter;
  param_ = P;
  if (filterChanged) {
    PostUpdate(nullptr);
  } else if (visible_) {
    PostUpdateToParent();
  }
}

void MGLSprite::FlushActionsOfType(int32_t type) {
  SpriteLists::LockScope hold(this, __LINE__);
  Parameter P = baseParam_;
  bool completed = false;
  for (uint32_t i = 0; i < actionCount_; ++i) {
    Action *action = actions_[i];
    if (action != nullptr && static_cast<int32_t>(action->type) == type) {
      action->Complete(&P);
      completed = true;
      SetActionAt(i, nullptr);
    }
  }
  if (!completed) return;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < actionCount_; ++i) {
    if (actions_[i] != nullptr) actions_[kept++] = actions_[i];
  }
  for (uint32_t i = kept; i < actionCount_; ++i) actions_[i] = nullptr;
  actionCount_ = kept;
  if (visible_) PostUpdateToParent();
  const bool filterChanged = param_.paramFilter != P.paramFilter;
  param_ = P;
  if (filterChanged) {
    PostUpdate(nullptr);
  } else if (visible_) {
    PostUpdateToParent();
  }
}

void MGLSprite::RemoveAllActions() {
  SpriteLists::LockScope hold(this, __LINE__);
  for (uint32_t i = 0; i < actionCount_; ++i) {
    delete actions_[i];
    actions_[i] = nullptr;
  }
  actionCount_ = 0;
}

}  // namespace MovenaGL
