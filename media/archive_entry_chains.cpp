#include "media/archive_entry_chains.h"

#include <new>

#include "media/archive_bit_shuffle.h"

namespace OLBIN {

namespace {

constexpr uint64_t kReadBuffer = 65536;
constexpr uint64_t kWriteBuffer = 16384;

}  // namespace

ArchiveReadChain::~ArchiveReadChain() { Reset(); }

void ArchiveReadChain::Reset() {
  check_.reset();
  decoder_.reset();
  bits_.reset();
  descrambled_.reset();
  cipher_.reset();
  window_.reset();
  limit_ = 0;
  done_ = 0;
}

int32_t ArchiveReadChain::Build(const MGLArchiveEntry &entry, SSystem::SFileInterface *file, uint64_t dataStart,
                                uint64_t chunkLength, const wchar_t *key) {
  Reset();
  if (file == nullptr) return 1;
  // What the file really holds bounds every buffer sized from the entry's own words.
  const uint64_t fileLength = file->GetLength();
  uint64_t available = chunkLength;
  if (fileLength != 0) available = dataStart < fileLength ? std::min(chunkLength, fileLength - dataStart) : 0;
  window_ = std::make_unique<SSystem::SFileDomainInterface>(file, false, 0, dataStart, chunkLength);
  window_->Seek(0, SSystem::SeekBegin);
  limit_ = entry.record->nBytes;
  SSystem::SInputStream *source = nullptr;
  const uint32_t code = entry.record->nEncodeType;
  if (code == kEncodeCrypt32 || code == kEncodeOLBINCrypt32) {
    if (!entry.HasChecks()) return 1;
    cipher_ = std::make_unique<MGLDecrypt32InputStream>(window_.get());
    cipher_->SetKeyString(key);
    cipher_->SetDecryptKey(entry.GetExtraWord(1));
    source = cipher_.get();
  } else if (code == kEncodeBitShuffle) {
    descrambled_.reset(DescrambleBitShuffledEntry(window_.get(), entry.record->nBytes, available, key, true));
    if (!descrambled_) return 1;
    source = descrambled_.get();
  } else if (code == kEncodeOLBINBitShuffle) {
    if (chunkLength < 4) return 1;
    descrambled_.reset(DescrambleBitShuffledEntry(window_.get(), chunkLength - 4, available, key, false));
    if (!descrambled_) return 1;
    source = descrambled_.get();
  } else if (code == kEncodeOLBIN) {
    source = window_.get();
  } else {
    return 1;
  }
  if (code == kEncodeOLBIN || code == kEncodeOLBINCrypt32 || code == kEncodeOLBINBitShuffle) {
    bits_ = std::make_unique<MGLDecodeBitStream>(source, kReadBuffer);
    decoder_ = std::make_unique<MGLOLBINNDecodeContext>(bits_.get());
    if (decoder_->PrepareToDecode() != 0) return 1;
    source = decoder_.get();
  }
  check_ = std::make_unique<MovenaCL::CRC32InputStream>(source);
  return 0;
}

uint64_t ArchiveReadChain::Read(void *buffer, uint64_t count) {
  if (!check_) return 0;
  if (done_ >= limit_) return 0;
  const uint64_t got = check_->Read(buffer, count < limit_ - done_ ? count : limit_ - done_);
  done_ += got;
  return got;
}

bool ArchiveReadChain::CrcMismatch(const MGLArchiveEntry &entry) const {
  if (!check_ || !entry.HasChecks()) return false;
  // Stopping short is a mismatch too, also where the CRC-32 of the part read happens to fit
  // (an empty part and a stored 0, say).
  return entry.GetExtraWord(0) != check_->GetCRC32() || done_ < limit_;
}

SSystem::SSmartBuffer *ArchiveReadChain::ReadWhole(const MGLArchiveEntry &entry) {
  if (!check_ || entry.record->nBytes > kMaxEntryInMemory) return nullptr;
  auto *buffer = new (std::nothrow) SSystem::SSmartBuffer();
  if (buffer == nullptr) return nullptr;
  // Pages are taken as bytes arrive, so a stated size the code does not deliver costs nothing.
  done_ += buffer->LoadFromStream(check_.get(), static_cast<int64_t>(entry.record->nBytes));
  // Code that yields less than the entry states is damaged, checks or not.
  if (done_ < entry.record->nBytes || CrcMismatch(entry)) {
    delete buffer;
    return nullptr;
  }
  return buffer;
}

ArchiveWriteChain::~ArchiveWriteChain() { Reset(); }

void ArchiveWriteChain::Reset() {
  check_.reset();
  encoder_.reset();
  bits_.reset();
  cipher_.reset();
}

int32_t ArchiveWriteChain::Build(MGLArchiveEntry &entry, SSystem::SOutputStream *target, const wchar_t *key) {
  Reset();
  const uint32_t code = entry.record->nEncodeType;
  if (code != kEncodeCrypt32 && code != kEncodeOLBIN && code != kEncodeOLBINCrypt32) return 1;
  SSystem::SOutputStream *sink = target;
  if (code == kEncodeCrypt32 || code == kEncodeOLBINCrypt32) {
    if (!entry.HasChecks()) return 1;
    cipher_ = std::make_unique<MGLEncrypt32OutputStream>(target);
    cipher_->SetKeyString(key);
    entry.SetExtraWord(1, cipher_->GenerateKey());
    sink = cipher_.get();
  }
  if (code == kEncodeOLBIN || code == kEncodeOLBINCrypt32) {
    bits_ = std::make_unique<MGLEncodeBitStream>(kWriteBuffer);
    bits_->AttachOutputStream(sink);
    encoder_ = std::make_unique<MGLOLBINNEncodeContext>(bits_.get());
    if (encoder_->PrepareToEncode(MGLOLBINNEncodeContext::kBackReferences) != 0) return 1;
    sink = encoder_.get();
  }
  check_ = std::make_unique<MovenaCL::CRC32OutputStream>(sink);
  return 0;
}

uint64_t ArchiveWriteChain::Write(const void *buffer, uint64_t count) {
  return check_ ? check_->Write(buffer, count) : 0;
}

int32_t ArchiveWriteChain::Finish() {
  int32_t result = 0;
  if (encoder_) result |= encoder_->Flush();
  if (cipher_) result |= cipher_->Flush();
  return result;
}

}  // namespace OLBIN
