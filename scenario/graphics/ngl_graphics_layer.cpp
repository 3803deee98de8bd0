/*
 * Implements a sprite that carries a layer style, a queue of move keys and held parameters, and
 * that fades from one picture to the next. StartMove turns the queue into an action for the base
 * sprite to play; HasRunningMoves and FinishMoves watch it and end it. In a buffered layer
 * LoadLayerImage puts each picture into a child holder, and OnTimer removes the old holder once
 * its fade has ended. LoadLayerImage, OnTimer and LoadObject change the two holder links under
 * SSystem::ReferenceLock. The links are not saved: loading and copying find the holders again by
 * id.
 */
#include "scenario/graphics/ngl_graphics_layer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "system/thread/system_locks.h"

namespace SellundraGL {

using MovenaGL::MGLSprite;
using MovenaGL::SpriteStream::ReadBytes;
using MovenaGL::SpriteStream::ReadValue;
using MovenaGL::SpriteStream::WriteBytes;
using MovenaGL::SpriteStream::WriteValue;

BSL_IMPLEMENT_CREATABLE_CLASS(NGLGraphicsLayer, "SellundraGL::NGLGraphicsLayer", NGLGraphicsLayer::Create,
                              MovenaGL::MGLSprite)

namespace {

// The largest buffer side a style may ask for: a style read from a game's configuration never
// makes the device allocate more than one large texture's worth.
constexpr int32_t kMaxBufferSide = 8192;

// Locks the sprite for the length of a scope, so every return path unlocks it. It cannot be
// copied, because a copy would unlock a second time. The sprite must outlive the hold.
class SpriteHold {
 public:
  SpriteHold(MGLSprite *sprite, int32_t line) : sprite_(sprite) {
    sprite_->LockAt(NGLGraphicsLayer::kLockSource, line, -1);
  }
  ~SpriteHold() { sprite_->Unlock(); }
  SpriteHold(const SpriteHold &) = delete;
  SpriteHold &operator=(const SpriteHold &) = delete;

 private:
  MGLSprite *sprite_;
};

struct LayerTypeName {
  const wchar_t *name;
  int32_t type;
};
// The image holder type has no name here, so a lookup by name cannot give it; LoadLayerImage sets
// it directly.
constexpr LayerTypeName kLayerTypeNames[] = {
    {L"layer", layerPlain},         {L"buf_layer", layerBuffered}, {L"layer_set", layerSet},
    {L"fb_vram", layerFrameVram}, {L"fb_ram", layerFrameRam},    {L"fb_cpu", layerFrameCpu},
};

// The four types that own a buffer. Plain layers, layer sets and image holders do not.
bool IsBufferedType(int32_t type) {
  return type == layerBuffered || type == layerFrameVram || type == layerFrameRam || type == layerFrameCpu;
}

// A sized record: min(size, capacity) bytes read, the rest skipped.
void ReadSizedRecord(SSystem::SFileInterface *stream, void *record, uint32_t capacity) {
  // With a capacity of 40, a stored size of 48 reads 40 bytes and skips 8, while a size of 32
  // fills the first 32 and leaves the last 8 as they were. The bytes pass through a temporary, so
  // a failed read leaves the record untouched.
  uint32_t size = 0;
  if (!ReadValue(stream, &size)) return;
  const uint32_t take = std::min(size, capacity);
  std::vector<uint8_t> bytes(take);
  if (!ReadBytes(stream, bytes.data(), take)) return;
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t *>(record));
  if (size > capacity) {
    const uint64_t skip = size - capacity;
    stream->Seek(static_cast<int64_t>(skip), SSystem::SeekCurrent);
  }
}

}  // namespace

int32_t LayerTypeOfName(const wchar_t *name, int32_t fallback) {
  if (name == nullptr) return fallback;
  for (const LayerTypeName &entry : kLayerTypeNames) {
    // The names must match exactly, case included; an unknown name gives the fallback, as a null
    // one does.
    if (std::wcscmp(entry.name, name) == 0) return entry.type;
  }
  return fallback;
}


// The layer.

NGLGraphicsLayer::NGLGraphicsLayer() = default;

