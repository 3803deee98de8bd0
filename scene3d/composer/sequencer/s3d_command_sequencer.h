// The track of a text parameter: a selector holds the text of the last keyframe reached; a
// signal delivers each keyframe's text once, when playback reaches or passes its frame,
// several on one frame joined by line feeds.
#pragma once

#include <memory>
#include <vector>

#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DSceneComposer::CommandSequencer : public S3DSceneComposer::Sequencer {
  BSL_DECLARE_RUNTIME_CLASS(CommandSequencer)

 public:
  explicit CommandSequencer(int32_t interpolation) : Sequencer(interpolation) {}

  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  void InsertKeyFrame(int64_t index, const KeyFrame &keyframe) override;
  void RemoveKeyFrame(int64_t index) override;
  void SwapKeyFrame(int64_t a, int64_t b) override;
  const wchar_t *GetFrameCommand(int32_t mode, double frame) override;
  Sequencer *Duplicate() const override;

  int64_t GetLastPassedKeyFrame() const { return lastPassed_; }

 private:
  CommandSequencer(const CommandSequencer &other);
  // The keyframe's text, or null when it has none.
  SSystem::SString *TextOf(int64_t index);

  std::vector<std::unique_ptr<SSystem::SString>> texts_;
  SSystem::SString own_;
  int64_t lastPassed_ = -1;
  SSystem::SString output_;
};

}  // namespace MovenaGL
