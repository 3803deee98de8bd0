// The sprite's saved state (the body of its object record) and its lock.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/buffer/mglx_sprite_buffer.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_drawer.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "common/movenaglx/sprite/image/mglx_sprite_animator.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

using SpriteStream::ReadValue;
using SpriteStream::WriteValue;

// Items 1 to 10 of a parameter record (80 bytes).
bool WriteSpriteParameterHead(SSystem::SFileInterface *stream, const MGLSprite::Parameter &p) {
  // The order of the calls is the stream format, and ReadSpriteParameterHead must follow it field
  // by field. The chain stops at the first failed write.
  return WriteValue(stream, p.nFlags) && WriteValue(stream, p.nSpriteFlags) && WriteValue(stream, p.vDst[0]) &&
         WriteValue(stream, p.vDst[1]) && WriteValue(stream, p.vDst[2]) && WriteValue(stream, p.vCenter[0]) &&
         WriteValue(stream, p.vCenter[1]) && WriteValue(stream, p.zAngle) && WriteValue(stream, p.xyCross) &&
         WriteValue(stream, p.nTransparency) && WriteValue(stream, p.paramFilter) &&
         WriteValue(stream, p.paramFilter2) && WriteValue(stream, p.rgbColorParam);
}

bool ReadSpriteParameterHead(SSystem::SFileInterface *stream, MGLSprite::Parameter *p) {
  // A failure midway leaves the earlier fields already set, which is why LoadObject reads into
  // local records.
  return ReadValue(stream, &p->nFlags) && ReadValue(stream, &p->nSpriteFlags) && ReadValue(stream, &p->vDst[0]) &&
         ReadValue(stream, &p->vDst[1]) && ReadValue(stream, &p->vDst[2]) && ReadValue(stream, &p->vCenter[0]) &&
         ReadValue(stream, &p->vCenter[1]) && ReadValue(stream, &p->zAngle) && ReadValue(stream, &p->xyCross) &&
         ReadValue(stream, &p->nTransparency) && ReadValue(stream, &p->paramFilter) &&
         ReadValue(stream, &p->paramFilter2) && ReadValue(stream, &p->rgbColorParam);
}

// One object record. True with *object set (null for the record of no object); false when
// a record that names an object could not be read.
bool ReadSpriteRecord(SSystem::SFileInterface *stream, MGLObject **object) {
  *object = nullptr;
  const uint64_t start = stream->GetPosition();
  uint32_t n = 0;
  if (!ReadValue(stream, &n)) return false;
  // 0 and 0xFFFFFFFF both stand for no object; only these four bytes are then consumed.
  if (n == 0 || n == 0xFFFFFFFFu) return true;
  // Any other value belongs to the record itself, so the stream goes back for ReadObject to read
  // it from its start.
  if (stream->Seek(static_cast<int64_t>(start), SSystem::SeekBegin) != start) return false;
  *object = MGLObject::ReadObject(stream);
  return *object != nullptr;
}

template <class T>
T *KeepSpriteRecordIfKind(MGLObject *object) {
  // Takes ownership of object. One of another kind is deleted and gives null, as does null itself,
  // so callers handle both as an empty record.
  T *typed = BSLCast<T>(object);
  if (typed == nullptr) delete object;
  return typed;
}

}  // namespace

