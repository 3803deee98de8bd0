// The benchmark's content: a 32-bit picture with shading, flat areas, edges, noise and an
// alpha plane, and a stereo piece of music (chords with harmonics, an envelope, some noise).
#pragma once

#include <cstdint>
#include <vector>

namespace codec_bench {

struct Picture {
  uint32_t width, height;
  std::vector<uint8_t> pixels;  // BGRA, width x 4 bytes per line
};

Picture MakePicture(uint32_t width, uint32_t height, bool alpha, double noiseSigma);
std::vector<int16_t> MakeMusic(uint32_t seconds, uint32_t rate);

}  // namespace codec_bench
