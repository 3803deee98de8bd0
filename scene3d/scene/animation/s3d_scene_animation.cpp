/*
 * Turns elapsed milliseconds into a curve parameter and hands it, with a placement block, to the
 * subclass through ApplyProgress. Each tick adds to the running time, takes off whole periods
 * against the loop count, folds the rest for a round trip, and maps it through the segment
 * durations. The block is looked up from the target's owner on each call, falling back to that of
 * the running space. Saving writes the target as a mapper name, and loading must read the same
 * fields in the same order, since subclasses append their own data right after them.
 */
#include "scene3d/scene/animation/s3d_scene_animation.h"

#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/graph/s3d_scene_stream.h"
#include "system/file/s_file_interface.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace MovenaGL {

namespace {

BSLObject *CreateAnimation() { return static_cast<MGLObject *>(new S3DScene::Animation); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::Animation, "MovenaGL::S3DScene::Animation", CreateAnimation, S3DScene::Timer)

void S3DScene::Animation::SetTarget(Item *item) { targetOwner_.Attach(item); }
void S3DScene::Animation::SetTarget(Space *space) {
  targetOwner_.Attach(space != nullptr ? static_cast<MGLObject *>(space) : nullptr);
}

S3DScene::SpaceInfo *S3DScene::Animation::GetTarget() const {
  SSystem::SObject *owner = targetOwner_.GetTarget();
  if (owner == nullptr) return nullptr;
  if (Item *item = BSLCast<Item>(static_cast<BSLObject *>(owner))) return &item->Info();
  if (Space *space = BSLCast<Space>(static_cast<BSLObject *>(owner))) return &space->Info();
  return nullptr;
}

S3DScene::SpaceInfo *S3DScene::Animation::BlockFor(Space *space) const {
  // An explicit target wins over the running space. With neither, the result is null, which
  // ApplyProgress overrides have to accept.
  if (SpaceInfo *target = GetTarget()) return target;
  return space != nullptr ? &space->Info() : nullptr;
}

bool S3DScene::Animation::OnTimer(S3DScene *scene, Space *space, uint32_t elapsed) {
  SpaceInfo *block = BlockFor(space);
  const uint32_t d = duration_;
  // A zero duration ends at once, which also keeps d out of the divisions and remainders below.
  if (d == 0) {
    ApplyEnd(scene, block);
    return true;
  }
  time_ += elapsed;
  if (loops_ == 0) {
    ApplyEnd(scene, block);
    return true;
  }
  // Whole periods at once: a restored body may hold billions of them, and a count below -1
  // counts down without reaching 0 (held at the lowest count rather than overflowing).
  if (time_ >= d) {
    // A count of -1 loops without end, so only the position inside the period is kept. With d =
    // 1000, a time of 3500 becomes 500.
    if (loops_ == -1) {
      time_ %= d;
    } else {
      // With d = 1000 and a time of 3500, three periods have passed. A count of 2 is used up: the
      // time keeps the surplus 1500 and the end value is applied. A count of 5 drops to 2 and the
      // time to 500.
      const uint32_t periods = time_ / d;
      if (loops_ > 0 && periods >= static_cast<uint32_t>(loops_)) {
        time_ -= static_cast<uint32_t>(loops_) * d;
        loops_ = 0;
        ApplyEnd(scene, block);
        return true;
      }
      loops_ = static_cast<int32_t>(
          std::max<int64_t>(int64_t{loops_} - periods, std::numeric_limits<int32_t>::min()));
      time_ -= periods * d;
    }
  }
  uint32_t t = time_;
  // The round trip runs to the far end in the first half and back in the second: with d = 1000,
  // both 250 and 750 give 500. It finishes at 0, which is why ApplyEnd passes 0.0 when the mode is
  // not 0.
  if (mode_ == 1) t = t <= d / 2 ? 2 * t : (t >= d ? 0 : 2 * (d - t));
  double x;
  if (segments_.empty()) {
    x = static_cast<double>(t) / d;
  } else {
    const double n = static_cast<double>(segments_.size());
    x = -1;
    for (size_t i = 0; i < segments_.size(); ++i) {
      const uint32_t di = segments_[i];
      if (t < di) {
        // Each segment covers an equal 1 / n of the parameter, however long it lasts. With
        // durations 100 and 300, t = 250 lies 150 into the second: 0.5 + 150 / 600 = 0.75. A zero
        // duration is stepped over, since t < 0 cannot hold, so it is never a divisor.
        x = static_cast<double>(i) / n + static_cast<double>(t) / (n * di);
        break;
      }
      t -= di;
    }
    if (x < 0) x = static_cast<double>(t) / d;
  }
  ApplyProgress(scene, block, x);
  return false;
}

bool S3DScene::Animation::Finish(S3DScene *scene, Space *space) {
  // Applies the end value whatever loops remain; the time and the loop count stay as they are.
  ApplyEnd(scene, BlockFor(space));
  return true;
}

int32_t S3DScene::Animation::SaveObject(SSystem::SFileInterface *stream) {
  if (!SceneWriteU32(stream, deleteWhenDone_ ? 1 : 0)) return 1;
  const wchar_t *id = nullptr;
  if (SSystem::SObject *owner = targetOwner_.GetTarget()) {
    // The mapper is needed only when a target is set; without a target, saving works outside a
    // mapping session.
    MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
    if (mapper == nullptr) return 1;
    MGLObject *object = BSLCast<MGLObject>(static_cast<BSLObject *>(owner));
    id = object != nullptr ? mapper->GetObjectName(object) : nullptr;
  }
  // An owner without a mapper name is written like no target at all: no name and position 0.
  const bool named = id != nullptr && id[0] != 0;
  if (!SceneWriteName(stream, named ? id : nullptr)) return 1;
  if (!SceneWriteU32(stream, named ? kBlockPosition : 0)) return 1;
  if (!SceneWriteU32(stream, static_cast<uint32_t>(segments_.size()))) return 1;
  for (uint32_t d : segments_)
    if (!SceneWriteU32(stream, d)) return 1;
  if (!SceneWriteU32(stream, duration_) || !SceneWriteU32(stream, time_) || !SceneWriteU32(stream, mode_) ||
      !SceneWriteU32(stream, static_cast<uint32_t>(loops_)))
    return 1;
  return 0;
}

int32_t S3DScene::Animation::LoadObject(SSystem::SFileInterface *stream) {
  uint32_t flags = 0, position = 0;
  if (!SceneReadU32(stream, &flags)) return 1;
  deleteWhenDone_ = (flags & 1) != 0;
  std::vector<wchar_t> id;
  if (!SceneReadName(stream, &id) || !SceneReadU32(stream, &position)) return 1;
  if (id[0] != 0) {
    MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
    if (mapper == nullptr) return 1;
    // A name the mapper does not find is no error: the target stays unset by this load and reading
    // goes on.
    if (SSystem::SObject *found = mapper->FindObjectByName(id.data())) {
      // Only the placement block of an item or a space can be driven.
      BSLObject *object = static_cast<BSLObject *>(found);
      Item *item = BSLCast<Item>(object);
      Space *space = item == nullptr ? BSLCast<Space>(object) : nullptr;
      if (position != kBlockPosition || (item == nullptr && space == nullptr)) return 1;
      if (item != nullptr)
        SetTarget(item);
      else
        SetTarget(space);
    }
  }
  uint32_t n = 0;
  // The count has to pass SceneFits before the list is sized by it.
  if (!SceneReadU32(stream, &n) || !SceneFits(stream, n, 4)) return 1;
  segments_.assign(n, 0);
  for (uint32_t &d : segments_)
    if (!SceneReadU32(stream, &d)) return 1;
  uint32_t loops = 0;
  if (!SceneReadU32(stream, &duration_) || !SceneReadU32(stream, &time_) || !SceneReadU32(stream, &mode_) ||
      !SceneReadU32(stream, &loops))
    return 1;
  loops_ = static_cast<int32_t>(loops);
  return 0;
}

}  // namespace MovenaGL
