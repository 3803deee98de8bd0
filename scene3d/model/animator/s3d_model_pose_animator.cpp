/*
 * Moves a borrowed pose along its time line and puts it onto a model at a weight. Advance changes
 * the clock, the fade and the play state, and Apply reads them without changing them, so a frame
 * shows what the last Advance left. Each animator owns the one it fades out and the follower
 * behind it, and hands the follower to the item when its own time ends. Saved records hold the
 * pose's id rather than its pointer, and carry nothing of the fade.
 */
#include "scene3d/model/animator/s3d_model_pose_animator.h"

#include <cstring>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateModelPoseAnimator() { return new S3DModelPoseAnimator; }

// Null stands for a link of another class as well as for no link, so callers that must tell the
// two apart test the link itself.
S3DModelPoseAnimator *AsPoseAnimator(S3DDynamicModelItem::PoseAnimator *animator) {
  if (animator == nullptr) return nullptr;
  return static_cast<S3DModelPoseAnimator *>(animator->DynamicCast(&S3DModelPoseAnimator::kClassRecord));
}

// Little-endian fields, as the record keeps them.
class RecordWriter {
 public:
  explicit RecordWriter(std::vector<uint8_t> &bytes) : bytes_(bytes) {}
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }

 private:
  std::vector<uint8_t> &bytes_;
};

