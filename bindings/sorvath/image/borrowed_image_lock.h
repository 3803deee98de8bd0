// Image natives over images a script may only borrow (a sprite's shown image, as
// getAttachedImage gives it): the engine frees such an image under the system lock when its
// sprite lets go of it (a new image, buffer or animator, or a button's status change on the
// input thread). A native that names one takes that lock before it looks its images up and
// keeps it until it is done. Images the script owns live as long as their wrappers and take no
// lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "sorvath/vm/l_argument_reader.h"

namespace Sorvath {

// Whether the engine-side object follows an engine-kept object, which the engine may free. An
// owning reference (derived from the following one) keeps its object.
inline bool IsBorrowedEngineObject(const std::shared_ptr<Object> &held) {
  auto *reference = dynamic_cast<LReference *>(held.get());
  return reference != nullptr && dynamic_cast<LOwningReference *>(reference) == nullptr;
}

class BorrowedImageLock {
 public:
  // The image arguments at these positions (`this` is 0), read before any lookup.
  BorrowedImageLock(LContext &context, std::initializer_list<uint64_t> positions) {
    for (const uint64_t position : positions) {
      if (Borrows(context, position)) {
        m_lock.emplace();
        return;
      }
    }
  }
  BorrowedImageLock(const BorrowedImageLock &) = delete;
  BorrowedImageLock &operator=(const BorrowedImageLock &) = delete;

  // Also taken when one of these engine-side objects is borrowed (images read from an array),
  // before any of them is looked up.
  void TakeForAnyOf(const std::vector<std::shared_ptr<Object>> &held) {
    if (m_lock) return;
    for (const std::shared_ptr<Object> &each : held) {
      if (IsBorrowedEngineObject(each)) {
        m_lock.emplace();
        return;
      }
    }
  }

  // Whether the image argument at the position is borrowed (read without any lock).
  static bool Borrows(LContext &context, uint64_t position) {
    LArgumentReader peek(context, position);
    return IsBorrowedEngineObject(peek.NextNativeObject());
  }

 private:
  std::optional<SystemLockScope> m_lock;
};

// `this` of an image native, under the lock when it is borrowed (null after the null exception).
class ImageThis {
 public:
  explicit ImageThis(LNativeArgs &args)
      : m_lock(args.Context(), {0}), m_pImage(args.NeedEngineObject<MovenaGL::MGLImageObject>()) {}
  ImageThis(const ImageThis &) = delete;
  ImageThis &operator=(const ImageThis &) = delete;

  MovenaGL::MGLImageObject *Get() const { return m_pImage; }

 private:
  BorrowedImageLock m_lock;
  MovenaGL::MGLImageObject *m_pImage;
};

}  // namespace Sorvath
