/*
 * Implements the script's tone filter around one record of four 256-byte curves and a flags word.
 * The constructor makes the record and the filter keeps it for life; changes are written into it
 * in place, because sprites may hold the same pointer. A script call is looked up by name in
 * ResolveMemberFunction, and the resulting index picks the case in InvokeMemberFunction, which
 * unpacks the arguments and calls the public methods. Loaded or computed curves are worked out
 * apart from the record and replace it under the system lock.
 */
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"

#include <cwchar>
#include <memory>
#include <new>

#include "base/bsl_file_object.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSToneFilter, "BVSToneFilter", BVSObject)

using BVSSpriteObjects::LegacyToneParameters;
using BVSSpriteObjects::LegacyToneState;
using BVSSpriteObjects::LegacyToneTables;
using BVSSpriteObjects::SpriteSystemLockHold;

namespace {

// A name's position is its method index, and InvokeMemberFunction switches on the same 0, 1 and 2,
// so the order here and the cases there must change together.
const wchar_t *const kToneFilterMethods[] = {L"LoadFilterFile", L"SetGeneralTone", L"MorphingFilter"};
constexpr int32_t kToneFilterMethodCount = 3;

BVSToneFilter *AsToneFilter(BVSObject *object) {
  return AsScriptNative<BVSToneFilter>(object, L"ToneFilter");
}

}  // namespace

BVSToneFilter::BVSToneFilter() : state_(std::make_shared<LegacyToneState>()) {}

BVSToneFilter::~BVSToneFilter() = default;

// The curves are built in a local, which is how a refusal leaves the attached record untouched.
const char *BVSToneFilter::SetGeneralTone(const LegacyToneParameters &parameters, uint32_t flags) {
  SpriteSystemLockHold hold;
  LegacyToneTables built;
  if (const char *refused = BVSSpriteObjects::BuildGeneralTone(parameters, flags, &built)) return refused;
  state_->Replace(built);
  return nullptr;
}

// A null source makes the call do nothing. The blend is computed before Replace runs, so this
// filter may itself be one of the two sources.
void BVSToneFilter::MorphingFilter(BVSToneFilter *first, BVSToneFilter *second, int32_t rate) {
  if (first == nullptr || second == nullptr) return;
  SpriteSystemLockHold hold;
  state_->Replace(BVSSpriteObjects::MorphTone(*first->state_, *second->state_, rate));
}

// A null file gives 1, so the script call can hand over a failed open without testing it. The
// record is replaced only on result 0.
int32_t BVSToneFilter::LoadFilterFile(BSLFileObject *file) {
  if (file == nullptr) return 1;
  SpriteSystemLockHold hold;
  LegacyToneTables read;
  const int32_t result = BVSSpriteObjects::ReadLegacyToneFile(file, *state_, &read);
  if (result == 0) state_->Replace(read);
  return result;
}

const wchar_t *BVSToneFilter::GetTypeName() const { return L"ToneFilter"; }

BVSObject *BVSToneFilter::IsTypeOf(const wchar_t *name) {
  return name != nullptr && std::wcscmp(name, GetTypeName()) == 0 ? this : nullptr;
}

BVSObject *BVSToneFilter::Duplicate() {
  auto *copy = new (std::nothrow) BVSToneFilter();
  if (copy == nullptr) return nullptr;
  SpriteSystemLockHold hold;
  // Copies the curves and flags through the base type into the copy's own record. Sharing the
  // pointer instead would make later changes to one filter show in the other.
  static_cast<LegacyToneTables &>(*copy->state_) = *state_;
  return copy;
}

const char *BVSToneFilter::Assign(BVSContextServices *context, BVSObject *source) {
  SpriteSystemLockHold hold;
  BVSToneFilter *other = AsToneFilter(source);
  if (other == nullptr) return "ToneFilter assignment requires ToneFilter";
  // Replaces the contents and not the pointer, so sprites attached to this filter follow the
  // assignment. The source is released last, after its curves have been read.
  if (other != this) state_->Replace(*other->state_);
  if (context != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSToneFilter::UnaryOperation(BVSContextServices *, uint32_t) { return "ToneFilter has no unary operator"; }

const char *BVSToneFilter::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "ToneFilter has no arithmetic operator";
}

const char *BVSToneFilter::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "ToneFilter has no value comparison";
}

// A null or unmatched name still writes an index, 3, which is one past the last method. Matching
// is case-sensitive.
const char *BVSToneFilter::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex, const wchar_t *name) {
  for (int32_t i = 0; name != nullptr && i < kToneFilterMethodCount; ++i) {
    if (std::wcscmp(name, kToneFilterMethods[i]) == 0) {
      *functionIndex = i;
      return nullptr;
    }
  }
  *functionIndex = kToneFilterMethodCount;
  return "Unknown ToneFilter method";
}

