// fuzz-libs: ruxal_movenagl ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The movie input stream over arbitrary bytes: open, read frames and sound, seek backwards
// and forwards (through the key-frame tables the reads built) and read on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenagl/movie/mgl_media_player_interface.h"
#include "common/movenagl/movie/mgl_mxi_media_input_stream.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"

namespace {

// Reads up to the given number of frames, each followed by a block of sound. The format is asked
// for again before each frame, so the buffer follows a change of size. A failed ReadFrame does not
// end the loop, so reading after an error is exercised too.
void ReadMovieFrames(MovenaGL::MGLMXIMediaInputStream &stream, int frames, std::vector<uint8_t> &pixels,
                     std::vector<uint8_t> &pcm) {
  MovenaGL::MGLImageBufferInfo info{};
  for (int i = 0; i < frames; ++i) {
    if (stream.GetImageFormat(info) != 0) return;
    // Rows are packed without padding: 10 pixels at depth 24 give a pixel pitch of 3 and a line
    // pitch of 30.
    info.pitchPixel = static_cast<int32_t>(info.depth / 8);
    info.pitchLine = static_cast<int32_t>(info.width * (info.depth / 8));
    // The product is taken in 64 bits and a negative pitch counts as 0, so the test below can
    // reject empty frames and those above 16 MiB before anything is allocated.
    const uint64_t bytes = uint64_t(info.height) * uint64_t(info.pitchLine < 0 ? 0 : info.pitchLine);
    if (bytes == 0 || bytes > (1u << 24)) return;
    pixels.resize(bytes);
    stream.ReadFrame(info, pixels.data());
    // The count is a quarter of the buffer's bytes: 65536 bytes give 16384.
    stream.ReadAudio(pcm.data(), pcm.size() / 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  auto *file = new SSystem::SMemoryReferenceFile(const_cast<std::uint8_t *>(data), size);
  MovenaGL::MGLMXIMediaInputStream stream;
  if (stream.Open(file, true) != 0) return 0;
  MovenaGL::MGLSoundFormat format{};
  stream.GetAudioFormat(format);
  MovenaGL::MGLMediaOptionalInfo info;
  stream.GetVideoOptinalInfo(info);
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> pcm(1 << 16);
  ReadMovieFrames(stream, 8, pixels, pcm);
  const int64_t length = stream.GetVideoLength();
  // The seeks go to the middle, back to frame 1, then past the end: a length of 100 gives 50, 1
  // and 105. Their results are ignored, so reading goes on even after a refused seek.
  stream.SeekFrame(length / 2);
  ReadMovieFrames(stream, 4, pixels, pcm);
  stream.SeekFrame(1);
  ReadMovieFrames(stream, 4, pixels, pcm);
  stream.SeekFrame(length + 5);
  ReadMovieFrames(stream, 2, pixels, pcm);
  return 0;
}
