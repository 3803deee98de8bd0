// The sprite object: construction, copying, destruction and the children tree.
#include "common/movenaglx/sprite/core/mglx_sprite.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainSprite() { return new MGLSprite(); }

const MGLClassRegistration kSpriteClassRegistration(MGLSprite::kClassRecord);

// Whether sprite is start or one of its ancestors: adding it under start would close a loop.
bool SpriteClosesLoop(MGLSprite *start, MGLSprite *sprite) {
  for (MGLSprite *at = start; at != nullptr; at = at->GetParent()) {
    if (at == sprite) return true;
  }
  return false;
}

// The id is held in UTF-16 and the path in whole characters: a character beyond the 16-bit
// plane is one pair of id units (a path that carries the units themselves matches too).
bool SpriteIdEquals(const SSystem::SString &id, const wchar_t *text, uint32_t length) {
  const uint32_t units = static_cast<uint32_t>(id.GetLength());
  const auto *unit = id.GetText();
  if (units == length) {
    bool same = true;
    for (uint32_t i = 0; i < length && same; ++i) {
      same = static_cast<uint32_t>(unit[i]) == static_cast<uint32_t>(text[i]);
    }
    if (same) return true;
  }
  uint32_t at = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (at >= units) return false;
    uint32_t character = static_cast<uint32_t>(unit[at++]);
    if (character >= 0xD800 && character < 0xDC00 && at < units) {
      const uint32_t low = static_cast<uint32_t>(unit[at]);
      if (low >= 0xDC00 && low < 0xE000) {
        character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
        ++at;
      }
    }
    if (character != static_cast<uint32_t>(text[i])) return false;
  }
  return at == units;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSprite, "MovenaGL::MGLSprite", CreatePlainSprite, MGLObject)

MGLSprite::MGLSprite() = default;

MGLSprite::MGLSprite(const MGLSprite &source) : MGLObject() {
  using SpriteLists::EntryObject;
  // Filters and timers: own copies, held through owning holders.
  for (uint32_t i = 0; i < source.filters_.count; ++i) {
    MGLSpriteFilter *copy = nullptr;
    if (MGLSpriteFilter *filter = EntryObject(source.filters_.items[i])) {
      MGLObject *made = filter->Duplicate();
      copy = BSLCast<MGLSpriteFilter>(made);
      if (copy == nullptr) delete made;
    }
    filters_.Add(copy != nullptr ? SpriteLists::MakeOwnedEntry(copy) : SpriteLists::MakeDirectEntry<MGLSpriteFilter>(nullptr));
  }
  for (uint32_t i = 0; i < source.timers_.count; ++i) {
    MGLSpriteTimer *copy = nullptr;
    if (MGLSpriteTimer *timer = EntryObject(source.timers_.items[i])) {
      MGLObject *made = timer->Duplicate();
      copy = BSLCast<MGLSpriteTimer>(made);
      if (copy == nullptr) delete made;
    }
    timers_.Add(copy != nullptr ? SpriteLists::MakeOwnedEntry(copy) : SpriteLists::MakeDirectEntry<MGLSpriteTimer>(nullptr));
  }
  // Actions.
  for (uint32_t i = 0; i < source.actionCount_; ++i) {
    Action *copy = nullptr;
    if (source.actions_[i] != nullptr) {
      MGLObject *made = source.actions_[i]->Duplicate();
      copy = BSLCast<Action>(made);
      if (copy == nullptr) delete made;
    }
    SetActionAt(i, copy);
  }
  // Drawer: a drawer that is one of the filters stays that filter.
  const int32_t drawerIndex = source.DrawerFilterIndex();
  if (drawerIndex >= 0 && static_cast<uint32_t>(drawerIndex) < filters_.count) {
    BSLObject *taken = SpriteLists::TakeOutOfHolder(filters_.items[drawerIndex]);
    MGLSpriteFilter *filter = BSLCast<MGLSpriteFilter>(taken);
    filters_.RemoveBetween(static_cast<uint32_t>(drawerIndex), 1);
    if (filter == nullptr) delete taken;
    filters_.InsertAt(static_cast<uint32_t>(drawerIndex), SpriteLists::MakeDirectEntry(filter));
    drawer_ = filter;
    drawerSet_ = filter != nullptr ? 1 : 0;
  } else if (source.drawer_ != nullptr) {
    MGLObject *made = source.drawer_->Duplicate();
    drawer_ = BSLCast<MGLSpriteDrawer>(made);
    if (drawer_ == nullptr) delete made;
    drawerSet_ = drawer_ != nullptr ? 1 : 0;
  }
  if (drawer_ != nullptr) drawer_->BindSprite(this);
  // Parameters and the vertex storage.
  if (source.vertexCount_ != 0 && ReserveVertices(source.vertexCount_)) {
    std::memcpy(vertices_, source.vertices_, static_cast<size_t>(source.vertexCount_) * 8);
    vertexCount_ = source.vertexCount_;
  }
  CopyParameterInto(&baseParam_, source.baseParam_);
  // Imager.
  if (source.imager_ != nullptr) {
    MGLObject *made = source.imager_->Duplicate();
    Imager *imager = BSLCast<Imager>(made);
    if (imager == nullptr) {
      delete made;
    } else {
      SpriteLists::LockScope hold(this, __LINE__);
      imager_ = imager;
      imagerSet_ = 1;
      imager->AttachToSprite(this);
    }
  }
  // Buffer.
  if (source.buffer_ != nullptr) {
    MGLObject *made = source.buffer_->Duplicate();
    Buffer *buffer = BSLCast<Buffer>(made);
    if (buffer == nullptr) {
      delete made;
    } else {
      delete buffer_;
      buffer_ = buffer;
      bufferSet_ = 1;
      image_ = &buffer->image;
      leftImage_ = static_cast<MGLImageObject *>(nullptr);
      if (buffer->stereo) leftImage_ = &buffer->secondImage;
    }
  }
  CopyParameterInto(&param_, source.param_);
  uiFlags_ = source.uiFlags_;
  visible_ = source.visible_;
  priority_ = source.priority_;
  id_ = source.id_;
  bufferUpdate_ = 2;
  bufferNesting_ = 0;
  if (source.camera_ != nullptr) {
    camera_ = new Virtual3DParam(*source.camera_);
    cameraSet_ = 1;
  }
  // Children: own copies.
  for (uint32_t i = 0; i < source.children_.count; ++i) {
    MGLSprite *child = EntryObject(source.children_.items[i]);
    if (child == nullptr) continue;
    MGLObject *made = child->Duplicate();
    MGLSprite *copy = BSLCast<MGLSprite>(made);
    if (copy == nullptr) {
      delete made;
      continue;
    }
    AddOwnedChild(copy);
  }
}

