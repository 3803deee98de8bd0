// Searching a sequencer's key frames by frame number and the eased progress inside a segment,
// as scripts ask for them (the engine's own evaluation has its own search).
#pragma once

#include <cstdint>

#include "scene3d/composer/sequencer/s3d_sequencer.h"

namespace Sorvath {

struct KeyFrameSearch {
  uint64_t end;  // the key frame found, else the first one with a greater frame (count: none)
  bool found;
};

// Binary search over the frame numbers as they stand (ascending where the script kept them so).
KeyFrameSearch SearchKeyFrame(const MovenaGL::S3DSceneComposer::Sequencer &sequencer, int32_t frame);

// The index of the segment's first key frame; progress gets the eased position in it (0.0 on a
// key frame, before the first or after the last).
uint64_t KeyFrameProgress(const MovenaGL::S3DSceneComposer::Sequencer &sequencer, int32_t frame, double &progress);

}  // namespace Sorvath