const char *BVSToneFilter::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                ObjectList &arguments) {
  // Element 0 is not counted as a script argument, so a list of 10 gives a count of 9. The test
  // keeps an empty list from wrapping below zero.
  const uint32_t count = arguments.count > 0 ? arguments.count - 1 : 0;
  // Any index other than 0 and 1 is held to three arguments, so a bad index reaches the default
  // case only with exactly three.
  const bool countFits = functionIndex == 0 ? count == 1 : functionIndex == 1 ? (count == 8 || count == 9) : count == 3;
  if (!countFits) return BVSMessage::kArgumentCount;
  switch (functionIndex) {
    case 0: {
      EWideString path;
      if (const char *failed = BVSSpriteObjects::SpriteStringArgument(context, arguments, 1, nullptr, &path)) {
        return failed;
      }
      BVSContext *execution = BVSFile::ExecutionContextOf(context);
      std::unique_ptr<BSLFileObject> file(execution != nullptr && path.GetText() != nullptr
                                              ? execution->OpenFile(path.GetText(), 18)
                                              : nullptr);
      // A file that cannot be opened becomes the script result 1, not a runtime error. The
      // unique_ptr frees the file when the case ends.
      return BVSSprite::PushIntegerResult(context, LoadFilterFile(file.get()));
    }
    case 1: {
      int32_t values[9] = {};
      // Asks for all nine values even when eight were given; the first eight are the tone
      // parameters and the ninth is the flags word.
      for (uint32_t n = 0; n < 9; ++n) {
        if (const char *failed = BVSSpriteObjects::SpriteIntegerArgument(arguments, n + 1, 0, &values[n])) return failed;
      }
      const LegacyToneParameters parameters{values[0], values[1], values[2], values[3],
                                            values[4], values[5], values[6], values[7]};
      const char *refused = SetGeneralTone(parameters, static_cast<uint32_t>(values[8]));
      return BVSSprite::PushIntegerResult(context, refused != nullptr ? 1 : 0);
    }
    case 2: {
      BVSToneFilter *first = AsToneFilter(BVSSpriteObjects::SpriteArgumentObject(arguments, 1));
      BVSToneFilter *second = AsToneFilter(BVSSpriteObjects::SpriteArgumentObject(arguments, 2));
      // A source of the wrong type is a runtime error, unlike a refused tone in SetGeneralTone,
      // which the script sees as result 1.
      if (first == nullptr || second == nullptr) return "MorphingFilter requires two ToneFilter sources";
      int32_t rate = 0;
      if (const char *failed = BVSSpriteObjects::SpriteIntegerArgument(arguments, 3, 0, &rate)) return failed;
      MorphingFilter(first, second, rate);
      return BVSSprite::PushIntegerResult(context, 0);
    }
    default:
      return "Invalid ToneFilter method index";
  }
}

const char *BVSToneFilter::Serialize(BSLFileObject *file, BVSContextServices *) {
  SpriteSystemLockHold hold;
  const uint32_t flags = state_->flags;
  // The flags go out lowest byte first whatever the host's byte order: 0x0102 is written as 02 01
  // 00 00. The four curves follow, 1028 bytes in all, and the first short write stops the loop.
  const uint8_t le[4] = {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8),
                         static_cast<uint8_t>(flags >> 16), static_cast<uint8_t>(flags >> 24)};
  bool whole = file != nullptr && file->Write(le, 4) == 4;
  for (int t = 0; whole && t < 4; ++t) whole = file->Write(state_->Table(t), 256) == 256;
  return whole ? nullptr : BVSContext::ResultCode(1);
}

const char *BVSToneFilter::Deserialize(BSLFileObject *file, BVSContextServices *) {
  SpriteSystemLockHold hold;
  uint8_t le[4];
  LegacyToneTables read;
  bool whole = file != nullptr && file->Read(le, 4) == 4;
  for (int t = 0; whole && t < 4; ++t) whole = file->Read(read.Table(t), 256) == 256;
  if (!whole) return BVSContext::ResultCode(1);
  // Each byte is widened to unsigned 32 bits before its shift, so a top byte of 128 or more cannot
  // run into a sign bit.
  read.flags = uint32_t{le[0]} | uint32_t{le[1]} << 8 | uint32_t{le[2]} << 16 | uint32_t{le[3]} << 24;
  // Checked before Replace, so a short read or bad flags keep the old curves. The whole record has
  // been consumed from the file by this point.
  if (read.flags > BVSSpriteObjects::kToneFlagMask) return BVSContext::ResultCode(3);
  state_->Replace(read);
  return nullptr;
}
