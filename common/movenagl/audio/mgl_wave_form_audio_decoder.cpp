/*
 * Serves the PCM bytes of a wave file as they are stored, without conversion. Create checks the
 * headers and records the format and where the data lies; DecodeNext then reads the next piece
 * into block_, and ReadDecodedBuffer copies from there. Reads go on from the file's own position,
 * which has to stay at dataStart_ + readOffset_, so nothing else may move the file while it is
 * open here.
 */
#include "common/movenagl/audio/mgl_wave_form_audio_decoder.h"

#include <algorithm>
#include <cstring>

#include "system/file/s_byte_buffer.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLWaveFormAudioDecoder, "MovenaGL::MGLWaveFormAudioDecoder", MGLAudioDecoderInterface)

namespace {

// Built byte by byte, so neither alignment nor host byte order matters: 44 AC 00 00 gives 44100.
// The top byte is widened first because shifting it as a signed int could overflow.
uint32_t WaveLittle32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint32_t WaveLittle16(const uint8_t *p) { return p[0] | p[1] << 8; }

// Reads chunk headers until one with the id; the others are skipped with their pad byte.
// The size of the chunk found, or false on a short read.
bool FindWaveChunk(SSystem::SFileInterface *file, const char *id, uint32_t &size) {
  for (;;) {
    uint8_t header[8];
    if (file->Read(header, 8) != 8) return false;
    size = WaveLittle32(header + 4);
    if (std::memcmp(header, id, 4) == 0) return true;
    // Chunks are padded to even length, so a size of 5 skips 6 bytes. The sum is 64-bit, so the
    // largest odd size does not wrap to 0.
    const uint64_t skip = uint64_t{size} + (size & 1);
    const uint64_t from = file->GetPosition();
    // A seek that does not land exactly behind the chunk ends the search.
    if (file->Seek(static_cast<int64_t>(skip), SSystem::SeekCurrent) != from + skip) return false;
  }
}

// Linear PCM: tag 1, or the extensible form (tag 0xFFFE) whose sub-format is PCM, which audio
// tools write for samples above 16 bits and more than two channels. Its container size at offset
// 14 is what the data is laid out in.
bool IsLinearPCM(const std::vector<uint8_t> &format) {
  const uint32_t tag = WaveLittle16(format.data());
  if (tag == 1) return true;
  static constexpr uint8_t kPCMSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // The sub-format fills bytes 24 to 39, hence the check for 40 bytes before comparing.
  return tag == 0xFFFE && format.size() >= 40 && std::memcmp(format.data() + 24, kPCMSubFormat, 16) == 0;
}

}  // namespace

MGLWaveFormAudioDecoder::~MGLWaveFormAudioDecoder() { Close(); }

bool MGLWaveFormAudioDecoder::IsLoadableFileExtension(const wchar_t *extension) {
  if (extension == nullptr) return false;
  const wchar_t *want = L"wav";
  // Takes the extension without a dot, in either case. A shorter string stops at its terminator,
  // which matches no letter, so nothing behind it is read; "wave" fails the final check.
  for (int i = 0; i < 3; ++i) {
    wchar_t c = extension[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != want[i]) return false;
  }
  return extension[3] == 0;
}

MGLAudioDecoderInterface *MGLWaveFormAudioDecoder::NewDecoder() { return new MGLWaveFormAudioDecoder; }

