// Helpers of the movie tests: movies made by our own media writer (pictures, sound, palettes
// and foreign chunks between the frames), the chunks of a movie's stream read back, and a
// container assembled from chunks in exactly the order a case needs.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "common/movenagl/image/mgl_smart_image.h"
#include "media/s_chunk_file.h"
#include "tests/media/media_test_support.h"
#include "tests/movenagl/audio/audio_test_support.h"

namespace movie_test {

using media_test::Bytes;
using media_test::MemoryFile;

// The colour of pixel (x, y) of frame i: constant over 2 x 2 blocks (so that any half-size
// scaling has one right answer), different in every frame, opaque.
inline uint32_t MoviePixel(uint32_t x, uint32_t y, uint32_t frame) {
  const uint32_t bx = x / 2, by = y / 2;
  const uint32_t r = (bx * 37 + frame * 11) & 0xFF;
  const uint32_t g = (by * 23 + bx * 5 + frame * 3) & 0xFF;
  const uint32_t b = ((bx ^ by) * 13 + frame * 29) & 0xFF;
  return r | g << 8 | b << 16 | 0xFF000000u;
}

// Frame i of a movie as a 32-bit RGB image; `bottomUp` stores its lines last line first.
inline std::unique_ptr<MovenaGL::MGLSmartImage> MoviePicture(uint32_t width, uint32_t height, uint32_t frame,
                                                             bool bottomUp = false) {
  auto image = std::make_unique<MovenaGL::MGLSmartImage>();
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatRGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  image->CreateBuffer(&info, 0, 1, 0);
  auto *p = static_cast<uint8_t *>(image->LockBuffer(&info, MovenaGL::lockWrite, nullptr));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = MoviePixel(x, bottomUp ? height - 1 - y : y, frame);
      std::memcpy(p + size_t(info.pitchLine) * y + size_t(info.pitchPixel) * x, &v, 4);
    }
  }
  image->UnlockBuffer(MovenaGL::lockWrite);
  return image;
}

struct MovieSpec {
  uint32_t transformation = OLBIN::kMediaLosslessCoding;
  uint32_t width = 16;
  int32_t height = -16;
  uint32_t frames = 3;
  uint64_t keyInterval = 0;
  uint64_t deferPeriod = 3;
  uint64_t totalTime = 3000;
  // Sound: interleaved 16-bit PCM, `samplesPerFrame` written before each frame.
  std::vector<int16_t> pcm;
  uint32_t channels = 2;
  uint32_t frequency = 22050;
  uint64_t samplesPerFrame = 0;
  uint64_t soundKeyInterval = 0;
  std::u32string description;
  // Called in the stream before frame i is written (and with i == frames at the end).
  std::function<void(OLBIN::MGLMediaFileWriter &, uint32_t)> between;
};

inline OLBIN::MediaImageInfo MovieImageInfo(const MovieSpec &spec) {
  const bool lossless = spec.transformation == OLBIN::kMediaLosslessCoding;
  return OLBIN::MakeImageInfo(spec.transformation, lossless ? OLBIN::kOLBHuffman : OLBIN::kOLBGamma, MovenaGL::formatRGB,
                              32, int32_t(spec.width), spec.height, lossless ? 0 : OLBIN::kOLBSampling444);
}

inline OLBIN::ZPHSoundInfo MovieSoundInfo(const MovieSpec &spec) {
  OLBIN::ZPHSoundInfo info{};
  info.formatCode = OLBIN::kMediaLosslessCoding;
  info.architecture = -4;
  info.channelCount = spec.channels;
  info.samplesPerSecond = spec.frequency;
  info.bitsPerSample = 16;
  return info;
}

