// An AudioPlayer in a saved script state: the Resource's record (which names the base sound),
// then how the spliced sound was made. Loading reopens the base sound and splices it again
// from the same files; a half-restored player keeps no sound.
#include <limits>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/checked_state_file.h"
#include "bindings/lindrel/objects/media/bvs_audio_player.h"

namespace {

const char *SavingCode(int32_t code) { return BVSContext::ResultCode(code); }

bool WriteWord(BSLFileObject &file, uint32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return file.Write(bytes, 4) == 4;
}

bool ReadWord(BSLFileObject &file, uint32_t &value) {
  uint8_t bytes[4] = {};
  if (file.Read(bytes, 4) != 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{bytes[i]} << (8 * i);
  return true;
}

}  // namespace

const char *BVSAudioPlayer::Serialize(BSLFileObject *file, BVSContextServices *context) {
  if (names_.size() > kMaxSavedReplacements || names_.size() != marks_.size()) return SavingCode(3);
  for (const Mark &mark : marks_) {
    if (mark.start > std::numeric_limits<uint32_t>::max() || mark.count > std::numeric_limits<uint32_t>::max()) {
      return SavingCode(-1);
    }
  }
  KestrinVantleLegacy::CheckedStateFile out(file);
  if (const char *failure = BVSResource::Serialize(&out, context)) return failure;
  bool written = out.WriteWideString(marksFileName_) && WriteWord(out, static_cast<uint32_t>(names_.size()));
  for (size_t i = 0; written && i < names_.size(); ++i) written = out.WriteWideString(names_[i]);
  written = written && WriteWord(out, static_cast<uint32_t>(marks_.size()));
  for (size_t i = 0; written && i < marks_.size(); ++i) {
    written = WriteWord(out, static_cast<uint32_t>(marks_[i].start)) &&
              WriteWord(out, static_cast<uint32_t>(marks_[i].count));
  }
  return written && !out.Failed() ? nullptr : SavingCode(1);
}

const char *BVSAudioPlayer::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  ClearRecord();
  KestrinVantleLegacy::CheckedStateFile in(file);
  // Whatever fails after this point leaves no sound that differs from the saved one.
  auto fail = [this](const char *result) {
    ReleaseMedia();
    return result;
  };
  if (const char *failure = BVSResource::Deserialize(&in, context)) return fail(failure);
  EWideString marksFile;
  if (!in.ReadWideString(marksFile)) return fail(SavingCode(1));
  uint32_t nameCount = 0;
  if (!ReadWord(in, nameCount) || nameCount > kMaxSavedReplacements) return fail(SavingCode(3));
  std::vector<EWideString> names;
  for (uint32_t i = 0; i < nameCount; ++i) {
    EWideString name;
    // Each name's units are checked against the bytes left before anything grows.
    if (!in.ReadWideString(name) || name.GetLength() == 0) return fail(SavingCode(1));
    names.push_back(std::move(name));
  }
  uint32_t markCount = 0;
  const bool countRead = ReadWord(in, markCount);
  const uint64_t length = in.GetLargeLength(), position = in.GetLargePosition();
  if (!countRead || position > length || markCount > kMaxSavedReplacements || in.Failed() ||
      length - position < uint64_t{8} * markCount) {
    return fail(SavingCode(1));
  }
  std::vector<Mark> marks(markCount);
  for (Mark &mark : marks) {
    uint32_t start = 0, count = 0;
    ReadWord(in, start);
    ReadWord(in, count);
    mark = {start, count};
  }
  if (markCount != nameCount || in.Failed()) return fail(SavingCode(3));
  if (nameCount == 0) return marksFile.GetLength() != 0 ? fail(SavingCode(3)) : nullptr;
  bool restoredFromFile = fileName_.GetLength() != 0 && attachment_.GetTarget() == nullptr;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    restoredFromFile = restoredFromFile && player_ != nullptr;
  }
  if (!restoredFromFile) return fail(kNoOriginalAudio);
  // The splice installs a new sound, which resets these; the base load set them.
  const uint32_t totalVolumeIndex = totalVolumeIndex_.load();
  const int32_t loopStart = loopStart_, endPosition = endPosition_;
  const uint32_t startPosition = startPosition_, loopMode = loopMode_, mediaKind = savedMediaKind_;
  if (marksFile.GetLength() != 0) {
    if (const char *failure = ReadMarkFile(context, marksFile.GetText(), names)) return fail(failure);
  } else if (const int32_t replaced = ReplaceMarkPortions(context, marks, names)) {
    return fail(SavingCode(replaced));
  }
  totalVolumeIndex_.store(totalVolumeIndex);
  loopStart_ = loopStart;
  endPosition_ = endPosition;
  startPosition_ = startPosition;
  loopMode_ = loopMode;
  savedMediaKind_ = mediaKind;
  restorePending_ = true;
  linked_ = false;
  return nullptr;
}