// The holder links are not among the copied members, because the source's links point to the
// source's own children.
NGLGraphicsLayer::NGLGraphicsLayer(const NGLGraphicsLayer &source)
    : MGLSprite(source),
      style_(source.style_),
      held_(source.held_),
      heldParameters_(source.heldParameters_),
      keys_(source.keys_) {
  // The copied children include the copied holders: link them, so that the next image of a
  // copied buffered layer fades the copy's own holder out instead of keeping it forever.
  imageHolder_ = BSLCast<NGLGraphicsLayer>(FindSprite(kImageHolderId));
  outgoingHolder_ = BSLCast<NGLGraphicsLayer>(FindSprite(kOutgoingHolderId));
}

NGLGraphicsLayer::~NGLGraphicsLayer() {
  // Dropped here so that the links no longer point to the holders when the base class's destructor
  // begins.
  imageHolder_.Detach();
  outgoingHolder_.Detach();
}

MovenaGL::MGLObject *NGLGraphicsLayer::Duplicate() { return new NGLGraphicsLayer(*this); }

void NGLGraphicsLayer::SetHeld(const NGLLayerParameters &parameters) {
  held_ = true;
  heldParameters_ = parameters;
}

// Changes only the stored position and leaves held_ alone; GetCurrentParameters uses it only while
// held_ is set.
void NGLGraphicsLayer::SetHeldPosition(float x, float y) {
  heldParameters_.x = x;
  heldParameters_.y = y;
}

void NGLGraphicsLayer::AddMoveKey(const NGLLayerMoveKey &key) { keys_.push_back(key); }

void NGLGraphicsLayer::ApplyLayerType(MGLSprite *sprite, const NGLLayerStyle &style, MovenaGL::S3DRenderDevice *device) {
  SpriteHold hold(sprite, __LINE__);
  const int32_t type = style.layerType;
  if (!IsBufferedType(type)) {
    sprite->ReleaseBuffer();
    return;
  }
  // A buffer that already has the style's size is kept, and with it what has been drawn there.
  if (sprite->IsBuffered()) {
    MovenaGL::MGLImageBufferInfo info{};
    MovenaGL::MGLImageObject *image = sprite->GetImage();
    if (image != nullptr && image->GetImageInfo(&info) == 0 && static_cast<int64_t>(info.width) == style.width &&
        static_cast<int64_t>(info.height) == style.height) {
      return;
    }
  }
  // Released before the size is tested, so a style with an unusable size leaves the sprite without
  // a buffer. A side of 8192 is still accepted, 8193 is not.
  sprite->ReleaseBuffer();
  if (style.width <= 0 || style.height <= 0 || style.width > kMaxBufferSide || style.height > kMaxBufferSide) {
    return;
  }
  if (sprite->CreateBuffer(static_cast<uint32_t>(style.width), static_cast<uint32_t>(style.height), 0, 32,
                   type == layerFrameVram ? 256 : 0, false, false, 1) != 0) {
    return;
  }
  // A renderer is attached only after the buffer has been made. Without a device, or for the CPU
  // type, the buffer stays without one.
  if (device != nullptr && type != layerFrameCpu) sprite->SetBufferRenderContext(device->NewRenderer(), true);
}

NGLLayerParameters NGLGraphicsLayer::ParametersOf(const MGLSprite &sprite) {
  const Parameter &p = sprite.GetParameter();
  NGLLayerParameters out;
  out.x = static_cast<float>(p.vDst[0]);
  out.y = static_cast<float>(p.vDst[1]);
  out.zoomX = static_cast<float>(p.vZoom[0]);
  out.zoomY = static_cast<float>(p.vZoom[1]);
  out.rotation = static_cast<float>(p.zAngle);
  out.transparency = p.nTransparency;
  out.filter = static_cast<int32_t>(p.paramFilter);
  out.filter2 = static_cast<int32_t>(p.paramFilter2);
  return out;
}

NGLLayerParameters NGLGraphicsLayer::GetCurrentParameters() {
  // Held parameters come first, then the last queued key, then the sprite itself. During an
  // absolute move the sprite shows a point on the way, while the held values already give its end,
  // so a new move can continue from there.
  if (held_) return heldParameters_;
  if (!keys_.empty()) return keys_.back().parameters;
  return ParametersOf(*this);
}

