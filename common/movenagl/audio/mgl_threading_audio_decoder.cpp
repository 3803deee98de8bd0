/*
 * Keeps an inner decoder one block ahead of its caller. The background job leaves its bytes inside
 * the inner decoder and passes on just their count; the next DecodeNext copies them into block_
 * and starts the following job. Neither pending_ nor block_ is locked, so the public methods must
 * not be called from several threads at once.
 */
#include "common/movenagl/audio/mgl_threading_audio_decoder.h"

#include <algorithm>
#include <cstring>

#include "system/thread/s_thread.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLThreadingAudioDecoder, "MovenaGL::MGLThreadingAudioDecoder", MGLAudioDecoderInterface)

MGLThreadingAudioDecoder::MGLThreadingAudioDecoder(MGLAudioDecoderInterface *inner, bool ownsInner)
    : inner_(inner), ownsInner_(ownsInner) {}

MGLThreadingAudioDecoder::~MGLThreadingAudioDecoder() {
  // The job uses this object and the inner decoder, so it has to finish before either goes away.
  Collect();
  if (inner_ != nullptr) {
    inner_->Close();
    if (ownsInner_) delete inner_;
  }
}

void MGLThreadingAudioDecoder::Collect() {
  if (!pending_) return;
  done_.Wait(-1);
  pending_ = false;
}

void MGLThreadingAudioDecoder::BackgroundDecode(void *self) {
  auto *decoder = static_cast<MGLThreadingAudioDecoder *>(self);
  // The count is stored before the signal, which comes last because the waiting thread may use the
  // inner decoder from then on.
  decoder->result_.store(decoder->inner_->DecodeNext());
  decoder->done_.SetSignal();
}

void MGLThreadingAudioDecoder::StartBackground() {
  Collect();
  // The reset must precede the start; done afterwards it could erase the signal of a quick job and
  // leave Collect waiting. If no thread is obtained, pending_ stays false and DecodeNext decodes
  // on the calling thread.
  done_.ResetSignal();
  pending_ = SSystem::SThread::RunOnStockThread(&BackgroundDecode, this) != nullptr;
}

bool MGLThreadingAudioDecoder::IsLoadableFileExtension(const wchar_t *extension) {
  return inner_ != nullptr && inner_->IsLoadableFileExtension(extension);
}

MGLAudioDecoderInterface *MGLThreadingAudioDecoder::NewDecoder() {
  if (inner_ == nullptr) return nullptr;
  // The new wrapper owns the new inner decoder; the current one is not shared.
  return new MGLThreadingAudioDecoder(inner_->NewDecoder(), true);
}

int32_t MGLThreadingAudioDecoder::Open(const wchar_t *path, SSystem::SEnvironmentInterface *environment) {
  if (inner_ == nullptr) return 1;
  Collect();
  inner_->Close();
  return inner_->Open(path, environment);
}

int32_t MGLThreadingAudioDecoder::Create(SSystem::SFileInterface *file, bool ownsFile) {
  if (inner_ == nullptr) return 1;
  Collect();
  inner_->Close();
  return inner_->Create(file, ownsFile);
}

int32_t MGLThreadingAudioDecoder::Close() {
  if (inner_ == nullptr) return 1;
  Collect();
  return inner_->Close();
}

int32_t MGLThreadingAudioDecoder::GetFormat(MGLSoundFormat &format) {
  if (inner_ == nullptr) return 1;
  Collect();
  return inner_->GetFormat(format);
}

int32_t MGLThreadingAudioDecoder::GetOptinalInfo(MGLAudioOptionalInfo &info) {
  if (inner_ == nullptr) return 1;
  Collect();
  return inner_->GetOptinalInfo(info);
}

uint64_t MGLThreadingAudioDecoder::GetTotalLength() {
  if (inner_ == nullptr) return 0;
  Collect();
  return inner_->GetTotalLength();
}

int32_t MGLThreadingAudioDecoder::SeekPosition(uint64_t sample) {
  // A block decoded ahead from the old position is dropped, and a new job starts at the new one.
  // block_ keeps the old data until the next DecodeNext.
  Collect();
  if (inner_ == nullptr) return 1;
  if (const int32_t result = inner_->SeekPosition(sample); result != 0) return result;
  StartBackground();
  return 0;
}

uint64_t MGLThreadingAudioDecoder::DecodeNext() {
  if (inner_ == nullptr) return 0;
  uint64_t bytes;
  if (pending_) {
    Collect();
    bytes = result_.load();
  } else {
    bytes = inner_->DecodeNext();
  }
  block_.resize(bytes);
  // The block shrinks to what was really copied. This copy must end before the next job starts,
  // since that job may overwrite the inner decoder's buffer.
  if (bytes != 0) block_.resize(inner_->ReadDecodedBuffer(block_.data(), bytes, 0));
  StartBackground();
  return block_.size();
}

uint64_t MGLThreadingAudioDecoder::ReadDecodedBuffer(void *destination, uint64_t count, uint64_t offset) {
  // Reads just block_, so it needs no Collect and can run during the background decode. With 1000
  // bytes held, 200 asked for at offset 900 give 100.
  if (inner_ == nullptr || offset >= block_.size()) return 0;
  const uint64_t n = std::min<uint64_t>(count, block_.size() - offset);
  std::memcpy(destination, block_.data() + offset, n);
  return n;
}

}  // namespace MovenaGL
