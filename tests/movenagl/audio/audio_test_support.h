// Helpers of the audio tests: ZPH sounds made by our own writer, wave files built byte by
// byte, and an environment that hands out files from memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/movenagl/codec/mgl_media_file_writer.h"
#include "system/environment/s_environment.h"
#include "system/thread/system_locks.h"
#include "tests/media/media_test_support.h"

namespace audio_test {

using media_test::Bytes;
using media_test::MemoryFile;

inline void EnsureAudioLocks() {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
}

struct ZPHSoundSpec {
  uint32_t channels = 2;
  uint32_t frequency = 22050;
  uint32_t frameSamples = 1000;   // samples per channel in each "SoundStm"
  uint64_t keyInterval = 2;       // every n-th frame is a key frame
  std::u32string description;     // "descript" text, none when empty
};

// A lossless 16-bit ZPH sound of `pcm` (interleaved), one frame per `frameSamples`.
inline Bytes MakeZPHSound(const std::vector<int16_t> &pcm, const ZPHSoundSpec &spec = {}) {
  MemoryFile file;
  OLBIN::ZPHSoundInfo info{};
  info.formatCode = OLBIN::kMediaLosslessCoding;
  info.architecture = -4;
  info.channelCount = spec.channels;
  info.samplesPerSecond = spec.frequency;
  info.bitsPerSample = 16;
  {
    OLBIN::MGLMediaFileWriter writer;
    SSystem::SChunkFile::FileHeader header;
    SSystem::SChunkFile::MakeFileHeader(header, 0, "");
    if (writer.Create(&file, header) != 0 || writer.BeginFile(0, spec.keyInterval, 3) != 0 ||
        writer.WriteSoundInfo(info) != 0) {
      return {};
    }
    if (!spec.description.empty() && writer.WriteDescription(spec.description.c_str(), -1) != 0) return {};
    if (writer.EndHeader() != 0 || writer.BeginStream() != 0) return {};
    const uint64_t total = pcm.size() / spec.channels;
    for (uint64_t at = 0; at < total; at += spec.frameSamples) {
      const uint64_t n = std::min<uint64_t>(spec.frameSamples, total - at);
      if (writer.WriteSound(pcm.data() + at * spec.channels, n) != 0) return {};
    }
    if (writer.EndStream(0) != 0 || writer.Close() != 0) return {};
  }
  return file.Data();
}

// Interleaved 16-bit samples that differ from frame to frame and channel to channel.
inline std::vector<int16_t> MakeSignal(uint64_t samples, uint32_t channels, uint32_t seed = 1) {
  std::vector<int16_t> pcm(samples * channels);
  for (uint64_t i = 0; i < samples; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      // A slow ramp plus a hashed wobble: no period a loop or seek test could hide behind.
      const uint64_t h = (i * 2654435761u + c * 40503u + seed * 131u) >> 7;
      pcm[i * channels + c] = static_cast<int16_t>(static_cast<int64_t>(i % 3000) - 1500 + static_cast<int64_t>(h % 61));
    }
  }
  return pcm;
}

inline void PutLittle(Bytes &b, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct WaveChunk {
  std::string id;
  Bytes data;
  uint32_t statedSize = UINT32_MAX;  // the data's size unless set
};

// "RIFF" size "WAVE" and the chunks, each padded to an even length.
inline Bytes MakeRiff(const std::vector<WaveChunk> &chunks) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const WaveChunk &chunk : chunks) {
    body.insert(body.end(), chunk.id.begin(), chunk.id.end());
    PutLittle(body, chunk.statedSize == UINT32_MAX ? chunk.data.size() : chunk.statedSize, 4);
    body.insert(body.end(), chunk.data.begin(), chunk.data.end());
    if (chunk.data.size() % 2 != 0) body.push_back(0);
  }
  Bytes out = {'R', 'I', 'F', 'F'};
  PutLittle(out, body.size(), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes WaveFormat(uint32_t tag, uint32_t channels, uint32_t frequency, uint32_t bits) {
  Bytes f;
  PutLittle(f, tag, 2);
  PutLittle(f, channels, 2);
  PutLittle(f, frequency, 4);
  PutLittle(f, frequency * channels * bits / 8, 4);
  PutLittle(f, channels * bits / 8, 2);
  PutLittle(f, bits, 2);
  return f;
}

inline Bytes PcmBytes(const std::vector<int16_t> &pcm) {
  Bytes b(pcm.size() * 2);
  std::memcpy(b.data(), pcm.data(), b.size());
  return b;
}

// Files by path from memory; every OpenFile is recorded.
class MemoryEnvironment : public SSystem::SEnvironment {
 public:
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    opened.emplace_back(path);
    const auto found = files.find(path);
    return found == files.end() ? nullptr : new MemoryFile(found->second);
  }
  bool GetEnvironmentString(SSystem::SString &, const wchar_t *) override { return false; }
  std::map<std::wstring, Bytes> files;
  std::vector<std::wstring> opened;
};

}  // namespace audio_test