void NGLGraphicsLayer::SetLayerParameters(const NGLLayerParameters &p) {
  SetPosition(p.x, p.y);
  SetZoom(p.zoomX, p.zoomY);
  SetRotation(p.rotation);
  SetTransparency(p.transparency);
  {
    SpriteHold hold(this, __LINE__);
    // The filter fields are written directly, so the update is posted by hand, once for both and
    // only if one has changed.
    bool changed = false;
    if (param_.paramFilter != static_cast<uint32_t>(p.filter)) {
      param_.paramFilter = static_cast<uint32_t>(p.filter);
      changed = true;
    }
    if (param_.paramFilter2 != static_cast<uint32_t>(p.filter2)) {
      param_.paramFilter2 = static_cast<uint32_t>(p.filter2);
      changed = true;
    }
    if (changed) PostUpdate(nullptr);
  }
  // Keeps the held values in step with the sprite; without this, GetCurrentParameters would still
  // answer with the old ones. It does not start holding.
  if (held_) heldParameters_ = p;
}

// Returns 0 on success. Plain layers and holders load into themselves and ignore the fade,
// buffered layers cross-fade through child holders, and other types answer 1 without loading.
int32_t NGLGraphicsLayer::LoadLayerImage(const wchar_t *path, uint32_t fadeMs) {
  const int32_t type = style_.layerType;
  if (type == layerPlain || type == layerImageHolder) return LoadImage(path);
  if (type != layerBuffered) return 1;

  auto *holder = new NGLGraphicsLayer;
  NGLLayerStyle style = style_;
  style.layerType = layerImageHolder;
  holder->style_ = style;
  {
    SpriteHold hold(holder, __LINE__);
    holder->SetCenterPosition(style.pivotX, style.pivotY);
    const Parameter &p = holder->GetParameter();
    holder->SetPosition(p.vDst[0] + style.offsetX, p.vDst[1] + style.offsetY);
    holder->SetHeldPosition(static_cast<float>(holder->GetParameter().vDst[0]),
                            static_cast<float>(holder->GetParameter().vDst[1]));
    holder->SetId(SSystem::SString(kImageHolderId));
  }
  // The new holder is loaded before the layer's children are touched, so a failed load leaves the
  // current picture in place.
  if (holder->LoadImage(path) != 0) {
    delete holder;
    return 1;
  }

  NGLGraphicsLayer *old = nullptr;
  {
    SpriteHold hold(this, __LINE__);
    // A new picture may come while the last two are still crossing. The older one is then removed
    // at once, so no more than two holders remain. Its link is dropped before the child goes.
    if (NGLGraphicsLayer *outgoing = outgoingHolder_.Get()) {
      {
        SSystem::SCriticalSection::ScopedLock links(SSystem::ReferenceLock);
        outgoingHolder_.Detach();
      }
      RemoveChild(outgoing);
    }
    old = imageHolder_.Get();
    if (old != nullptr) {
      // The old holder gives up its id, so a search for the image holder finds the new one.
      old->SetId(SSystem::SString(kOutgoingHolderId));
      old->ChangePriority(0);
      old->ModifyDrawFlags(0x80000000u, 0xFF000000u);
      // Its running actions end before its parameters are read, so the new holder does not take
      // over a state from the middle of a move.
      old->FlushAction();
      holder->SetLayerParameters(old->GetCurrentParameters());
    }
    SSystem::SCriticalSection::ScopedLock links(SSystem::ReferenceLock);
    // On the first picture old is null, and so is the outgoing link. The current holder has to be
    // taken as old before its link is overwritten here.
    outgoingHolder_ = old;
    imageHolder_ = holder;
  }

  holder->ChangePriority(1);
  // 256 is fully transparent and 0 opaque: the new holder goes from 256 to 0 while the old one
  // goes to 256 in the same time.
  holder->SetTransparency(256);
  holder->SetVisible(true);
  auto *fadeIn = new MovenaGL::MGLSpriteAction;
  fadeIn->SetTransparencyTo(holder, 0);
  fadeIn->duration = fadeMs;
  holder->AddAction(fadeIn);
  AddOwnedChild(holder);
  if (old != nullptr) {
    auto *fadeOut = new MovenaGL::MGLSpriteAction;
    fadeOut->SetTransparencyTo(old, 256);
    fadeOut->duration = fadeMs;
    old->AddAction(fadeOut);
  }
  return 0;
}

