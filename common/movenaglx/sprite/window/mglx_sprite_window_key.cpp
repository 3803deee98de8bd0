/*
 * Forwards window key, character, composition and command callbacks to a root sprite, and to a
 * listener when the tree returns false. Focus changes go to the sprite alone. Without a sprite
 * every callback does nothing, and those with a result return false, so a listener by itself
 * receives no input. Commands are first widened from UTF-16 and given a priority.
 */
#include "common/movenaglx/sprite/window/mglx_sprite_window_key.h"

#include <cwchar>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/input/mglx_sprite_listener.h"

namespace MovenaGL {

namespace {

BSLObject *CreatePlainWindowKeyInterface() { return new MGLSpriteWindowKeyInterface(); }

// Registers the class record during static initialisation; the factory above builds an instance
// with no sprite, so SetSprite has to follow before input has any effect.
const MGLClassRegistration kWindowKeyInterfaceRegistration(MGLSpriteWindowKeyInterface::kClassRecord);

// UTF-16 to wide text, a unit at a time (a pair is joined).
std::wstring WindowKeyWidenCommand(const char16_t *text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  for (const char16_t *p = text; *p != 0; ++p) {
    const char32_t unit = *p;
    // Reading p[1] stays in bounds because *p is not the terminator. The pair D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a surrogate without its partner is copied through
    // unchanged.
    if (unit >= 0xD800 && unit < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      wide.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (p[1] - 0xDC00)));
      ++p;
    } else {
      wide.push_back(static_cast<wchar_t>(unit));
    }
  }
  return wide;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteWindowKeyInterface, "MovenaGL::MGLSpriteWindowKeyInterface",
                              CreatePlainWindowKeyInterface, BSLObject)

MGLSpriteWindowKeyInterface::~MGLSpriteWindowKeyInterface() { listener_.Detach(); }

// Null takes the Detach path, the same release the destructor performs.
void MGLSpriteWindowKeyInterface::SetListener(MGLObject *listener) {
  if (listener != nullptr) {
    listener_ = listener;
  } else {
    listener_.Detach();
  }
}

MGLSpriteKeyListener *MGLSpriteWindowKeyInterface::GetListener() const {
  return BSLCast<MGLSpriteKeyListener>(listener_.Get());
}

int32_t MGLSpriteWindowKeyInterface::CommandKindOf(const wchar_t *command) {
  if (command == nullptr) return 0;
  // The match is exact and case-sensitive; any other command, or null, gets priority 0.
  for (const wchar_t *leaving : {L"ID_APP_EXIT", L"ID_APP_BACK", L"ID_APP_SUSPEND"}) {
    if (std::wcscmp(command, leaving) == 0) return kApplicationCommandKind;
  }
  return 0;
}

bool MGLSpriteWindowKeyInterface::OnKeyDown(MGLAbstractWindow *, uint32_t key, uint32_t flags) {
  if (sprite_ == nullptr) return false;
  if (sprite_->OnKeyDown(key, flags)) return true;
  // Looked up only after the tree has declined, so a listener installed or cleared by the sprite's
  // own handler is already taken into account.
  MGLSpriteKeyListener *listener = GetListener();
  return listener != nullptr && listener->OnKeyDown(sprite_, key, flags);
}

bool MGLSpriteWindowKeyInterface::OnKeyUp(MGLAbstractWindow *, uint32_t key, uint32_t flags) {
  if (sprite_ == nullptr) return false;
  if (sprite_->OnKeyUp(key, flags)) return true;
  MGLSpriteKeyListener *listener = GetListener();
  return listener != nullptr && listener->OnKeyUp(sprite_, key, flags);
}

void MGLSpriteWindowKeyInterface::OnSetFocus(MGLAbstractWindow *) {
  if (sprite_ != nullptr) sprite_->OnSetFocus();
}

void MGLSpriteWindowKeyInterface::OnKillFocus(MGLAbstractWindow *) {
  if (sprite_ != nullptr) sprite_->OnKillFocus();
}

bool MGLSpriteWindowKeyInterface::OnChar(MGLAbstractWindow *, uint32_t character) {
  if (sprite_ == nullptr) return false;
  // The tree and the listener both receive a single 16-bit unit; the upper half of the window's
  // value is dropped.
  const auto unit = static_cast<uint16_t>(character & 0xFFFF);
  if (sprite_->OnChar(unit)) return true;
  MGLSpriteKeyListener *listener = GetListener();
  return listener != nullptr && listener->OnChar(sprite_, unit);
}

bool MGLSpriteWindowKeyInterface::OnStartComposition(MGLAbstractWindow *, void *value) {
  if (sprite_ == nullptr) return false;
  // The window passes an untyped pointer, so the caller must supply an MGLSpriteCompositionInfo;
  // nothing here checks it.
  auto *info = static_cast<MGLSpriteCompositionInfo *>(value);
  if (sprite_->OnStartComposition(info)) return true;
  MGLSpriteKeyListener *listener = GetListener();
  return listener != nullptr && listener->OnStartComposition(sprite_, info);
}

bool MGLSpriteWindowKeyInterface::OnEndComposition(MGLAbstractWindow *) {
  if (sprite_ == nullptr) return false;
  if (sprite_->OnEndComposition()) return true;
  MGLSpriteKeyListener *listener = GetListener();
  return listener != nullptr && listener->OnEndComposition(sprite_);
}

bool MGLSpriteWindowKeyInterface::OnCompositionString(MGLAbstractWindow *, const wchar_t *text) {
  if (sprite_ == nullptr) return false;
  // The flag is 1 only when there is text, which lets a receiver tell null from a string. The
  // struct lives on the stack, so its address is valid only during these calls.
  const MGLSpriteCompositionString composition{text != nullptr ? 0x1u : 0u, text};
  if (sprite_->OnCompositionString(&composition)) return true;
  MGLSpriteKeyListener *listener = GetListener();
  return listener != nullptr && listener->OnCompositionString(sprite_, &composition);
}

bool MGLSpriteWindowKeyInterface::OnCommand(MGLAbstractWindow *, const char16_t *command, uint64_t parameter,
                                            uint64_t notification) {
  if (sprite_ == nullptr) return false;
  // Kept in a local because both the tree and the listener are given pointers into it; neither may
  // keep them after this call returns.
  const std::wstring id = WindowKeyWidenCommand(command);
  const int32_t kind = CommandKindOf(id.c_str());
  const auto param = static_cast<int64_t>(parameter);
  const auto code = static_cast<int64_t>(notification);
  if (sprite_->OnCommand(id.c_str(), param, code, kind, false)) return true;
  MGLSpriteKeyListener *listener = GetListener();
  return listener != nullptr && listener->OnCommand(sprite_, id.c_str(), param, code, kind, false);
}

}  // namespace MovenaGL