// Writes the sprite as a fixed sequence that LoadObject reads in the same order: parameters, flags
// and id, filters, timers, actions, drawer, base parameters, imager, buffer, camera, children. Any
// change of order or width here must be made there too. Returns 0 on success, otherwise 1 or the
// failing WriteObject answer.
int32_t MGLSprite::SaveObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  // Without an array the count is written as 0, whatever countVertex says, so that count and data
  // agree.
  const uint32_t n = param_.pVertices != nullptr ? static_cast<uint32_t>(param_.countVertex) : 0;
  // A zero word follows the count and is read back without being used. Three points then take 24
  // bytes.
  if (!WriteSpriteParameterHead(stream, param_) || !WriteValue(stream, n) || !WriteValue<uint32_t>(stream, 0) ||
      !SpriteStream::WriteBytes(stream, param_.pVertices, uint64_t{n} * 8)) {
    return 1;
  }
  if (!WriteValue(stream, uiFlags_) || !WriteValue(stream, clickable_[0]) || !WriteValue(stream, clickable_[1]) ||
      !WriteValue(stream, clickable_[2]) || !WriteValue(stream, clickable_[3]) ||
      !WriteValue<uint32_t>(stream, visible_ ? 1 : 0) || !WriteValue(stream, priority_)) {
    return 1;
  }
  const uint32_t m = id_.GetLength();
  if (!WriteValue(stream, m)) return 1;
  for (uint32_t i = 0; i < m; ++i) {
    // The id goes out as 16-bit units after its length, without a terminator.
    if (!WriteValue<uint16_t>(stream, static_cast<uint16_t>(id_.GetText()[i]))) return 1;
  }
  // The lists: a failed record ends the save with its answer (counts and records must agree).
  if (!WriteValue(stream, filters_.count)) return 1;
  for (uint32_t i = 0; i < filters_.count; ++i) {
    if (int32_t result = WriteObject(GetFilterAt(i), stream)) return result;
  }
  if (!WriteValue(stream, timers_.count)) return 1;
  for (uint32_t i = 0; i < timers_.count; ++i) {
    if (int32_t result = WriteObject(GetTimerAt(i), stream)) return result;
  }
  if (!WriteValue(stream, actionCount_)) return 1;
  for (uint32_t i = 0; i < actionCount_; ++i) {
    if (int32_t result = WriteObject(actions_[i], stream)) return result;
  }
  const int32_t drawerIndex = DrawerFilterIndex();
  if (!WriteValue(stream, drawerIndex)) return 1;
  // A drawer that is also a filter was already written with the filters, so its index is enough; a
  // second record would load as a second object. A negative index means the drawer's own record
  // follows.
  if (drawerIndex < 0) {
    if (int32_t result = WriteObject(drawer_, stream)) return result;
  }
  // Only the number of base points is saved, not the points themselves, since LoadObject takes
  // them from the shared vertex storage.
  const uint32_t baseCount = baseParam_.pVertices != nullptr ? static_cast<uint32_t>(baseParam_.countVertex) : 0;
  if (!WriteSpriteParameterHead(stream, baseParam_) || !WriteValue(stream, baseCount) ||
      !WriteValue<uint32_t>(stream, 0)) {
    return 1;
  }
  if (int32_t result = WriteObject(imager_, stream)) return result;
  if (!WriteValue<uint32_t>(stream, buffer_ != nullptr ? 1 : 0)) return 1;
  if (buffer_ != nullptr) {
    if (int32_t result = WriteObject(buffer_, stream)) return result;
  }
  if (!WriteValue<uint32_t>(stream, camera_ != nullptr ? 1 : 0)) return 1;
  if (camera_ != nullptr) {
    const Virtual3DParam &c = *camera_;
    bool ok = true;
    // Eight floats and then six doubles, 32 + 48 = 80 bytes, in the order LoadObject reads them.
    for (float v : {c.vScreen[0], c.vScreen[1], c.vScreen[2], c.zScale, c.pixelAspect, c.xParallax, c.zFocusRate,
                    c.xScreenDelta}) {
      ok = ok && WriteValue(stream, v);
    }
    for (double v : {c.vCamera[0], c.vCamera[1], c.vCamera[2], c.vTarget[0], c.vTarget[1], c.vTarget[2]}) {
      ok = ok && WriteValue(stream, v);
    }
    if (!ok) return 1;
  }
  if (!WriteValue(stream, children_.count)) return 1;
  for (uint32_t i = 0; i < children_.count; ++i) {
    if (int32_t result = WriteObject(GetChildAt(i), stream)) return result;
  }
  return 0;
}