// Follows a dotted path one name at a time: "a.b" finds "a" below start, then "b" below that. An
// empty path gives start itself, and "a." gives "a" if it is a graphics layer. A missing step
// gives null.
MGLSprite *NGLGraphicsLayer::FindLayerByPath(MGLSprite *start, const wchar_t *path) {
  if (start == nullptr) return nullptr;
  MGLSprite *current = start;
  std::wstring rest(path != nullptr ? path : L"");
  while (true) {
    if (rest.empty()) return current;
    const size_t dot = rest.find(L'.');
    if (dot == std::wstring::npos) return current->FindSprite(rest.c_str());
    const std::wstring head = rest.substr(0, dot);
    MGLSprite *found = current->FindSprite(head.c_str());
    if (found == nullptr) return nullptr;
    rest.erase(0, dot + 1);
    // Below a sprite of another class the path is no longer split: for "a.b.c" with such an "a",
    // the name searched for is "b.c" as a whole.
    if (BSLCast<NGLGraphicsLayer>(found) == nullptr) return found->FindSprite(rest.c_str());
    current = found;
  }
}

namespace {

bool HasOnceAction(MGLSprite *sprite) {
  for (uint32_t i = 0; i < sprite->GetActionCount(); ++i) {
    MGLSprite::Action *action = sprite->GetActionAt(i);
    if (action != nullptr && action->type == MGLSprite::Action::actionOnce) return true;
  }
  return false;
}

}  // namespace

// Both walks keep their own stack: a tree that commands built may be deeper than the
// machine's stack would allow.
bool NGLGraphicsLayer::HasRunningMoves(bool recursive) {
  if (HasOnceAction(this)) return true;
  if (!recursive) return false;
  std::vector<MGLSprite *> pending{this};
  while (!pending.empty()) {
    MGLSprite *sprite = pending.back();
    pending.pop_back();
    for (uint32_t i = 0; i < sprite->GetChildCount(); ++i) {
      MGLSprite *child = sprite->GetChildAt(i);
      if (child == nullptr) continue;
      // Children of any class are asked for moves, but the walk goes deeper only through graphics
      // layers.
      if (HasOnceAction(child)) return true;
      if (BSLCast<NGLGraphicsLayer>(child) != nullptr) pending.push_back(child);
    }
  }
  return false;
}

void NGLGraphicsLayer::FinishMoves(bool recursive, bool all) {
  SpriteHold hold(this, __LINE__);
  std::vector<MGLSprite *> pending{this};
  while (!pending.empty()) {
    MGLSprite *sprite = pending.back();
    pending.pop_back();
    if (all) {
      sprite->FlushAction();
    } else {
      sprite->FlushActionsOfType(MGLSprite::Action::actionOnce);
    }
    // Goes down the same way as HasRunningMoves, so what a recursive check finds running, a
    // recursive finish can reach.
    if (!recursive || BSLCast<NGLGraphicsLayer>(sprite) == nullptr) continue;
    for (uint32_t i = 0; i < sprite->GetChildCount(); ++i) {
      if (MGLSprite *child = sprite->GetChildAt(i)) pending.push_back(child);
    }
  }
}

