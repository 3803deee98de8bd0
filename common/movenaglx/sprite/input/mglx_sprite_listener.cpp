#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"

#include <cstdlib>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainMouseListener() { return new MGLSpriteMouseListener(); }
BSLObject *CreatePlainMouseStateListener() { return new MGLSpriteMouseStateListener(); }
BSLObject *CreatePlainKeyListener() { return new MGLSpriteKeyListener(); }

const MGLClassRegistration kMouseListenerRegistration(MGLSpriteMouseListener::kClassRecord);
const MGLClassRegistration kMouseStateListenerRegistration(MGLSpriteMouseStateListener::kClassRecord);
const MGLClassRegistration kKeyListenerRegistration(MGLSpriteKeyListener::kClassRecord);

uint32_t ListenerButtonOf(uint64_t flags) { return static_cast<uint32_t>((flags >> 16) & 0xFF); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMouseListener, "MovenaGL::MGLSpriteMouseListener", CreatePlainMouseListener,
                              MGLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMouseStateListener, "MovenaGL::MGLSpriteMouseStateListener",
                              CreatePlainMouseStateListener, MGLSpriteMouseListener)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteKeyListener, "MovenaGL::MGLSpriteKeyListener", CreatePlainKeyListener,
                              MGLObject)

bool MGLSpriteMouseListener::OnMouseMove(MGLSprite *, uint64_t, double, double) { return false; }
void MGLSpriteMouseListener::OnMouseLeave(MGLSprite *, uint64_t) {}
bool MGLSpriteMouseListener::OnMouseWheel(MGLSprite *, int32_t, uint64_t, double, double) { return false; }

bool MGLSpriteMouseListener::OnButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  switch (ListenerButtonOf(flags)) {
    case 0: return OnLButtonDown(sprite, flags, x, y);
    case 1: return OnRButtonDown(sprite, flags, x, y);
    case 2: return OnMButtonDown(sprite, flags, x, y);
    default: return false;
  }
}

bool MGLSpriteMouseListener::OnButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  switch (ListenerButtonOf(flags)) {
    case 0: return OnLButtonUp(sprite, flags, x, y);
    case 1: return OnRButtonUp(sprite, flags, x, y);
    case 2: return OnMButtonUp(sprite, flags, x, y);
    default: return false;
  }
}

bool MGLSpriteMouseListener::OnButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) {
  switch (ListenerButtonOf(flags)) {
    case 0: return OnLButtonDblClk(sprite, flags, x, y);
    case 1: return OnRButtonDblClk(sprite, flags, x, y);
    case 2: return OnMButtonDblClk(sprite, flags, x, y);
    default: return false;
  }
}

bool MGLSpriteMouseListener::AfterButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  switch (ListenerButtonOf(flags)) {
    case 0: return AfterLButtonDown(sprite, flags, x, y);
    case 1: return AfterRButtonDown(sprite, flags, x, y);
    case 2: return AfterMButtonDown(sprite, flags, x, y);
    default: return false;
  }
}

bool MGLSpriteMouseListener::AfterButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  switch (ListenerButtonOf(flags)) {
    case 0: return AfterLButtonUp(sprite, flags, x, y);
    case 1: return AfterRButtonUp(sprite, flags, x, y);
    case 2: return AfterMButtonUp(sprite, flags, x, y);
    default: return false;
  }
}

bool MGLSpriteMouseListener::AfterButtonDblClk(MGLSprite *sprite, uint64_t flags, double x, double y) {
  switch (ListenerButtonOf(flags)) {
    case 0: return AfterLButtonDblClk(sprite, flags, x, y);
    case 1: return AfterRButtonDblClk(sprite, flags, x, y);
    case 2: return AfterMButtonDblClk(sprite, flags, x, y);
    default: return false;
  }
}