namespace {
std::atomic<MGLSprite::DestructionHook> g_destructionHook{nullptr};
}  // namespace

void MGLSprite::SetDestructionHook(DestructionHook hook) { g_destructionHook.store(hook, std::memory_order_release); }

MGLSprite::~MGLSprite() {
  if (DestructionHook hook = g_destructionHook.load(std::memory_order_acquire)) hook(this);
  if (MGLSprite *parent = parent_.Get()) {
    if (Lock(100) == 0) {
      parent->DetachChild(this);
      Unlock();
    }
  }
  DropAllChildren();
  mouseListener_.Detach();
  keyListener_.Detach();
  keyFocus_.Detach();
  capture_.Detach();
  parent_.Detach();
  ClearImageCache();
  delete camera_;
  camera_ = nullptr;
  cameraSet_ = 0;
  delete buffer_;
  buffer_ = nullptr;
  bufferSet_ = 0;
  delete imager_;
  imager_ = nullptr;
  imagerSet_ = 0;
  image_.Detach();
  leftImage_.Detach();
  RemoveAllActions();
  std::free(actions_);
  actions_ = nullptr;
  actionCapacity_ = 0;
  timers_.RemoveAll();
  // A drawer held by a filter entry is owned by the drawer field: the entry refers to it
  // directly, so removing the entries leaves it for the delete below.
  filters_.RemoveAll();
  DeleteDrawer();
  std::free(vertices_);
  vertices_ = nullptr;
  vertexCount_ = vertexCapacity_ = 0;
}

MGLObject *MGLSprite::Duplicate() { return new MGLSprite(*this); }

void MGLSprite::CopyParameterInto(Parameter *target, const Parameter &source) {
  *target = source;
  if (target->pVertices != nullptr) target->pVertices = vertices_;
}

