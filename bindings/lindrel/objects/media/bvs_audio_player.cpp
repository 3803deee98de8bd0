/*
 * Turns a script's replacement call into a newly generated sound and swaps it in for the loaded
 * one. A method name is resolved to an index, ReplaceFromScript converts the arguments, and the
 * marks come either from a file through ReadMarkFile or from an integer array. Both ways end in
 * ReplaceMarkPortions, which decodes, splices and hands the result to InstallGeneratedSound. The
 * player pointer is shared under mediaMutex_, which is held here only while the pointer is copied
 * or swapped. The marks-file name, names_ and marks_ form one record, cleared when the media is
 * released or a generated sound is installed.
 */
#include "bindings/lindrel/objects/media/bvs_audio_player.h"

#include <cwchar>
#include <memory>
#include <new>

#include "base/e_memory_file.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "bindings/lindrel/objects/media/audio_marks_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/string_members.h"
#include "system/file/s_bsl_file_interface.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSAudioPlayer, "BVSAudioPlayer", BVSResource)

const char BVSAudioPlayer::kUnknownMethod[] = "Unknown AudioPlayer method";
const char BVSAudioPlayer::kNeedsNameArray[] = "AudioPlayer replacement requires a file-name array";
const char BVSAudioPlayer::kNoOriginalAudio[] = "Saved AudioPlayer replacement has no original audio filename";

using BVSMediaObjects::PCMBuffer;

namespace {

BVSArray *AsScriptArray(BVSObject *object) {
  return AsScriptNative<BVSArray>(object, L"Array");
}

// Unpacks a result into a number: null is 0, a result code is the integer carried in the pointer
// value itself, and a real message text, which has no number, becomes 1. IsResultCode must be
// asked before the cast, or the address of a text would be cut to 32 bits and taken for a code.
int32_t AsInteger(const char *result) {
  if (result == nullptr) return 0;
  return BVSContext::IsResultCode(result) ? static_cast<int32_t>(reinterpret_cast<intptr_t>(result)) : 1;
}

}  // namespace

BVSAudioPlayer::BVSAudioPlayer() = default;

BVSAudioPlayer::~BVSAudioPlayer() { ClearRecord(); }

void BVSAudioPlayer::ClearRecord() {
  marksFileName_ = EWideString();
  names_.clear();
  marks_.clear();
}

// Own names are tried first and the rest go to the Resource, so both share one index space, which
// InvokeMemberFunction splits again at kReplaceMarkPortion.
int32_t BVSAudioPlayer::FindMethod(const wchar_t *name) {
  if (name == nullptr) return -1;
  if (std::wcscmp(name, L"ReplaceMarkPortion") == 0) return kReplaceMarkPortion;
  if (std::wcscmp(name, L"ReplaceMarkPortionArray") == 0) return kReplaceMarkPortionArray;
  return BVSResource::FindMethod(name);
}

const wchar_t *BVSAudioPlayer::GetTypeName() const { return L"AudioPlayer"; }

BVSObject *BVSAudioPlayer::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, L"AudioPlayer") == 0 || std::wcscmp(name, L"Resource") == 0 ||
      std::wcscmp(name, GetTypeName()) == 0) {
    return this;
  }
  return nullptr;
}

// The inherited helpers copy the media and playback state; the record is added here, or the copy
// would hold a spliced sound without knowing what it was made from.
BVSObject *BVSAudioPlayer::Duplicate() {
  auto *copy = new (std::nothrow) BVSAudioPlayer();
  if (copy == nullptr) return nullptr;
  CopyMediaInto(*copy);
  CopyPlaybackInto(*copy);
  copy->marksFileName_ = marksFileName_;
  copy->names_ = names_;
  copy->marks_ = marks_;
  return copy;
}

// The other object's record is read into locals before the Resource's Assign runs and is moved in
// only after that succeeds, so nothing is read from the source afterwards. A source that is some
// other kind of Resource leaves the locals empty, which clears this object's record.
const char *BVSAudioPlayer::Assign(BVSContextServices *context, BVSObject *source) {
  EWideString marksFile;
  std::vector<EWideString> names;
  std::vector<Mark> marks;
  if (auto *other = BSLCast<BVSAudioPlayer>(FollowReferences(source))) {
    if (other == this) return nullptr;
    marksFile = other->marksFileName_;
    names = other->names_;
    marks = other->marks_;
  }
  if (const char *failure = BVSResource::Assign(context, source)) return failure;
  marksFileName_ = std::move(marksFile);
  names_ = std::move(names);
  marks_ = std::move(marks);
  return nullptr;
}

