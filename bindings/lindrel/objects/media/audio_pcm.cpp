#include "bindings/lindrel/objects/media/audio_pcm.h"

#include <algorithm>

#include "base/e_memory_file.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/audio/mgl_audio_streams.h"

namespace BVSMediaObjects {

namespace {

bool IsUsableFormat(const MovenaGL::MGLSoundFormat &format) {
  return format.channels >= 1 && format.channels <= 8 && format.frequency != 0 && format.bitsPerSample >= 1 &&
         format.bitsPerSample <= 64 && format.bitsPerSample % 8 == 0;
}

uint64_t BytesPerFrame(const MovenaGL::MGLSoundFormat &format) {
  return uint64_t{format.channels} * (format.bitsPerSample / 8);
}

// A whole decoded buffer is read in large steps; a streamed sound a frame at a time.
uint64_t FramesPerRead(MovenaGL::MGLAudioPlayerInterface &player) {
  MovenaGL::MGLAudioPlayerInterface *inner = &player;
  if (auto *handle = BSLCast<MovenaGL::MGLAudioPlayer>(&player)) inner = handle->GetInnerPlayer();
  if (inner == nullptr) return 1;
  auto *reader = BSLCast<MovenaGL::MGLAudioBufferReader>(inner);
  return reader != nullptr && reader->GetBufferLength() != 0 ? 0x4000 : 1;
}

void PutLittle(uint8_t *at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

int32_t DecodeWholeSound(MovenaGL::MGLAudioPlayerInterface &player, PCMBuffer &out) {
  if (player.IsPlaying() || player.IsPaused()) return 5;
  const int64_t position = player.GetPosition();
  MovenaGL::MGLAudioInputStream *stream = player.GetAudioStream();
  if (stream == nullptr) return -1;
  struct StreamReturn {
    MovenaGL::MGLAudioPlayerInterface &player;
    MovenaGL::MGLAudioInputStream *stream;
    int64_t position;
    ~StreamReturn() {
      stream->SeekAudio(static_cast<uint64_t>(position < 0 ? 0 : position));
      player.ReleaseAudioStream(stream);
    }
  } giveBack{player, stream, position};
  PCMBuffer decoded;
  if (stream->GetAudioFormat(decoded.format) != 0) return 1;
  const int64_t frames = stream->GetAudioLength();
  if (frames < 0 || !IsUsableFormat(decoded.format)) return -1;
  const uint64_t frameBytes = BytesPerFrame(decoded.format);
  if (static_cast<uint64_t>(frames) > kMaxPcmBytes / frameBytes) return -1;
  if (stream->SeekAudio(0) != 0) return 1;
  decoded.bytes.resize(static_cast<size_t>(frames) * frameBytes);
  const uint64_t step = FramesPerRead(player);
  for (uint64_t done = 0; done < static_cast<uint64_t>(frames);) {
    const uint64_t asked = std::min(step, static_cast<uint64_t>(frames) - done);
    const uint64_t read = stream->ReadAudio(decoded.bytes.data() + done * frameBytes, asked);
    if (read == 0 || read > asked) return 1;
    done += read;
  }
  out = std::move(decoded);
  return 0;
}

int32_t SpliceMarkedPortions(PCMBuffer &out, const PCMBuffer &base, const std::vector<AudioMark> &marks,
                             const std::vector<PCMBuffer> &replacements) {
  if (marks.size() != replacements.size()) return 3;
  const uint64_t frameBits = uint64_t{base.format.channels} * base.format.bitsPerSample;
  if (frameBits < 8) return 3;
  const uint64_t frameBytes = frameBits / 8;
  const uint64_t baseBytes = base.bytes.size();
  if (baseBytes % frameBytes != 0 || baseBytes > kMaxPcmBytes) return 3;
  const uint64_t frames = baseBytes / frameBytes;
  uint64_t previousEnd = 0;
  uint64_t total = baseBytes;
  for (size_t i = 0; i < marks.size(); ++i) {
    const MovenaGL::MGLSoundFormat &format = replacements[i].format;
    if (format.format != base.format.format || format.frequency != base.format.frequency ||
        format.channels != base.format.channels || format.bitsPerSample != base.format.bitsPerSample) {
      return -1;
    }
    const uint64_t replacementBytes = replacements[i].bytes.size();
    if (replacementBytes % frameBytes != 0) return -1;
    const AudioMark &mark = marks[i];
    if (mark.start < previousEnd || mark.start > frames || mark.count > frames - mark.start) return 3;
    // total never exceeds the limit, and the removed frames are part of it.
    const uint64_t kept = total - mark.count * frameBytes;
    if (replacementBytes > kMaxPcmBytes - kept) return -1;
    total = kept + replacementBytes;
    previousEnd = mark.start + mark.count;
  }
  PCMBuffer spliced;
  spliced.format = base.format;
  spliced.bytes.reserve(static_cast<size_t>(total));
  uint64_t from = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    spliced.bytes.insert(spliced.bytes.end(), base.bytes.begin() + static_cast<ptrdiff_t>(from * frameBytes),
                         base.bytes.begin() + static_cast<ptrdiff_t>(marks[i].start * frameBytes));
    spliced.bytes.insert(spliced.bytes.end(), replacements[i].bytes.begin(), replacements[i].bytes.end());
    from = marks[i].start + marks[i].count;
  }
  spliced.bytes.insert(spliced.bytes.end(), base.bytes.begin() + static_cast<ptrdiff_t>(from * frameBytes),
                       base.bytes.end());
  out = std::move(spliced);
  return 0;
}

int32_t WriteGeneratedWave(const PCMBuffer &buffer, EMemoryFile &file) {
  const MovenaGL::MGLSoundFormat &format = buffer.format;
  const uint64_t size = buffer.bytes.size();
  if (size > kMaxPcmBytes || !IsUsableFormat(format) || format.format > 1) return -1;
  const uint64_t blockAlign = BytesPerFrame(format);
  if (blockAlign * format.frequency > 0xFFFFFFFFull) return 3;
  if (size % blockAlign != 0) return 3;
  const uint32_t pad = static_cast<uint32_t>(size & 1);
  if (file.SetBufferLength(44 + size + pad) != 0) return 1;
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  PutLittle(header + 4, static_cast<uint32_t>(size + pad + 36), 4);
  PutLittle(header + 16, 16, 4);
  PutLittle(header + 20, format.format == 1 ? 3 : 1, 2);
  PutLittle(header + 22, format.channels, 2);
  PutLittle(header + 24, format.frequency, 4);
  PutLittle(header + 28, static_cast<uint32_t>(blockAlign * format.frequency), 4);
  PutLittle(header + 32, static_cast<uint32_t>(blockAlign), 2);
  PutLittle(header + 34, format.bitsPerSample, 2);
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  PutLittle(header + 40, static_cast<uint32_t>(size), 4);
  file.Seek(0, 0);
  if (file.Write(header, sizeof header) != sizeof header) return 1;
  if (size != 0 && file.Write(buffer.bytes.data(), size) != size) return 1;
  const uint8_t zero = 0;
  if (pad != 0 && file.Write(&zero, 1) != 1) return 1;
  file.Seek(0, 0);
  return 0;
}

}  // namespace BVSMediaObjects