// Members change after all checks have passed, so a failure keeps the previous sound and leaves
// the new file with the caller, though its position has moved.
int32_t MGLWaveFormAudioDecoder::Create(SSystem::SFileInterface *file, bool ownsFile) {
  if (file == nullptr) return 1;
  uint8_t riff[12];
  if (file->Read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return 1;
  }
  uint32_t size = 0;
  if (!FindWaveChunk(file, "fmt ", size)) return 1;
  // Only the bytes present are taken, whatever the chunk states.
  SSystem::SByteBuffer contents;
  if (contents.LoadFromStream(file, size) != size) return 1;
  // At least 16 bytes are kept, zero-filled, so the fixed offsets read later are in bounds. A
  // 14-byte chunk thus reads as 0 bits per sample, which makes the length 0 and seeks fail.
  std::vector<uint8_t> format(std::max<uint32_t>(16, size), 0);
  if (size != 0) std::memcpy(format.data(), contents.GetData(), size);
  if (!IsLinearPCM(format)) return 1;
  // Without skipping the pad byte, the next chunk header would be read one byte off.
  if ((size & 1) != 0) file->Seek(1, SSystem::SeekCurrent);
  uint32_t dataSize = 0;
  // The search runs forward from the format chunk, so a data chunk placed before it is not found.
  if (!FindWaveChunk(file, "data", dataSize)) return 1;

  // Creating again on the same file must not delete it, as it is about to be used.
  if (ownsFile_ && file_ != file) delete file_;
  file_ = file;
  ownsFile_ = ownsFile;
  format_ = std::move(format);
  // The search stops right behind the chunk header, which is the first data byte.
  dataStart_ = file->GetPosition();
  dataSize_ = dataSize;
  readOffset_ = 0;
  block_.clear();
  return 0;
}

int32_t MGLWaveFormAudioDecoder::Close() {
  if (ownsFile_) delete file_;
  file_ = nullptr;
  ownsFile_ = false;
  format_.clear();
  format_.shrink_to_fit();
  block_.clear();
  block_.shrink_to_fit();
  dataStart_ = 0;
  dataSize_ = 0;
  readOffset_ = 0;
  return 0;
}

int32_t MGLWaveFormAudioDecoder::GetFormat(MGLSoundFormat &format) {
  if (format_.size() < 16) return 1;
  format.format = 0;
  format.frequency = WaveLittle32(format_.data() + 4);
  format.channels = WaveLittle16(format_.data() + 2);
  format.bitsPerSample = WaveLittle16(format_.data() + 14);
  return 0;
}

int32_t MGLWaveFormAudioDecoder::GetOptinalInfo(MGLAudioOptionalInfo &info) {
  info.flags = 0;
  return 0;
}

uint32_t MGLWaveFormAudioDecoder::BitsPerFrame() const {
  if (format_.size() < 16) return 0;
  return WaveLittle16(format_.data() + 2) * WaveLittle16(format_.data() + 14);
}

uint64_t MGLWaveFormAudioDecoder::GetTotalLength() {
  const uint32_t bits = BitsPerFrame();
  // Widened before the multiplication, which would overflow 32 bits from 512 MiB on. A partial
  // last frame is not counted: 176400 bytes at 32 bits per frame are 44100 frames.
  return bits == 0 ? 0 : uint64_t{dataSize_} * 8 / bits;
}

int32_t MGLWaveFormAudioDecoder::SeekPosition(uint64_t sample) {
  const uint32_t bits = BitsPerFrame();
  if (file_ == nullptr || bits == 0) return 1;
  // A target past the end is clamped to the total length; frame 100 of 16-bit stereo is byte 400.
  const uint64_t offset = std::min(sample, GetTotalLength()) * (bits / 8);
  readOffset_ = static_cast<uint32_t>(std::min<uint64_t>(offset, dataSize_));
  file_->Seek(static_cast<int64_t>(dataStart_ + readOffset_), SSystem::SeekBegin);
  return 0;
}

uint64_t MGLWaveFormAudioDecoder::DecodeNext() {
  if (file_ == nullptr) return 0;
  // readOffset_ never exceeds dataSize_, so the subtraction cannot wrap. 40000 bytes come out as
  // 16384, 16384 and 7232, then 0.
  const uint32_t n = std::min<uint32_t>(dataSize_ - readOffset_, kBlockBytes);
  block_.resize(n);
  // The result is capped at the request, so block_ never grows past what was asked for; a file
  // shorter than its header states gives a short block, then 0.
  const uint64_t got = n == 0 ? 0 : std::min<uint64_t>(file_->Read(block_.data(), n), n);
  block_.resize(got);
  readOffset_ += static_cast<uint32_t>(got);
  return got;
}

uint64_t MGLWaveFormAudioDecoder::ReadDecodedBuffer(void *destination, uint64_t count, uint64_t offset) {
  if (offset >= block_.size()) return 0;
  const uint64_t n = std::min<uint64_t>(count, block_.size() - offset);
  std::memcpy(destination, block_.data() + offset, n);
  return n;
}

}  // namespace MovenaGL