const char *BVSAudioPlayer::ReleaseMedia() {
  ClearRecord();
  return BVSResource::ReleaseMedia();
}

const char *BVSAudioPlayer::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                                  const wchar_t *name) {
  *functionIndex = FindMethod(name);
  return *functionIndex < 0 ? BVSResource::kUnknownMethod : nullptr;
}

const char *BVSAudioPlayer::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                 ObjectList &arguments) {
  // Indices below 4096 belong to the Resource; of the rest only 4096 and 4097 are known, so 4098
  // is refused.
  if (functionIndex < kReplaceMarkPortion) return BVSResource::InvokeMemberFunction(context, functionIndex, arguments);
  if (functionIndex != kReplaceMarkPortion && functionIndex != kReplaceMarkPortionArray) return kUnknownMethod;
  // The count includes the object itself at position 0, so both methods take exactly two script
  // arguments: the marks at 1 and the names at 2.
  if (arguments.count != 3) return BVSMessage::kArgumentCount;
  return ReplaceFromScript(context, functionIndex, arguments);
}

// Bad arguments end the call with a message or result code, while the outcome of the splice itself
// is pushed as an integer for the script to read.
const char *BVSAudioPlayer::ReplaceFromScript(BVSContextServices *context, int32_t functionIndex,
                                              ObjectList &arguments) {
  BVSArray *nameArray = AsScriptArray(arguments.GetAt(2));
  if (nameArray == nullptr) return kNeedsNameArray;
  const ObjectList &nameElements = nameArray->Elements();
  std::vector<EWideString> names(nameElements.count);
  for (uint32_t i = 0; i < nameElements.count; ++i) {
    BVSObject *element = FollowReferences(nameElements.items[i]);
    // Elements may be references, so they are followed first; one missing or unconvertible name
    // rejects the whole call before any sound is touched.
    if (element == nullptr || element->ToString(&names[i]) != nullptr) return BVSContext::ResultCode(3);
  }
  if (functionIndex == kReplaceMarkPortion) {
    EWideString path;
    if (const char *failure = context->GetStringArgument(path, arguments, 1, L"")) return failure;
    const char *result = ReadMarkFile(context, path.GetText() != nullptr ? path.GetText() : L"", names);
    // A document the parser refused counts as a bad marks file here.
    const int32_t code = result != nullptr && !BVSContext::IsResultCode(result) ? 3 : AsInteger(result);
    return BVSStringMembers::PushInteger(context, code);
  }
  BVSArray *markArray = AsScriptArray(arguments.GetAt(1));
  if (markArray == nullptr) return BVSContext::ResultCode(3);
  const ObjectList &markElements = markArray->Elements();
  // The marks are a flat list of start and count pairs, two integers for each name. The product is
  // formed in 64 bits because 2 * 0x80000000 would wrap to 0 in 32 bits and let an empty mark list
  // pass.
  if (uint64_t{markElements.count} != 2 * uint64_t{nameElements.count}) return BVSContext::ResultCode(3);
  std::vector<Mark> marks(nameElements.count);
  for (uint32_t i = 0; i < markElements.count; ++i) {
    BVSObject *element = FollowReferences(markElements.items[i]);
    int64_t value = 0;
    if (element == nullptr) return BVSContext::ResultCode(3);
    if (element->GetKind() == BVSKind::kInteger) {
      value = static_cast<BVSInteger *>(element)->GetValue();
    } else if (element->ToInteger(&value) != nullptr) {
      return BVSContext::ResultCode(3);
    }
    // Negative values must go before the unsigned cast, which would turn -1 into the largest
    // 64-bit count. Even positions fill start and odd ones count: {100, 50, 400, 20} becomes the
    // marks 100/50 and 400/20.
    if (value < 0) return BVSContext::ResultCode(3);
    (i % 2 == 0 ? marks[i / 2].start : marks[i / 2].count) = static_cast<uint64_t>(value);
  }
  return BVSStringMembers::PushInteger(context, ReplaceMarkPortions(context, marks, names));
}

// Returns null when done, a result code, or the parser's own text. The marks-file name is stored
// last because ReplaceMarkPortions clears it on the way, and only when a record was kept for it to
// belong to.
const char *BVSAudioPlayer::ReadMarkFile(BVSContextServices *context, const wchar_t *path,
                                         const std::vector<EWideString> &names) {
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  std::unique_ptr<BSLFileObject> file(execution != nullptr && path != nullptr ? execution->OpenFile(path, 0x12)
                                                                              : nullptr);
  if (file == nullptr) return BVSContext::ResultCode(1);
  // The path may be this object's own marks-file name, which the replacement empties.
  const EWideString markFile(path);
  std::vector<Mark> marks;
  const char *message = nullptr;
  const int32_t read = BVSMediaObjects::ReadMarksDocument(*file, marks, &message);
  // The parser's text wins over its numeric result, so the caller can tell a refused document from
  // a plain code.
  if (message != nullptr) return message;
  if (read != 0) return BVSContext::ResultCode(read);
  const int32_t replaced = ReplaceMarkPortions(context, marks, names);
  if (replaced != 0) return BVSContext::ResultCode(replaced);
  // Without marks nothing was spliced: a record kept from an earlier splice stays as it was.
  if (!marks.empty() && !names_.empty()) marksFileName_ = markFile;
  return nullptr;
}

