#include "bindings/sorvath/image/open_image_locks.h"

#include <algorithm>

#include "bindings/sorvath/frame/l_array_buf_alias.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/l_reference.h"
#include "common/movenagl/image/mgl_image_object.h"

namespace Sorvath {

namespace {

// The map is swept once it holds this many images, and then whenever it has doubled.
constexpr size_t kFirstSweep = 64;

// Handles nest no deeper than this; a longer chain is taken as a loop and ends there.
constexpr int kMaxHandleDepth = 16;

// Pixels the engine frees or moves (a sprite letting go of the image a script borrowed, or
// making its buffer anew) take the pointers into them along, as a script's own release does,
// before they go.
void CutPointersOfGoingPixels(MovenaGL::MGLImageObject *image) { OpenImageLocks::Of().CutAllPointers(image); }

}  // namespace

OpenImageLocks &OpenImageLocks::Of() {
  static OpenImageLocks *all = [] {
    MovenaGL::MGLImageObject::SetPixelsGoHook(&CutPointersOfGoingPixels);
    return new OpenImageLocks();  // outlives every script object
  }();
  return *all;
}

SSystem::SObject *OpenImageLocks::KeyOf(MovenaGL::MGLImageObject *image) {
  for (int depth = 0; image != nullptr && depth < kMaxHandleDepth; ++depth) {
    MovenaGL::MGLImageObject *inner = image->GetImageObject();
    if (inner == nullptr || inner == image) break;
    image = inner;
  }
  return image;
}

std::shared_ptr<ScriptLock> OpenImageLocks::Add(SSystem::SObject *image, const std::shared_ptr<LArrayBufAlias> &pointer,
                                                const std::shared_ptr<Object> &taker) {
  auto lock = std::make_shared<ScriptLock>();
  lock->pointer = pointer;
  lock->taker = taker;
  lock->watch = LReference::MakeReference(image);
  Locks dead;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    Locks &open = m_mapOpen[image];
    TakeDead(open, dead);
    open.push_back(lock);
    if (m_mapOpen.size() > std::max(m_nSweepAt, kFirstSweep)) SweepDead(dead);
  }
  CutPointers(dead);
  return lock;
}

void OpenImageLocks::EndNewest(const SSystem::SObject *image) {
  Locks dead;
  std::shared_ptr<ScriptLock> newest;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto found = m_mapOpen.find(image);
    if (found == m_mapOpen.end()) return;
    TakeDead(found->second, dead);
    if (!found->second.empty()) {
      newest = std::move(found->second.back());
      found->second.pop_back();
    }
    if (found->second.empty()) m_mapOpen.erase(found);
  }
  CutPointers(dead);
  if (!newest) return;
  CutPointers({newest});
  if (auto *owning = dynamic_cast<LOwningReference *>(newest->taker.lock().get())) owning->DropNewestOpenStep();
}

bool OpenImageLocks::End(const SSystem::SObject *image, const std::shared_ptr<ScriptLock> &lock) {
  bool alive = false;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto found = m_mapOpen.find(image);
    if (found == m_mapOpen.end()) return false;
    auto at = std::find(found->second.begin(), found->second.end(), lock);
    if (at == found->second.end()) return false;
    // A lock of an image that died here is no lock of the image at this address now: the
    // caller must not unlock that one.
    alive = lock->watch->GetLockedTarget() != nullptr;
    found->second.erase(at);
    if (found->second.empty()) m_mapOpen.erase(found);
  }
  CutPointers({lock});
  return alive;
}

void OpenImageLocks::CutAllPointers(const SSystem::SObject *image) {
  Locks dead;
  Locks open;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto found = m_mapOpen.find(image);
    if (found == m_mapOpen.end()) return;
    // Locks of an image that died at this address are not this image's.
    TakeDead(found->second, dead);
    open = found->second;
    if (found->second.empty()) m_mapOpen.erase(found);
  }
  CutPointers(dead);
  CutPointers(open);
}

size_t OpenImageLocks::CountImages() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_mapOpen.size();
}

void OpenImageLocks::TakeDead(Locks &open, Locks &dead) {
  for (auto it = open.begin(); it != open.end();) {
    if ((*it)->watch->GetLockedTarget() != nullptr) {
      ++it;
      continue;
    }
    dead.push_back(std::move(*it));
    it = open.erase(it);
  }
}

// Under the lock. Only dead locks go, so the images still locked set the next sweep's size.
void OpenImageLocks::SweepDead(Locks &dead) {
  for (auto it = m_mapOpen.begin(); it != m_mapOpen.end();) {
    TakeDead(it->second, dead);
    it = it->second.empty() ? m_mapOpen.erase(it) : std::next(it);
  }
  m_nSweepAt = 2 * m_mapOpen.size();
}

void OpenImageLocks::CutPointers(const Locks &locks) {
  for (auto it = locks.rbegin(); it != locks.rend(); ++it) {
    if (std::shared_ptr<LArrayBufAlias> pointer = (*it)->pointer.lock()) pointer->Revoke();
  }
}

}  // namespace Sorvath