class RecordReader {
 public:
  explicit RecordReader(SSystem::SFileInterface *stream) : stream_(stream) {}
  // A position past the end gives 0 instead of wrapping round to a huge count.
  uint64_t BytesLeft() {
    const uint64_t length = stream_->GetLength();
    const uint64_t position = stream_->GetPosition();
    return position < length ? length - position : 0;
  }
  bool Bytes(void *out, uint64_t count) { return stream_->Read(out, count) == count; }
  bool U32(uint32_t &v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
        static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool F64(double &v) {
    uint8_t b[8];
    if (!Bytes(b, 8)) return false;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    std::memcpy(&v, &bits, 8);
    return true;
  }

 private:
  SSystem::SFileInterface *stream_;
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DModelPoseAnimator, "MovenaGL::S3DModelPoseAnimator", CreateModelPoseAnimator,
                              S3DDynamicModelItem::PoseAnimator)

namespace {

const MGLClassRegistration kModelPoseAnimatorRegistration(S3DModelPoseAnimator::kClassRecord);

}  // namespace

// Each follower is unlinked before it is deleted, so its own destructor finds no chain and the
// stack stays flat however long the chain is. A link of another class is deleted too and ends the
// walk.
S3DModelPoseAnimator::~S3DModelPoseAnimator() {
  delete fadingOut;
  PoseAnimator *link = next;
  next = nullptr;
  while (link != nullptr) {
    PoseAnimator *after = nullptr;
    if (S3DModelPoseAnimator *animator = AsPoseAnimator(link)) {
      after = animator->next;
      animator->next = nullptr;
    }
    delete link;
    link = after;
  }
}

bool S3DModelPoseAnimator::Advance(S3DDynamicModelItem *item, uint32_t elapsed) {
  if (fadingOut != nullptr) {
    fadeTime += elapsed * 0.001;
    // With a fadeDuration of 0.5, a fadeTime of 0.49 and 16 ms elapsed, 0.506 ends the fade: the
    // replaced animator is freed and fadeTime is held at 0.5.
    if (fadeTime >= fadeDuration) {
      delete fadingOut;
      fadingOut = nullptr;
      fadeTime = fadeDuration;
    }
  }
  // The fade above runs on while playback is stopped, and a stopped animator does not report
  // itself done until nothing is left fading out.
  if (!playing) return IsReleasable() && fadingOut == nullptr;
  time += elapsed * speed * 0.001;
  if (!loop) {
    // Landing exactly on endTime plays on for one more step; only a later time is pulled back to
    // it and ends playback.
    if (time > endTime) {
      time = endTime;
      playing = 0;
      // Without an item the follower stays queued rather than being lost.
      if (next != nullptr && item != nullptr) {
        // The link is emptied before the handover, or this destructor would free a follower that
        // the item now holds.
        PoseAnimator *follower = next;
        next = nullptr;
        item->InsertAnimator(follower);
        item->NotifyAnimatorStarted(follower);
      }
      return true;
    }
  } else if (time >= loopEnd) {
    // The overshoot is dropped: with a loop from 1 to 3, a time of 3.02 restarts at 1, not at
    // 1.02.
    time = loopStart;
  }
  return false;
}

double S3DModelPoseAnimator::FadeFactor() const {
  // Written as a negation so that a NaN duration also gives the full factor.
  if (!(fadeDuration > 0)) return 1;
  const double p = fadeTime / fadeDuration;
  // A curve too short to hold a segment (a duplicate's) fades linearly.
  if (fadeCurve.size() < 4) return p;
  // Neighbouring segments share a value, so 7 values make 2 segments. For p = 0.75 the second one
  // is chosen (j = 1), s is 0.5 and its control values start at fadeCurve[3].
  const size_t k = (fadeCurve.size() - 1) / 3;
  size_t j = 0;
  while (j + 1 < k && !(p <= static_cast<double>(j + 1) / k)) ++j;
  const double s = (p - static_cast<double>(j) / k) * k;
  const double *c = &fadeCurve[3 * j];
  const double r = 1 - s;
  return r * r * r * c[0] + 3 * s * r * r * c[1] + 3 * s * s * r * c[2] + s * s * s * c[3];
}

void S3DModelPoseAnimator::Apply(S3DModelBuffer *model) {
  if (pose == nullptr) return;
  // The curve fades this animator in over the one it replaces, only while that one is applied.
  if (fadingOut == nullptr) {
    pose->ApplyPoseTo(model, weight, time);
    return;
  }
  // The order matters: ApplyPoseTo blends over what the model holds, so the replaced animator has
  // to be there first.
  fadingOut->Apply(model);
  pose->ApplyPoseTo(model, weight * FadeFactor(), time);
}

void S3DModelPoseAnimator::Finish() {
  if (!playing) return;
  time = endTime;
  playing = 0;
}

// The time stays where it is, so Apply goes on showing the pose at that moment.
void S3DModelPoseAnimator::Stop() { playing = 0; }

// Walks the chain in a loop, and the copies share the pose pointer while owning their own fading
// animator and followers.
S3DDynamicModelItem::PoseAnimator *S3DModelPoseAnimator::Duplicate() const {
  S3DModelPoseAnimator *first = nullptr;
  S3DModelPoseAnimator *last = nullptr;
  for (const S3DModelPoseAnimator *from = this; from != nullptr;) {
    auto *copy = new S3DModelPoseAnimator;
    copy->priority = from->priority;
    copy->flags = from->flags;
    copy->weight = from->weight;
    copy->poseId = from->poseId;
    copy->pose = from->pose;
    copy->playing = from->playing;
    copy->loop = from->loop;
    copy->speed = from->speed;
    copy->time = from->time;
    copy->endTime = from->endTime;
    copy->loopStart = from->loopStart;
    copy->loopEnd = from->loopEnd;
    copy->fadingOut = from->fadingOut != nullptr ? from->fadingOut->Duplicate() : nullptr;
    copy->fadeTime = from->fadeTime;
    copy->fadeDuration = from->fadeDuration;
    if (last != nullptr) {
      last->next = copy;
    } else {
      first = copy;
    }
    last = copy;
    const S3DModelPoseAnimator *following = AsPoseAnimator(from->next);
    // A follower of another class copies itself, along with whatever hangs behind it; the loop
    // then ends because following is null.
    if (following == nullptr && from->next != nullptr) last->next = from->next->Duplicate();
    from = following;
  }
  return first;
}

// A record takes 68 bytes plus two for each unit of the id, in the order ReadOne expects; a change
// here needs the same change there.
void S3DModelPoseAnimator::WriteOne(SSystem::SFileInterface *stream, bool hasNext) const {
  std::vector<uint8_t> bytes;
  RecordWriter out(bytes);
  out.U32(static_cast<uint32_t>(priority));
  out.U32(flags);
  out.F64(weight);
  // The marker keeps a null id apart from an empty one, which is written as length 0.
  out.U32(poseId.IsNull() ? 0xFFFFFFFFu : poseId.GetLength());
  for (uint32_t i = 0; i < poseId.GetLength(); ++i) {
    bytes.push_back(static_cast<uint8_t>(poseId.GetText()[i]));
    bytes.push_back(static_cast<uint8_t>(poseId.GetText()[i] >> 8));
  }
  out.U32((playing ? 1u : 0u) | (loop ? 2u : 0u));
  out.F64(speed);
  out.F64(time);
  out.F64(endTime);
  out.F64(loopStart);
  out.F64(loopEnd);
  out.U32(hasNext ? 1 : 0);
  stream->Write(bytes.data(), bytes.size());
}

int32_t S3DModelPoseAnimator::Write(SSystem::SFileInterface *stream) const {
  if (stream == nullptr) return 1;
  for (const S3DModelPoseAnimator *animator = this; animator != nullptr;) {
    const S3DModelPoseAnimator *following = AsPoseAnimator(animator->next);
    // The flag tells of a follower that will really be written, so the chain in the stream stops
    // before a link of another class.
    animator->WriteOne(stream, following != nullptr);
    animator = following;
  }
  return 0;
}

// Fields are filled as they arrive, so a failure leaves the animator partly overwritten.
int32_t S3DModelPoseAnimator::ReadOne(S3DModelPoseLibrary *library, SSystem::SFileInterface *stream, bool &hasNext) {
  RecordReader in(stream);
  uint32_t word = 0;
  if (!in.U32(word)) return 1;
  priority = static_cast<int32_t>(word);
  if (!in.U32(flags) || !in.F64(weight) || !in.U32(word)) return 1;
  if (word == 0xFFFFFFFFu) {
    poseId.SetNull();
  } else {
    // Checked before the buffer is made, so a damaged length cannot demand memory the stream has
    // no data for: 100 units with 150 bytes left are refused.
    if (word > kMaxIdUnits || uint64_t{word} * 2 > in.BytesLeft()) return 1;
    std::vector<char16_t> units(word);
    for (uint32_t i = 0; i < word; ++i) {
      uint8_t b[2];
      if (!in.Bytes(b, 2)) return 1;
      units[i] = static_cast<char16_t>(b[0] | b[1] << 8);
    }
    poseId.AssignUTF16(units.data(), word);
  }
  uint32_t play = 0;
  uint32_t more = 0;
  if (!in.U32(play) || !in.F64(speed) || !in.F64(time) || !in.F64(endTime) || !in.F64(loopStart) ||
      !in.F64(loopEnd) || !in.U32(more)) {
    return 1;
  }
  playing = (play & 1) ? 1 : 0;
  loop = (play & 2) ? 1 : 0;
  hasNext = more == 1;
  pose = nullptr;
  // Without a library or an id the pose stays null, and Apply then does nothing.
  if (library != nullptr && !poseId.IsNull()) {
    const std::wstring id(poseId.GetText(), poseId.GetText() + poseId.GetLength());
    pose = library->GetPoseAs(id.c_str());
  }
  return 0;
}

int32_t S3DModelPoseAnimator::Read(S3DModelPoseLibrary *library, SSystem::SFileInterface *stream) {
  if (stream == nullptr) return 1;
  S3DModelPoseAnimator *animator = this;
  for (uint32_t depth = 0;; ++depth) {
    bool hasNext = false;
    if (animator->ReadOne(library, stream, hasNext) != 0) return 1;
    if (!hasNext) return 0;
    // The first record has depth 0, so 256 followers are accepted and a record announcing one more
    // fails.
    if (depth >= kMaxChainDepth) return 1;
    auto *follower = new S3DModelPoseAnimator;
    delete animator->next;
    // Linked before it is read, so that a follower whose record fails is still freed with the
    // chain.
    animator->next = follower;
    animator = follower;
  }
}

}  // namespace MovenaGL