// Replaces the sprite's state from a stream written by SaveObject. Scalar values are first read
// into locals, but the vertices, id and lists change as they are read, so a return of 1 can leave
// the sprite partly loaded. FinishLoading does the remaining work on the loaded objects.
int32_t MGLSprite::LoadObject(SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  Parameter loaded;
  Parameter loadedBase;
  uint32_t n = 0;
  uint32_t zero = 0;
  if (!ReadSpriteParameterHead(stream, &loaded) || !ReadValue(stream, &n) || !ReadValue(stream, &zero)) return 1;
  // The count is checked against the stream at 8 bytes a point before it decides how much storage
  // to reserve.
  if (!SpriteStream::CountFits(stream, n, 8) || !ReserveVertices(n)) return 1;
  if (n != 0) {
    if (!SpriteStream::ReadBytes(stream, vertices_, uint64_t{n} * 8)) return 1;
    // Set before the base parameters are read, which are limited by this count.
    vertexCount_ = n;
    loaded.pVertices = vertices_;
    loaded.countVertex = n;
  }
  uint64_t uiFlags = 0;
  int32_t clickable[4] = {0, 0, 0, 0};
  uint32_t visible = 0;
  int32_t priority = 0;
  if (!ReadValue(stream, &uiFlags) || !ReadValue(stream, &clickable[0]) || !ReadValue(stream, &clickable[1]) ||
      !ReadValue(stream, &clickable[2]) || !ReadValue(stream, &clickable[3]) || !ReadValue(stream, &visible) ||
      !ReadValue(stream, &priority)) {
    return 1;
  }
  uint32_t m = 0;
  if (!ReadValue(stream, &m) || !SpriteStream::CountFits(stream, m, 2)) return 1;
  {
    std::vector<char16_t> units(m);
    for (uint32_t i = 0; i < m; ++i) {
      uint16_t unit = 0;
      if (!ReadValue(stream, &unit)) return 1;
      units[i] = unit;
    }
    SSystem::SString id;
    if (m != 0) id.AppendUTF16(units.data(), m);
    id_ = id;
  }

  // Filters.
  uint32_t count = 0;
  // If the count cannot be read, the section is skipped and the present filters stay. A count that
  // does not fit or an unreadable record ends the load.
  if (ReadValue(stream, &count)) {
    // The smallest record is the four-byte one of no object, hence 4 bytes for each entry.
    if (!SpriteStream::CountFits(stream, count, 4)) return 1;
    filters_.RemoveAll();
    for (uint32_t i = 0; i < count; ++i) {
      MGLObject *record = nullptr;
      if (!ReadSpriteRecord(stream, &record)) return 1;
      MGLSpriteFilter *filter = KeepSpriteRecordIfKind<MGLSpriteFilter>(record);
      // A record of no filter still gets an entry, because the drawer index read later counts
      // positions in this list.
      filters_.Add(filter != nullptr ? SpriteLists::MakeOwnedEntry(filter)
                                     : SpriteLists::MakeDirectEntry<MGLSpriteFilter>(nullptr));
    }
  }
  // Timers.
  if (ReadValue(stream, &count)) {
    if (!SpriteStream::CountFits(stream, count, 4)) return 1;
    timers_.RemoveAll();
    for (uint32_t i = 0; i < count; ++i) {
      MGLObject *record = nullptr;
      if (!ReadSpriteRecord(stream, &record)) return 1;
      MGLSpriteTimer *timer = KeepSpriteRecordIfKind<MGLSpriteTimer>(record);
      timers_.Add(timer != nullptr ? SpriteLists::MakeOwnedEntry(timer)
                                   : SpriteLists::MakeDirectEntry<MGLSpriteTimer>(nullptr));
    }
  }
  // Actions.
  if (ReadValue(stream, &count)) {
    if (!SpriteStream::CountFits(stream, count, 4)) return 1;
    // Actions beyond the new count are deleted: with 5 present and 3 in the stream, indices 3 and
    // 4 go. The first three are replaced one by one through SetActionAt.
    for (uint32_t i = count; i < actionCount_; ++i) {
      delete actions_[i];
      actions_[i] = nullptr;
    }
    if (actionCount_ > count) actionCount_ = count;
    for (uint32_t i = 0; i < count; ++i) {
      MGLObject *record = nullptr;
      if (!ReadSpriteRecord(stream, &record)) return 1;
      SetActionAt(i, KeepSpriteRecordIfKind<Action>(record));
    }
  }
  // Drawer.
  int32_t drawerIndex = -1;
  // An unreadable index is handled as -1, so a drawer record is expected next.
  if (!ReadValue(stream, &drawerIndex)) drawerIndex = -1;
  if (drawerIndex < 0) {
    MGLObject *record = nullptr;
    if (!ReadSpriteRecord(stream, &record)) return 1;
    MGLSpriteDrawer *drawer = KeepSpriteRecordIfKind<MGLSpriteDrawer>(record);
    if (drawer != drawer_) DeleteDrawer();
    drawer_ = drawer;
    drawerSet_ = drawer != nullptr ? 1 : 0;
  } else if (static_cast<uint32_t>(drawerIndex) < filters_.count) {
    FilterRef *entry = filters_.items[drawerIndex];
    // Fetched before TakeOutOfHolder, since the emptied holder no longer leads to the filter.
    MGLSpriteFilter *filter = entry != nullptr ? entry->Get() : nullptr;
    // Ownership moves from the list entry to drawer_. Taking the object out before the entry is
    // removed keeps it alive, and the direct entry inserted at the same index prevents a second
    // owner.
    BSLObject *taken = SpriteLists::TakeOutOfHolder(entry);
    // An object that is not reachable as a filter would have no owner left.
    if (taken != nullptr && filter == nullptr) delete taken;
    filters_.RemoveBetween(static_cast<uint32_t>(drawerIndex), 1);
    if (static_cast<MGLSpriteDrawer *>(filter) != drawer_) DeleteDrawer();
    drawer_ = filter;
    drawerSet_ = filter != nullptr ? 1 : 0;
    filters_.InsertAt(static_cast<uint32_t>(drawerIndex), SpriteLists::MakeDirectEntry(filter));
  } else {
    // An index past the list, such as 3 with three filters, names no filter: the old drawer is
    // dropped and an empty entry is added.
    DeleteDrawer();
    filters_.Add(SpriteLists::MakeDirectEntry<MGLSpriteFilter>(nullptr));
  }
  // Base parameters: their points share the vertex storage, so they never count more
  // points than the storage holds.
  uint32_t baseCount = 0;
  if (!ReadSpriteParameterHead(stream, &loadedBase) || !ReadValue(stream, &baseCount) || !ReadValue(stream, &zero)) {
    return 1;
  }
  if (baseCount != 0 && vertexCount_ != 0) {
    loadedBase.pVertices = vertices_;
    // Ten base points with only four stored become four, so the count never runs past vertices_.
    loadedBase.countVertex = std::min(baseCount, vertexCount_);
  }
  // Imager.
  {
    MGLObject *record = nullptr;
    if (!ReadSpriteRecord(stream, &record)) return 1;
    Imager *imager = KeepSpriteRecordIfKind<Imager>(record);
    // The old imager is deleted only after the new record was read, so a failed read does not cost
    // the sprite its imager.
    delete imager_;
    imager_ = imager;
    imagerSet_ = imager != nullptr ? 1 : 0;
    if (imager != nullptr) imager->AttachToSprite(this);
  }
  // Buffer.
  uint32_t flag = 0;
  if (!ReadValue(stream, &flag)) return 1;
  // Runs whatever the flag says: a sprite saved without a buffer must not keep the one it had.
  DiscardBuffer();
  if (flag == 1) {
    MGLObject *record = nullptr;
    if (!ReadSpriteRecord(stream, &record)) return 1;
    if (Buffer *buffer = KeepSpriteRecordIfKind<Buffer>(record)) {
      buffer_ = buffer;
      bufferSet_ = 1;
      // The image is a member of the buffer, so this reference is good only while buffer_ lives;
      // AttachImage replaces it before discarding the buffer.
      image_ = &buffer->image;
      // Cleared first, so that a buffer without stereo does not leave the left image of the
      // previous state.
      leftImage_ = static_cast<MGLImageObject *>(nullptr);
      if (buffer->stereo) leftImage_ = &buffer->secondImage;
    }
  }
  bufferUpdate_ = 2;
  // The values held in locals are taken over together, once the records up to the buffer have been
  // read; an earlier return skips them all.
  param_ = loaded;
  baseParam_ = loadedBase;
  uiFlags_ = uiFlags;
  std::memcpy(clickable_, clickable, sizeof(clickable_));
  visible_ = visible != 0;
  priority_ = priority;
  // Virtual camera.
  if (!ReadValue(stream, &flag)) return 1;
  // Deleted in any case, so a stream without a camera also removes an existing one.
  delete camera_;
  camera_ = nullptr;
  cameraSet_ = 0;
  if (flag == 1) {
    camera_ = new Virtual3DParam();
    cameraSet_ = 1;
    Virtual3DParam &c = *camera_;
    for (float *v : {&c.vScreen[0], &c.vScreen[1], &c.vScreen[2], &c.zScale, &c.pixelAspect, &c.xParallax,
                     &c.zFocusRate, &c.xScreenDelta}) {
      ReadValue(stream, v);
    }
    for (double *v : {&c.vCamera[0], &c.vCamera[1], &c.vCamera[2], &c.vTarget[0], &c.vTarget[1], &c.vTarget[2]}) {
      ReadValue(stream, v);
    }
  }
  // Children.
  if (ReadValue(stream, &count)) {
    if (!SpriteStream::CountFits(stream, count, 4)) return 1;
    // The old children go only after the new count was read and found to fit.
    DropAllChildren();
    for (uint32_t i = 0; i < count; ++i) {
      MGLObject *record = nullptr;
      if (!ReadSpriteRecord(stream, &record)) return 1;
      MGLSprite *child = KeepSpriteRecordIfKind<MGLSprite>(record);
      children_.Add(child != nullptr ? SpriteLists::MakeOwnedEntry(child)
                                     : SpriteLists::MakeDirectEntry<MGLSprite>(nullptr));
      // The child is added to the list directly here, so its link back to this sprite has to be
      // set by hand.
      if (child != nullptr) child->parent_ = this;
    }
  }
  return 0;
}

