// The marks file the audio player splices by: an XML document whose root "marks" (any ASCII
// case) holds one "mark" element (exactly so spelled) per portion, with the attributes "pos"
// (first frame) and "length" (frame count). Game files: the size is capped and every mark
// checked before it is used.
#pragma once

#include <cstdint>
#include <vector>

#include "bindings/lindrel/objects/media/audio_pcm.h"

class BSLFileObject;

namespace BVSMediaObjects {

constexpr uint64_t kMaxMarksFileBytes = 4194304;

// 0 with the marks read; 1 a short read; 3 too large, no "marks" root or a negative or missing
// attribute. A document the parser refuses gives 3 and its message in *message.
int32_t ReadMarksDocument(BSLFileObject &file, std::vector<AudioMark> &marks, const char **message);

}  // namespace BVSMediaObjects