void NGLGraphicsLayer::StartMove(bool offset, uint32_t repeat) {
  SpriteHold hold(this, __LINE__);
  // No key, or a single key of an offset move, changes nothing but the queue. A single absolute
  // key is a jump to its parameters; two or more make an action.
  const size_t n = keys_.size();
  if (n == 1 && !offset) {
    FlushActionsOfType(Action::actionOnce);
    held_ = true;
    heldParameters_ = keys_[0].parameters;
    SetLayerParameters(heldParameters_);
  } else if (n >= 2) {
    FlushActionsOfType(Action::actionOnce);
    auto *move = new LayerMoveAction;
    move->type = repeat;
    // Each key's time is its own length, not a point in time: 0, 1000 and 500 give 1500 ms. The
    // sum is kept in 64 bits and capped, so many long keys cannot wrap it.
    uint64_t total = 0;
    for (const NGLLayerMoveKey &key : keys_) total += key.time;
    move->duration = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    move->keys = keys_;
    move->relative = offset;
    // A relative move adds to the channels and leaves the held parameters alone; an absolute one
    // sets the channels and holds its last key.
    if (offset) {
      move->addMask = LayerMoveAction::kChannelMask;
      AddAction(move);
    } else {
      move->setMask = LayerMoveAction::kChannelMask;
      {
        SpriteHold nested(this, __LINE__);
        // The absolute move goes first, so that relative moves stack on top of it.
        if (GetActionCount() == 0) CopyParameterInto(&baseParam_, param_);
        const uint32_t count = GetActionCount();
        SetActionAt(count, nullptr);  // grows the list by one
        // Shifts from the end so that nothing is overwritten: a, b and the new empty place become
        // a, a, b, and then the move takes the first place.
        for (uint32_t i = count; i > 0; --i) actions_[i] = actions_[i - 1];
        actions_[0] = move;
        // Progress by zero time applies the move's start now, without waiting for the next timer
        // call.
        ProgressActions(0);
      }
      held_ = true;
      heldParameters_ = keys_.back().parameters;
    }
  }
  // The action has its own copy of the keys, so the queue can be emptied for the next move.
  keys_.clear();
}

void NGLGraphicsLayer::OnTimer(uint32_t elapsed) {
  // The base class goes first, so a fade that ends in this step is already seen as ended below.
  MGLSprite::OnTimer(elapsed);
  NGLGraphicsLayer *outgoing = outgoingHolder_.Get();
  if (outgoing == nullptr || outgoing->HasRunningMoves(true)) return;
  SpriteHold hold(this, __LINE__);
  {
    SSystem::SCriticalSection::ScopedLock links(SSystem::ReferenceLock);
    // The link goes before the child, so it never points to a holder that has been removed.
    outgoingHolder_.Detach();
  }
  RemoveChild(outgoing);
}

int32_t NGLGraphicsLayer::SaveObject(SSystem::SFileInterface *stream) {
  const int32_t result = MGLSprite::SaveObject(stream);
  if (result != 0) return result;
  // The order written here is the order LoadObject reads. Each record is preceded by its size,
  // which lets ReadSizedRecord cope with a different length. The first failed write stops the
  // rest.
  const bool ok = WriteValue<uint32_t>(stream, sizeof(NGLLayerStyle)) && WriteBytes(stream, &style_, sizeof(style_)) &&
                  WriteValue<uint32_t>(stream, held_ ? 1 : 0) &&
                  WriteValue<uint32_t>(stream, sizeof(NGLLayerParameters)) &&
                  WriteBytes(stream, &heldParameters_, sizeof(heldParameters_)) && WriteLayerMoveKeys(stream, keys_);
  return ok ? 0 : 1;
}

int32_t NGLGraphicsLayer::LoadObject(SSystem::SFileInterface *stream) {
  const int32_t result = MGLSprite::LoadObject(stream);
  // Only a missing stream ends the load here; the result returned at the end is still the base
  // class's.
  if (stream == nullptr) return result;
  ReadSizedRecord(stream, &style_, sizeof(style_));
  uint32_t held = 0;
  // A failed read counts as not held, and only the lowest bit is looked at.
  held_ = ReadValue(stream, &held) && (held & 1) != 0;
  ReadSizedRecord(stream, &heldParameters_, sizeof(heldParameters_));
  // Read into a list of its own, so a failed read leaves the present keys as they are.
  std::vector<NGLLayerMoveKey> keys;
  if (ReadLayerMoveKeys(stream, keys)) keys_ = std::move(keys);
  // Both holders are searched for among the loaded children before the lock is taken, so it covers
  // only the two assignments. A holder that is not there gives a null link.
  NGLGraphicsLayer *holder = BSLCast<NGLGraphicsLayer>(FindLayerByPath(this, kImageHolderId));
  NGLGraphicsLayer *outgoing = BSLCast<NGLGraphicsLayer>(FindLayerByPath(this, kOutgoingHolderId));
  SSystem::SCriticalSection::ScopedLock links(SSystem::ReferenceLock);
  imageHolder_ = holder;
  outgoingHolder_ = outgoing;
  return result;
}

}  // namespace SellundraGL