bool MGLSpriteMouseListener::OnLButtonDown(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnLButtonUp(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnLButtonDblClk(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnRButtonDown(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnRButtonUp(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnRButtonDblClk(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnMButtonDown(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnMButtonUp(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::OnMButtonDblClk(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterLButtonDown(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterLButtonUp(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterLButtonDblClk(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterRButtonDown(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterRButtonUp(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterRButtonDblClk(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterMButtonDown(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterMButtonUp(MGLSprite *, uint64_t, double, double) { return false; }
bool MGLSpriteMouseListener::AfterMButtonDblClk(MGLSprite *, uint64_t, double, double) { return false; }

MGLSpriteMouseStateListener::~MGLSpriteMouseStateListener() {
  for (uint32_t i = 0; i < count_; ++i) delete states_[i];
  std::free(states_);
}

int64_t MGLSpriteMouseStateListener::FindStateIndex(uint32_t id) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (states_[i]->id == (id & 0xFFFF)) return i;
  }
  return -1;
}

MGLSpriteMouseStateListener::PointerState *MGLSpriteMouseStateListener::GetPointerState(uint64_t flags, double x,
                                                                                       double y) {
  const uint32_t id = static_cast<uint32_t>(flags & 0xFFFF);
  const int64_t index = FindStateIndex(id);
  PointerState *state = nullptr;
  if (index >= 0) {
    state = states_[index];
  } else {
    if (count_ == capacity_) {
      uint32_t next = (capacity_ + capacity_ / 2 + 7) & ~7u;
      if (next < ((count_ + 1 + 7) & ~7u)) next = (count_ + 1 + 7) & ~7u;
      void *block = std::realloc(states_, static_cast<size_t>(next) * sizeof(PointerState *));
      if (block == nullptr) return nullptr;
      states_ = static_cast<PointerState **>(block);
      capacity_ = next;
    }
    state = new PointerState{0, 0, id, 0, 0, 0};
    states_[count_++] = state;
  }
  state->x = x;
  state->y = y;
  return state;
}

bool MGLSpriteMouseStateListener::OnMouseMove(MGLSprite *, uint64_t flags, double x, double y) {
  GetPointerState(flags, x, y);
  return false;
}

void MGLSpriteMouseStateListener::OnMouseLeave(MGLSprite *, uint64_t flags) {
  const int64_t index = FindStateIndex(static_cast<uint32_t>(flags & 0xFFFF));
  if (index < 0) return;
  delete states_[index];
  for (uint32_t i = static_cast<uint32_t>(index); i + 1 < count_; ++i) states_[i] = states_[i + 1];
  --count_;
}

bool MGLSpriteMouseStateListener::OnButtonDown(MGLSprite *sprite, uint64_t flags, double x, double y) {
  PointerState *state = GetPointerState(flags, x, y);
  switch (ListenerButtonOf(flags)) {
    case 0:
      if (state != nullptr) state->left = 1;
      return OnLButtonDown(sprite, flags, x, y);
    case 1:
      if (state != nullptr) state->right = 1;
      return OnRButtonDown(sprite, flags, x, y);
    case 2:
      if (state != nullptr) state->middle = 1;
      return OnMButtonDown(sprite, flags, x, y);
    default:
      return false;
  }
}

bool MGLSpriteMouseStateListener::OnButtonUp(MGLSprite *sprite, uint64_t flags, double x, double y) {
  PointerState *state = GetPointerState(flags, x, y);
  switch (ListenerButtonOf(flags)) {
    case 0:
      if (state != nullptr) state->left = 0;
      return OnLButtonUp(sprite, flags, x, y);
    case 1:
      if (state != nullptr) state->right = 0;
      return OnRButtonUp(sprite, flags, x, y);
    case 2:
      if (state != nullptr) state->middle = 0;
      return OnMButtonUp(sprite, flags, x, y);
    default:
      return false;
  }
}

bool MGLSpriteKeyListener::OnKeyDown(MGLSprite *, uint32_t, uint64_t) { return false; }
bool MGLSpriteKeyListener::OnKeyUp(MGLSprite *, uint32_t, uint64_t) { return false; }
bool MGLSpriteKeyListener::OnChar(MGLSprite *, uint16_t) { return false; }
bool MGLSpriteKeyListener::OnStartComposition(MGLSprite *, MGLSpriteCompositionInfo *) { return false; }
bool MGLSpriteKeyListener::OnEndComposition(MGLSprite *) { return false; }
bool MGLSpriteKeyListener::OnCompositionString(MGLSprite *, const MGLSpriteCompositionString *) { return false; }
bool MGLSpriteKeyListener::OnCommand(MGLSprite *, const wchar_t *, int64_t, int64_t, int32_t, bool) { return false; }

}  // namespace MovenaGL