// Second pass after LoadObject, going down through the children. The answers of the objects called
// are ignored and the result is 0.
int32_t MGLSprite::FinishLoading() {
  for (uint32_t i = 0; i < filters_.count; ++i) {
    if (MGLSpriteFilter *filter = GetFilterAt(i)) filter->FinishLoading();
  }
  for (uint32_t i = 0; i < timers_.count; ++i) {
    if (MGLSpriteTimer *timer = GetTimerAt(i)) timer->FinishLoading();
  }
  for (uint32_t i = 0; i < actionCount_; ++i) {
    if (actions_[i] != nullptr) actions_[i]->FinishLoading();
  }
  // A drawer that is one of the filters already had its FinishLoading call in the filter loop, so
  // it is left out here.
  if (drawer_ != nullptr && DrawerFilterIndex() < 0) {
    drawer_->FinishLoading();
    drawer_->BindSprite(this);
  }
  if (imager_ != nullptr) imager_->FinishLoading();
  for (uint32_t i = 0; i < children_.count; ++i) {
    if (MGLSprite *child = GetChildAt(i)) child->FinishLoading();
  }
  return 0;
}

// All sprites share the one system lock, so holding it for one sprite also keeps other threads out
// of the rest. Without a system lock the call succeeds at once; a failed or timed-out lock gives
// 1.
int32_t MGLSprite::Lock(int64_t timeout) {
  SSystem::SSharableMutex *lock = SSystem::SystemLock;
  if (lock == nullptr) return 0;
  return lock->Lock(timeout) == 0 ? 0 : 1;
}

int32_t MGLSprite::LockAt(const char *sourceFile, int32_t line, int64_t timeout) {
  (void)sourceFile;
  (void)line;
  return Lock(timeout);
}

int32_t MGLSprite::Unlock() {
  // Each successful Lock needs one Unlock on the same thread; LockScope pairs them for a scope.
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->Unlock();
  return 0;
}

int32_t MGLSprite::ReleaseAllLocks() { return SSystem::UnlockAllSystem(); }

int32_t MGLSprite::RestoreLocks(int32_t count) {
  // Takes the lock count times over for the calling thread; a count of 0 or less does nothing.
  if (SSystem::SystemLock != nullptr && count > 0) SSystem::SystemLock->LockRestore(count);
  return 0;
}

int32_t MGLSprite::GetLockCount() {
  // Without a system lock the count is 0, which RestoreLocks accepts as nothing to restore.
  return SSystem::SystemLock != nullptr ? SSystem::SystemLock->GetLockCount() : 0;
}

}  // namespace MovenaGL
