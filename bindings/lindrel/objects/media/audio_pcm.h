// Sounds decoded whole for the audio player's splicing: the PCM buffer, reading a player's
// sound into one, cutting marked runs of frames out and putting other sounds in their place,
// and the RIFF WAVE file a spliced buffer is handed back to a player as.
//
// Results are the audio player's integer results: 0 done, 1 a read, write or decode failed,
// 3 marks or sizes out of range, 5 the player is busy, -1 an unusable or mismatched format or
// a result above the size limit.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/audio/mgl_sound_player.h"

class EMemoryFile;

namespace MovenaGL {
class MGLAudioPlayerInterface;
}  // namespace MovenaGL

namespace BVSMediaObjects {

// Every decoded sound and the spliced result stay at or below this many bytes.
constexpr uint64_t kMaxPcmBytes = 0x10000000;

struct AudioMark {
  uint64_t start;  // first base frame replaced
  uint64_t count;  // base frames replaced
};

struct PCMBuffer {
  MovenaGL::MGLSoundFormat format{};
  std::vector<uint8_t> bytes;  // interleaved little-endian samples, frame after frame
};

// The player's whole sound; the player's stream is put back where it was, also on failure.
int32_t DecodeWholeSound(MovenaGL::MGLAudioPlayerInterface &player, PCMBuffer &out);
// The base with each mark's frames replaced by the whole of its replacement, in order.
int32_t SpliceMarkedPortions(PCMBuffer &out, const PCMBuffer &base, const std::vector<AudioMark> &marks,
                             const std::vector<PCMBuffer> &replacements);
// The buffer as a RIFF WAVE file (a 44-byte header, the samples, a pad byte for an odd size),
// written into file from its start and sought back to 0.
int32_t WriteGeneratedWave(const PCMBuffer &buffer, EMemoryFile &file);

}  // namespace BVSMediaObjects