bool MGLSprite::ReserveVertices(uint64_t n) {
  if (n <= vertexCapacity_) return true;
  if (n > (uint64_t{1} << 28)) return false;
  uint64_t next = (uint64_t{vertexCapacity_} + vertexCapacity_ / 2 + 7) & ~uint64_t{7};
  const uint64_t needed = (n + 7) & ~uint64_t{7};
  if (next < needed) next = needed;
  void *block = std::realloc(vertices_, static_cast<size_t>(next) * 8);
  if (block == nullptr) return false;
  auto *grown = static_cast<float *>(block);
  std::memset(grown + 2 * uint64_t{vertexCapacity_}, 0, static_cast<size_t>(next - vertexCapacity_) * 8);
  // The records that point at the storage follow it.
  if (param_.pVertices == vertices_ && param_.pVertices != nullptr) param_.pVertices = grown;
  if (baseParam_.pVertices == vertices_ && baseParam_.pVertices != nullptr) baseParam_.pVertices = grown;
  vertices_ = grown;
  vertexCapacity_ = static_cast<uint32_t>(next);
  return true;
}

void MGLSprite::ClearImageCache() {
  if (imageCacheCount_ != 0) {
    imageCacheCount_ = 0;
    ++imageCacheCounter_;
  }
}

void MGLSprite::DeleteDrawer() {
  MGLSpriteDrawer *drawer = drawer_;
  drawer_ = nullptr;
  drawerSet_ = 0;
  delete drawer;
}

int32_t MGLSprite::DrawerFilterIndex() const {
  if (drawer_ == nullptr) return -1;
  for (uint32_t i = 0; i < filters_.count; ++i) {
    MGLSpriteFilter *filter = SpriteLists::EntryObject(filters_.items[i]);
    if (filter != nullptr && static_cast<MGLSpriteDrawer *>(filter) == drawer_) return static_cast<int32_t>(i);
  }
  return -1;
}

MGLSprite *MGLSprite::GetChildAt(uint32_t index) const {
  return index < children_.count ? SpriteLists::EntryObject(children_.items[index]) : nullptr;
}

bool MGLSprite::IsOwnedChildAt(uint32_t index) const {
  return index < children_.count && SpriteLists::IsOwnedEntry(children_.items[index]);
}

MGLSpriteFilter *MGLSprite::GetFilterAt(uint32_t index) const {
  return index < filters_.count ? SpriteLists::EntryObject(filters_.items[index]) : nullptr;
}

MGLSpriteTimer *MGLSprite::GetTimerAt(uint32_t index) const {
  return index < timers_.count ? SpriteLists::EntryObject(timers_.items[index]) : nullptr;
}

MGLImageObject *MGLSprite::GetImage() const { return image_.Get(); }

MGLImageObject *MGLSprite::GetLeftImage() const { return leftImage_.Get(); }

void MGLSprite::SetClickableRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  clickable_[0] = x;
  clickable_[1] = y;
  clickable_[2] = width;
  clickable_[3] = height;
}

MGLSprite *MGLSprite::GetParent() { return parent_.Get(); }

int32_t MGLSprite::FindChildIndex(MGLSprite *child) const {
  if (child == nullptr) return -1;
  // A child is listed once, from the newest end, so that children made and dropped in bulk
  // (particles) are found at once. The entry the child was inserted with is looked for by its
  // address first: a plain comparison over the list, where reading each entry's sprite would
  // touch every entry, which for thousands of sprites let go in any order is the whole cost.
  if (const void *entry = child->entryInParent_) {
    const uint32_t last = lastFoundChild_;
    if (last < children_.count && children_.items[last] == entry &&
        SpriteLists::EntryObject(children_.items[last]) == child) {
      return static_cast<int32_t>(last);
    }
    for (uint32_t i = children_.count; i-- > 0;) {
      if (children_.items[i] == entry && SpriteLists::EntryObject(children_.items[i]) == child) {
        lastFoundChild_ = i;
        return static_cast<int32_t>(i);
      }
    }
  }
  for (uint32_t i = children_.count; i-- > 0;) {
    if (SpriteLists::EntryObject(children_.items[i]) == child) return static_cast<int32_t>(i);
  }
  return -1;
}