int32_t BVSAudioPlayer::ReplaceMarkPortions(BVSContextServices *context, const std::vector<Mark> &marks,
                                            const std::vector<EWideString> &names) {
  std::shared_ptr<MovenaGL::MGLAudioPlayer> player;
  {
    // The copied pointer keeps the player alive through the long decode without holding the lock,
    // even if player_ is changed meanwhile.
    std::lock_guard<std::mutex> hold(mediaMutex_);
    player = player_;
  }
  // This test comes before the empty one, so an object without a sound answers 3 even when there
  // is nothing to replace.
  if (player == nullptr || marks.size() != names.size()) return 3;
  if (marks.empty()) return 0;
  if (player->IsPlaying() || player->IsPaused()) return 5;
  PCMBuffer base;
  if (const int32_t decoded = BVSMediaObjects::DecodeWholeSound(*player, base)) return decoded;
  std::vector<PCMBuffer> replacements(names.size());
  // Each replacement is opened and decoded before anything is spliced, so a missing file leaves
  // the current sound and its record as they were.
  for (size_t i = 0; i < names.size(); ++i) {
    MovenaGL::MGLAudioPlayer replacement;
    const wchar_t *name = names[i].GetText() != nullptr ? names[i].GetText() : L"";
    if (replacement.Open(name, 0, FileOpenerOf(context)) != 0) return 1;
    if (const int32_t decoded = BVSMediaObjects::DecodeWholeSound(replacement, replacements[i])) return decoded;
  }
  PCMBuffer spliced;
  if (const int32_t result = BVSMediaObjects::SpliceMarkedPortions(spliced, base, marks,
                                                                   replacements)) {
    return result;
  }
  const EWideString sourceName = fileName_;
  // A record can describe just one splice of a named file. The first splice of a loaded file keeps
  // it; a second finds names_ filled, so the record and file name stay cleared after the install,
  // and a third finds no file name and keeps none either.
  const bool keepRecord = sourceName.GetLength() != 0 && names_.empty();
  const int32_t installed = InstallGeneratedSound(spliced);
  if (installed == 0 && keepRecord) {
    fileName_ = sourceName;
    names_ = names;
    marks_ = marks;
  }
  return installed;
}

// The new player is built completely before the old one is touched, so failures up to that point
// leave the current sound in place. Ownership moves step by step: the stream takes over the memory
// file, then the player takes the stream, and so each failure deletes just the outermost object
// still held here.
int32_t BVSAudioPlayer::InstallGeneratedSound(const PCMBuffer &buffer) {
  auto *file = new (std::nothrow) EMemoryFile();
  if (file == nullptr) return 1;
  if (const int32_t written = BVSMediaObjects::WriteGeneratedWave(buffer, *file)) {
    delete file;
    return written;
  }
  auto *stream = new (std::nothrow) SBSLFileInterface(file, true);
  if (stream == nullptr) {
    delete file;
    return 1;
  }
  auto player = std::shared_ptr<MovenaGL::MGLAudioPlayer>(new (std::nothrow) MovenaGL::MGLAudioPlayer);
  if (player == nullptr || player->Create(stream, true, MovenaGL::MGLAudioPlayerInterface::modeOpenStatic) != 0) {
    // A refused stream stays ours.
    delete stream;
    return 1;
  }
  // The envelope is cancelled before the swap, so that it does not carry over from the old sound
  // to the new one.
  CancelVolumeEnvelope();
  std::shared_ptr<MovenaGL::MGLAudioPlayer> dropped;
  {
    std::lock_guard<std::mutex> hold(mediaMutex_);
    // The old player is moved out under the lock but destroyed after it is released, which keeps
    // its teardown from blocking others who wait for mediaMutex_.
    dropped = std::move(player_);
    player_ = std::move(player);
  }
  dropped.reset();
  ClearRecord();
  fileName_ = EWideString();
  attachment_.SetReference(nullptr, nullptr);
  restorePending_ = false;
  return ApplyVolume() != nullptr ? 1 : 0;
}
