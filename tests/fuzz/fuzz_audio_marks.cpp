// fuzz-libs: ruxal_lindrel_objects
// Audio player marks files from arbitrary bytes: the marks read are spliced into a small base
// sound with a one-frame replacement each, and the result written as the WAVE file a player
// would be given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/e_memory_file.h"
#include "bindings/lindrel/objects/media/audio_marks_file.h"
#include "bindings/lindrel/objects/media/audio_pcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  EMemoryFile file;
  file.SetBufferLength(size);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  std::vector<BVSMediaObjects::AudioMark> marks;
  const char *message = nullptr;
  if (BVSMediaObjects::ReadMarksDocument(file, marks, &message) != 0) return 0;
  BVSMediaObjects::PCMBuffer base;
  base.format = {0, 22050, 1, 16};
  base.bytes.assign(128, 0x11);
  BVSMediaObjects::PCMBuffer frame = base;
  frame.bytes.assign(2, 0x22);
  const std::vector<BVSMediaObjects::PCMBuffer> replacements(marks.size(), frame);
  BVSMediaObjects::PCMBuffer spliced;
  if (BVSMediaObjects::SpliceMarkedPortions(spliced, base, marks, replacements) != 0) return 0;
  EMemoryFile wave;
  BVSMediaObjects::WriteGeneratedWave(spliced, wave);
  return 0;
}
