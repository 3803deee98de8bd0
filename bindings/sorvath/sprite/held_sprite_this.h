// `this` of a sprite native whose engine work runs outside the sprite lock (files, buffers,
// text, movies, edits, messages): looked up under the system lock, where a tick deletes the
// sprites whose last owner a timer let go of, and then held through its owner for the rest of
// the native, so that an owner let go of meanwhile ends the sprite only after the native. A
// sprite the engine owns itself has no owner to hold.
#pragma once

#include <optional>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "common/movenagl/object/mgl_object_hold.h"

namespace Sorvath {

template <class T>
class HeldSpriteThis {
 public:
  // Null (after the null exception) when this holds no T.
  explicit HeldSpriteThis(LNativeArgs &args) {
    SystemLockScope lookup;
    m_pObject = args.NeedEngineObject<T>();
    if (m_pObject != nullptr) m_hold.emplace(m_pObject);
  }
  HeldSpriteThis(const HeldSpriteThis &) = delete;
  HeldSpriteThis &operator=(const HeldSpriteThis &) = delete;

  T *Get() const { return m_pObject; }

 private:
  T *m_pObject = nullptr;
  std::optional<MovenaGL::MGLObjectHold> m_hold;
};

}  // namespace Sorvath