// A movie written by our media writer; empty when the writer refused something.
inline Bytes MakeMovie(const MovieSpec &spec) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  MemoryFile file(shared);
  {
    OLBIN::MGLMediaFileWriter writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, 0, "");
    if (writer.Create(&file, header) != 0 || writer.BeginFile(spec.keyInterval, spec.soundKeyInterval, spec.deferPeriod) != 0 ||
        writer.WriteImageInfo(MovieImageInfo(spec)) != 0) {
      return {};
    }
    if (!spec.pcm.empty() && writer.WriteSoundInfo(MovieSoundInfo(spec)) != 0) return {};
    if (!spec.description.empty() && writer.WriteDescription(spec.description.c_str(), -1) != 0) return {};
    if (writer.EndHeader() != 0 || writer.BeginStream() != 0) return {};
    const uint32_t lines = OLBIN::OLBLineCount(spec.height);
    const uint64_t totalSamples = spec.pcm.size() / spec.channels;
    for (uint32_t i = 0; i <= spec.frames; ++i) {
      if (spec.between) spec.between(writer, i);
      if (spec.samplesPerFrame != 0) {
        const uint64_t at = uint64_t{i} * spec.samplesPerFrame;
        const uint64_t n = at >= totalSamples ? 0 : std::min(spec.samplesPerFrame, totalSamples - at);
        if (n != 0 && writer.WriteSound(spec.pcm.data() + at * spec.channels, n) != 0) return {};
      }
      if (i == spec.frames) break;
      // The media writer reads the pictures it codes as bottom-up memory (the last line is the
      // picture's top), while the players decode into top-down frame images: hand it the
      // lines reversed so that the movie shows the test picture the right way up.
      auto picture = MoviePicture(spec.width, lines, i, true);
      if (writer.WriteImageFrame(picture.get()) != 0) return {};
    }
    if (writer.EndStream(spec.totalTime) != 0 || writer.Close() != 0) return {};
  }
  return shared->bytes;
}

struct StreamChunk {
  std::string id;
  Bytes data;
};

struct MovieChunks {
  OLBIN::MediaFileHeader fileHeader{};
  OLBIN::MediaImageInfo imageInfo{};
  OLBIN::ZPHSoundInfo soundInfo{};
  uint32_t presence = 0;
  std::vector<StreamChunk> stream;
};

// The header records and the stream's chunks of a container.
inline MovieChunks ReadMovieChunks(const Bytes &bytes) {
  MovieChunks out;
  OLBIN::MGLMediaFile media;
  auto *file = new MemoryFile(bytes);
  if (media.Open(file, OLBIN::MGLMediaFile::kOpenStream, true, 0) != 0) {
    if (media.GetFile() == nullptr) delete file;
    return out;
  }
  out.fileHeader = media.fileHeader;
  out.imageInfo = media.imageInfo;
  out.soundInfo = media.soundInfo;
  out.presence = media.presence;
  while (media.DescendChunk(nullptr) == 0) {
    StreamChunk chunk;
    const uint64_t id = media.GetCurrentChunk()->id;
    for (int i = 0; i < 8; ++i) chunk.id.push_back(char(id >> (8 * i)));
    chunk.data.resize(media.GetCurrentChunk()->length);
    media.Read(chunk.data.data(), chunk.data.size());
    out.stream.push_back(std::move(chunk));
    media.AscendChunk();
  }
  return out;
}

inline std::vector<std::string> ChunkIds(const MovieChunks &movie) {
  std::vector<std::string> ids;
  for (const StreamChunk &c : movie.stream) ids.push_back(c.id);
  return ids;
}

// A container with the given header records and exactly these stream chunks.
inline Bytes AssembleMovie(const MovieChunks &movie) {
  auto shared = std::make_shared<MemoryFile::Shared>();
  {
    MemoryFile file(shared);
    SSystem::SChunkFile chunks;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, 0, "");
    if (chunks.Open(&file, false, 1, &header) != 0) return {};
    auto put = [&](const char *id, const void *data, uint64_t size) {
      chunks.DescendChunk(id);
      if (size != 0) chunks.Write(data, size);
      chunks.AscendChunk();
    };
    chunks.DescendChunk(OLBIN::kMediaHeaderChunk);
    put(OLBIN::kMediaFileHeaderChunk, &movie.fileHeader, sizeof movie.fileHeader);
    if ((movie.presence & OLBIN::MGLMediaFile::kHasImageInfo) != 0) {
      put(OLBIN::kMediaImageInfoChunk, &movie.imageInfo, sizeof movie.imageInfo);
    }
    if ((movie.presence & OLBIN::MGLMediaFile::kHasSoundInfo) != 0) {
      put(OLBIN::kMediaSoundInfoChunk, &movie.soundInfo, sizeof movie.soundInfo);
    }
    chunks.AscendChunk();
    chunks.DescendChunk(OLBIN::kMediaStreamChunk);
    for (const StreamChunk &c : movie.stream) put(c.id.c_str(), c.data.data(), c.data.size());
    chunks.AscendChunk();
    chunks.Close();
  }
  return shared->bytes;
}

}  // namespace movie_test