void MGLSprite::InsertChildEntry(MGLSprite *child, bool owned, bool afterEqual) {
  const int32_t p = child->priority_;
  const int32_t count = static_cast<int32_t>(children_.count);
  int32_t index = count;
  if (afterEqual) {
    for (int32_t i = 0; i < count; ++i) {
      MGLSprite *entry = GetChildAt(static_cast<uint32_t>(i));
      if (entry != nullptr && entry->priority_ > p) {
        index = i;
        break;
      }
    }
  } else {
    int32_t lo = 0;
    int32_t hi = count;
    bool linear = false;
    bool found = false;
    while (lo <= hi) {
      const int32_t mid = (lo + hi) / 2;
      MGLSprite *entry = mid < count ? GetChildAt(static_cast<uint32_t>(mid)) : nullptr;
      if (entry == nullptr) {
        linear = true;
        break;
      }
      if (entry->priority_ == p) {
        index = mid;
        found = true;
        break;
      }
      if (entry->priority_ > p) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    if (linear) {
      index = hi + 1;
      for (int32_t i = lo; i <= hi && i < count; ++i) {
        MGLSprite *entry = GetChildAt(static_cast<uint32_t>(i));
        if (entry != nullptr && entry->priority_ >= p) {
          index = i;
          break;
        }
      }
    } else if (!found) {
      index = lo;
    }
    if (index > count) index = count;
    if (index < 0) index = 0;
  }
  SpriteRef *entry = owned ? SpriteLists::MakeOwnedEntry(child) : SpriteLists::MakeDirectEntry(child);
  children_.InsertAt(static_cast<uint32_t>(index), entry);
  child->parent_ = this;
  child->entryInParent_ = entry;
  if (childBoundsValid_ && child->visible_) {
    UpdateAreaScope measuring;
    MGLSpriteRect area{0, 0, -1, -1};
    if (child->GetRectangle(&area)) GrowChildBounds(&area);
  }
}

void MGLSprite::AddChild(MGLSprite *child) { MoveInChild(child, false); }

// AddChild and AppendChild: the child is taken from another parent first. Its leave and focus
// handlers may let go of it or of this sprite: both are held for the move.
void MGLSprite::MoveInChild(MGLSprite *child, bool afterEqual) {
  if (child == nullptr || child->parent_.Get() == this || SpriteClosesLoop(this, child)) return;
  MGLObjectHold self(this);
  MGLObjectHold held(child);
  SpriteLists::LockScope hold(this, __LINE__);
  bool owned = false;
  if (MGLSprite *other = child->parent_.Get()) {
    // A child the other parent owned (nothing else does) is handed back to this move: it stays
    // owned, by this sprite. One that ended in the other's handlers is not added.
    const SpriteRef alive(child);
    other->DetachChildHandingBack(child, &owned);
    if (alive.Get() != child) return;
  }
  InsertChildEntry(child, owned, afterEqual);
  PostUpdateKeepingChildBounds();
}

void MGLSprite::AddOwnedChild(MGLSprite *child) {
  if (child == nullptr || child->parent_.Get() == this || SpriteClosesLoop(this, child)) return;
  SpriteLists::LockScope hold(this, __LINE__);
  if (child->parent_.Get() != nullptr) {
    // A child of another parent stays there; its copy is added instead.
    MGLObject *made = child->Duplicate();
    child = BSLCast<MGLSprite>(made);
    if (child == nullptr) {
      delete made;
      return;
    }
  }
  InsertChildEntry(child, true, false);
  PostUpdateKeepingChildBounds();
}

void MGLSprite::AppendChild(MGLSprite *child) { MoveInChild(child, true); }

void MGLSprite::UnlinkChild(MGLSprite *child) {
  child->parent_.Detach();
  for (uint32_t i = 0; i < hover_.count; ++i) {
    if (SpriteLists::EntryObject(hover_.items[i]) == child) {
      hover_.items[i]->Detach();
      child->OnMouseLeave(0);
    }
  }
  if (keyFocus_.Get() == child) {
    keyFocus_.Detach();
    child->OnKillFocus();
  }
  if (capture_.Get() == child) {
    capture_.Detach();
    child->OnCaptureReleased();
  }
}

MGLSprite *MGLSprite::DetachChild(MGLSprite *child) { return DetachChildHandingBack(child, nullptr); }

// The child's leave and focus handlers (a button's status listener may be a script) may let go
// of it or of this sprite; both are held until the removal is done with them.
MGLSprite *MGLSprite::DetachChildHandingBack(MGLSprite *child, bool *handedBack) {
  if (handedBack != nullptr) *handedBack = false;
  MGLObjectHold self(this);
  MGLObjectHold held(child);
  SpriteLists::LockScope hold(this, __LINE__);
  const int32_t index = FindChildIndex(child);
  if (index < 0) return nullptr;
  UnlinkChild(child);
  PostChildArea(child);
  // The walk may have moved the entry; look it up again.
  const int32_t at = FindChildIndex(child);
  if (at < 0) return child;
  SpriteRef *entry = children_.items[at];
  if (SpriteLists::IsOwnedEntry(entry)) {
    BSLObject *taken = SpriteLists::TakeOutOfHolder(entry);
    if (BSLCast<MGLSprite>(taken) == nullptr) {
      delete taken;
    } else if (handedBack != nullptr) {
      *handedBack = true;
    }
  }
  children_.RemoveBetween(static_cast<uint32_t>(at), 1);
  return child;
}

bool MGLSprite::RemoveChild(MGLSprite *child) {
  MGLObjectHold self(this);
  MGLObjectHold held(child);
  SpriteLists::LockScope hold(this, __LINE__);
  const int32_t index = FindChildIndex(child);
  if (index < 0) return false;
  UnlinkChild(child);
  PostChildArea(child);
  const int32_t at = FindChildIndex(child);
  if (at >= 0) children_.RemoveBetween(static_cast<uint32_t>(at), 1);
  return true;
}

void MGLSprite::ReleaseChildLinks() {
  SpriteLists::LockScope hold(this, __LINE__);
  childBoundsValid_ = false;
  for (uint32_t i = 0; i < children_.count; ++i) {
    if (MGLSprite *child = GetChildAt(i)) child->parent_.Detach();
  }
  hover_.RemoveAll();
  keyFocus_.Detach();
  capture_.Detach();
  for (uint32_t i = 0; i < children_.count; ++i) {
    BSLObject *taken = SpriteLists::TakeOutOfHolder(children_.items[i]);
    (void)taken;  // the children stay alive; whoever else holds them keeps them
  }
  children_.RemoveAll();
  PostUpdate(nullptr);
}

void MGLSprite::PostChildArea(MGLSprite *child) {
  MGLSpriteRect rect{0, 0, -1, -1};
  bool measured = false;
  {
    UpdateAreaScope measuring;
    measured = child->GetRectangle(&rect);
  }
  // The children that stay are covered by the kept union: it shrinks at the next measurement.
  if (measured) {
    PostUpdate(&rect);
  } else {
    PostUpdateKeepingChildBounds();
  }
}

void MGLSprite::DropAllChildren() {
  childBoundsValid_ = false;
  for (uint32_t i = 0; i < children_.count; ++i) {
    if (MGLSprite *child = GetChildAt(i)) child->parent_.Detach();
  }
  hover_.RemoveAll();
  keyFocus_.Detach();
  capture_.Detach();
  children_.RemoveAll();
}

void MGLSprite::RemoveAllChildren() {
  SpriteLists::LockScope hold(this, __LINE__);
  DropAllChildren();
  PostUpdate(nullptr);
}

void MGLSprite::ChangePriority(int32_t priority) {
  MGLSprite *parent = parent_.Get();
  if (parent == nullptr) {
    priority_ = priority;
    return;
  }
  if (priority == priority_) return;
  // Taken out and put back: its leave and focus handlers may let go of it or of the parent,
  // which are held for the move.
  MGLObjectHold self(this);
  MGLObjectHold parentKept(parent);
  SpriteLists::LockScope hold(this, __LINE__);
  bool owned = false;
  {
    SpriteLists::LockScope parentHold(parent, __LINE__);
    const int32_t index = parent->FindChildIndex(this);
    owned = index >= 0 && SpriteLists::IsOwnedEntry(parent->children_.items[index]);
  }
  parent->DetachChild(this);
  priority_ = priority;
  if (owned) {
    parent->AddOwnedChild(this);
  } else {
    parent->AddChild(this);
  }
}

MGLSprite *MGLSprite::FindSprite(const wchar_t *path) {
  if (path == nullptr || path[0] == 0) return this;
  uint32_t headLength = 0;
  while (path[headLength] != 0 && path[headLength] != L'\\') ++headLength;
  const bool hasRest = path[headLength] == L'\\';
  const wchar_t *rest = hasRest ? path + headLength + 1 : nullptr;
  for (uint32_t i = 0; i < children_.count; ++i) {
    MGLSprite *child = GetChildAt(i);
    if (child == nullptr || !SpriteIdEquals(child->id_, path, headLength)) continue;
    return hasRest ? child->FindSprite(rest) : child;
  }
  for (uint32_t i = 0; i < children_.count; ++i) {
    MGLSprite *child = GetChildAt(i);
    if (child == nullptr || !child->PassesIdsThrough()) continue;
    if (MGLSprite *found = child->FindSprite(path)) return found;
  }
  return nullptr;
}

}  // namespace MovenaGL
