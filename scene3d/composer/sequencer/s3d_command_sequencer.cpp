/*
 * Keeps one command text per keyframe, in step with the base class's keyframe list, and yields the
 * commands for a given frame. Inserting, removing and swapping act on both lists. In the
 * non-selector modes lastPassed_ carries playback progress from one GetFrameCommand call to the
 * next.
 */
#include "scene3d/composer/sequencer/s3d_command_sequencer.h"

#include <algorithm>
#include <utility>

#include "scene3d/composer/sequencer/s3d_step_lookup.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::CommandSequencer,
                            "MovenaGL::S3DSceneComposer::CommandSequencer",
                            S3DSceneComposer::Sequencer)

namespace {

const wchar_t *WideOf(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

}  // namespace

// Texts are held by unique pointers, so each one is copied into a new string, and empty slots stay
// empty.
S3DSceneComposer::CommandSequencer::CommandSequencer(const CommandSequencer &other)
    : Sequencer(other), own_(other.own_), lastPassed_(other.lastPassed_), output_(other.output_) {
  texts_.reserve(other.texts_.size());
  for (const auto &text : other.texts_) {
    texts_.push_back(text != nullptr ? std::make_unique<SSystem::SString>(*text) : nullptr);
  }
}

SSystem::SString *S3DSceneComposer::CommandSequencer::TextOf(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= texts_.size()) return nullptr;
  return texts_[index].get();
}

// An index without a text reads the track's own text, the same one SetStringValue writes for such
// an index.
const wchar_t *S3DSceneComposer::CommandSequencer::GetStringValue(int64_t index) {
  SSystem::SString *text = TextOf(index);
  return WideOf(text != nullptr ? *text : own_);
}

void S3DSceneComposer::CommandSequencer::SetStringValue(int64_t index, const wchar_t *text) {
  SSystem::SString value(text != nullptr ? text : L"");
  if (index >= 0 && static_cast<uint64_t>(index) < texts_.size()) {
    texts_[index] = std::make_unique<SSystem::SString>(std::move(value));
  } else {
    own_ = std::move(value);
  }
}

void S3DSceneComposer::CommandSequencer::InsertKeyFrame(int64_t index, const KeyFrame &keyframe) {
  // Taken before the base call, which changes the keyframe count. With three keyframes, index 9
  // becomes 3 and a negative index becomes 0.
  const uint64_t at = std::min<uint64_t>(index < 0 ? 0 : index, keyframes_.size());
  Sequencer::InsertKeyFrame(index, keyframe);
  texts_.insert(texts_.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(at, texts_.size())),
                std::make_unique<SSystem::SString>(L""));
}

void S3DSceneComposer::CommandSequencer::RemoveKeyFrame(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= keyframes_.size()) return;
  Sequencer::RemoveKeyFrame(index);
  if (static_cast<uint64_t>(index) < texts_.size()) texts_.erase(texts_.begin() + index);
}

void S3DSceneComposer::CommandSequencer::SwapKeyFrame(int64_t a, int64_t b) {
  Sequencer::SwapKeyFrame(a, b);
  const uint64_t n = texts_.size();
  if (a >= 0 && b >= 0 && static_cast<uint64_t>(a) < n && static_cast<uint64_t>(b) < n) {
    std::swap(texts_[a], texts_[b]);
  }
}

const wchar_t *S3DSceneComposer::CommandSequencer::GetFrameCommand(int32_t mode, double frame) {
  const int64_t k = StepFrame(frame);
  int64_t d = static_cast<int64_t>(FindStepPlace(keyframes_, k).index);
  if (interpolation_ == interpolationSelector) return GetStringValue(d);
  // From here on, -1 means that no keyframe has been reached yet. The empty test comes first
  // because keyframes_[d] needs an element.
  if (keyframes_.empty() || keyframes_[d].frame > k) d = -1;
  // These modes give a text only when the frame lands exactly on a keyframe, and null otherwise.
  if (mode > 1) {
    lastPassed_ = d;
    SSystem::SString *text = d >= 0 && keyframes_[d].frame == k ? TextOf(d) : nullptr;
    return text != nullptr ? WideOf(*text) : nullptr;
  }
  output_ = SSystem::SString(L"");
  // Joins the texts passed since the last call: with lastPassed_ 0 and d 2, texts 1 and 2. After a
  // jump backwards the loop adds nothing, but lastPassed_ still moves back, so those commands come
  // again on the way forward.
  for (int64_t i = lastPassed_ + 1; i <= d; ++i) {
    SSystem::SString *text = TextOf(i);
    if (text == nullptr) continue;
    const uint32_t length = output_.GetLength();
    // Adds a line break only where the previous text did not end in one, keeping commands on
    // separate lines.
    if (length > 0 && output_.GetText()[length - 1] != u'\n') output_ += L"\n";
    output_ += *text;
  }
  lastPassed_ = d;
  return WideOf(output_);
}

S3DSceneComposer::Sequencer *S3DSceneComposer::CommandSequencer::Duplicate() const {
  return new CommandSequencer(*this);
}

}  // namespace MovenaGL
