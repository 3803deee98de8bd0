// The buffer locks scripts hold open on images, so that an unlock through any wrapper of an
// image ends its innermost lock and releasing the pixels cuts every pointer into them.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace SSystem {
class SObject;
}
namespace MovenaGL {
class MGLImageObject;
}

namespace Sorvath {

class LArrayBufAlias;
class LReference;
class Object;

// One lock a script took on an image, through whichever wrapper: a painter's target wrapper
// shares the image with its owner's, and an unlock through either ends the innermost lock.
struct ScriptLock {
  std::weak_ptr<LArrayBufAlias> pointer;
  // The owning reference the lock went through (it undoes its own open locks on dispose).
  std::weak_ptr<Object> taker;
  // Cleared when the image dies: a later image at the same address inherits none of its locks.
  std::shared_ptr<LReference> watch;
};

// The locks scripts hold open on each image, oldest first. The locks of images that died with
// locks open are swept: those of one image whenever it is met, all of them whenever the map has
// doubled since the last sweep, so a long game's map stays as large as its live locked images.
class OpenImageLocks {
 public:
  static OpenImageLocks &Of();

  // The object an image's locks are kept under: the innermost image object, which holds the
  // pixels and the locks whichever handle a script went through, and is the one told when its
  // pixels go (a handle's inner object may be replaced or freed while the handle stays).
  static SSystem::SObject *KeyOf(MovenaGL::MGLImageObject *image);

  std::shared_ptr<ScriptLock> Add(SSystem::SObject *image, const std::shared_ptr<LArrayBufAlias> &pointer,
                                  const std::shared_ptr<Object> &taker);
  // The innermost lock ended: its pointer is cut, and the owner it went through forgets the
  // step that would have undone it.
  void EndNewest(const SSystem::SObject *image);
  // Ends lock when it is still open (no unlock through another wrapper came first).
  bool End(const SSystem::SObject *image, const std::shared_ptr<ScriptLock> &lock);
  // The pixels go: every pointer is cut, while the locks themselves stay open.
  void CutAllPointers(const SSystem::SObject *image);

  // How many images have an entry (the live ones and the dead ones not swept yet).
  size_t CountImages();

 private:
  using Locks = std::vector<std::shared_ptr<ScriptLock>>;

  static void TakeDead(Locks &open, Locks &dead);
  void SweepDead(Locks &dead);
  // Outside the lock: a pointer lets its owner go, and with it perhaps the image.
  static void CutPointers(const Locks &locks);

  std::mutex m_mutex;
  std::unordered_map<const SSystem::SObject *, Locks> m_mapOpen;
  size_t m_nSweepAt = 0;
};

}  // namespace Sorvath
