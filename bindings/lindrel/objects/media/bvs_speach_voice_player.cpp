/*
 * Adds two script methods to the Resource object, AttachVoiceGenerator and MakeVoice, that keep
 * speech scripts running without producing a voice. FindMethod turns a script name into an index,
 * and InvokeMemberFunction later acts on that index; names and indices it doesn't own go to
 * BVSResource, so ordinary sounds work as before.
 */
#include "bindings/lindrel/objects/media/bvs_speach_voice_player.h"

#include <cwchar>
#include <new>

#include "base/e_wide_string.h"
#include "bindings/lindrel/objects/media/speech_backend.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "lindrel/runtime/strings/string_members.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSpeachVoicePlayer, "BVSSpeachVoicePlayer", BVSResource)

int32_t BVSSpeachVoicePlayer::FindMethod(const wchar_t *name) {
  if (name == nullptr) return -1;
  if (std::wcscmp(name, L"AttachVoiceGenerator") == 0) return kAttachVoiceGenerator;
  if (std::wcscmp(name, L"MakeVoice") == 0) return kMakeVoice;
  return BVSResource::FindMethod(name);
}

const wchar_t *BVSSpeachVoicePlayer::GetTypeName() const { return L"SpeachVoicePlayer"; }

// Answers for its own name and "Resource" without asking the base class. The GetTypeName
// comparison is virtual, so it would also match the name a derived class reports.
BVSObject *BVSSpeachVoicePlayer::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (std::wcscmp(name, L"SpeachVoicePlayer") == 0 || std::wcscmp(name, L"Resource") == 0 ||
      std::wcscmp(name, GetTypeName()) == 0) {
    return this;
  }
  return nullptr;
}

// Gives null when memory runs out; otherwise the copy takes over the media and the playback
// settings, in that order.
BVSObject *BVSSpeachVoicePlayer::Duplicate() {
  auto *copy = new (std::nothrow) BVSSpeachVoicePlayer();
  if (copy == nullptr) return nullptr;
  CopyMediaInto(*copy);
  CopyPlaybackInto(*copy);
  return copy;
}

const char *BVSSpeachVoicePlayer::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                                        const wchar_t *name) {
  *functionIndex = FindMethod(name);
  return *functionIndex < 0 ? kUnknownMethod : nullptr;
}

const char *BVSSpeachVoicePlayer::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                       ObjectList &arguments) {
  // Everything below 6144 belongs to Resource, so the Resource's own indices must stay under that
  // value.
  if (functionIndex < kAttachVoiceGenerator) return BVSResource::InvokeMemberFunction(context, functionIndex, arguments);
  if (functionIndex > kMakeVoice) return "Invalid SpeachVoicePlayer method index";
  if (functionIndex == kAttachVoiceGenerator) {
    if (arguments.count != 2) return BVSMessage::kArgumentCount;
    BVSObject *generator = BVSSpriteObjects::SpriteArgumentObject(arguments, 1);
    const bool isGenerator = generator != nullptr && generator->IsTypeOf(L"SpeachVoiceGenerator") != nullptr;
    // The generator is only checked for its type and isn't kept: a SpeachVoiceGenerator gets -1,
    // while no object or another type gets 3.
    return BVSStringMembers::PushInteger(context, isGenerator ? -1 : 3);
  }
  // MakeVoice (text, flags = 0).
  if (arguments.count < 2 || arguments.count > 3) return BVSMessage::kArgumentCount;
  EWideString text;
  if (const char *failure = BVSSpriteObjects::SpriteStringArgument(context, arguments, 1, L"", &text)) return failure;
  int32_t flags = 0;
  if (const char *failure = BVSSpriteObjects::SpriteIntegerArgument(arguments, 2, 0, &flags)) return failure;
  // The arguments are read first, so a call with a bad one returns before the current sound is
  // dropped. Past this point the old sound is gone although no voice replaces it.
  ReleaseMedia();
  BVSMediaObjects::LogSpeechBackendUnavailable("SpeachVoicePlayer.MakeVoice");
  return BVSStringMembers::PushInteger(context, -1);
}
