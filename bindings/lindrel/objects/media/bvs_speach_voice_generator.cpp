/*
 * Gives scripts a speech generator object that checks its calls but has no speech engine behind
 * it. A name is looked up in one table, whose row number serves as the method index and whose
 * argument count is checked before the call is carried out. Arguments are still converted, so a
 * script with wrong types gets the error message, while well-formed calls receive fixed answers.
 * The methods here keep no settings between calls, so copying and assigning transfer nothing.
 */
#include "bindings/lindrel/objects/media/bvs_speach_voice_generator.h"

#include <cwchar>
#include <new>

#include "base/e_wide_string.h"
#include "bindings/lindrel/objects/media/speech_backend.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "lindrel/runtime/strings/string_members.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSSpeachVoiceGenerator, "BVSSpeachVoiceGenerator", BVSObject)

namespace {

struct GeneratorMethodRow {
  const wchar_t *name;
  uint32_t arguments;  // the script's own, the object not counted
};

// FindMethod returns the row number and InvokeMemberFunction switches on it, so the rows must stay
// in the order of the method constants. "SetSpeakerVolume" is row 3 with two arguments of its own,
// so a call to it must arrive with a count of 3.
const GeneratorMethodRow kGeneratorMethods[BVSSpeachVoiceGenerator::kMethodCount] = {
    {L"Initialize", 0},    {L"Release", 0},    {L"GetSpeakerVolume", 1},
    {L"SetSpeakerVolume", 2}, {L"IsSpeakerMute", 1}, {L"SetSpeakerMute", 2},
    {L"GetConfig", 0},     {L"SetConfig", 1},  {L"DoConfigDialog", 1},
};

// The speaker must be an Integer or a value that converts to one.
const char *CheckSpeaker(const ObjectList &arguments) {
  // Position 0 is the object itself, so the speaker is at 1. An Integer passes at once; for other
  // kinds a conversion is tried and its value dropped. The range is not tested, so a negative
  // speaker passes too.
  BVSObject *speaker = BVSSpriteObjects::SpriteArgumentObject(arguments, 1);
  if (speaker == nullptr) return BVSMessage::kIntegerArgument;
  if (speaker->GetKind() == BVSKind::kInteger) return nullptr;
  int64_t ignored = 0;
  return speaker->ToInteger(&ignored) == nullptr ? nullptr : BVSMessage::kIntegerArgument;
}

const char *PushReal(BVSContextServices *context, double value) {
  context->PushObject(BVSReal::Create(context, value));
  return nullptr;
}

}  // namespace

// Names are compared exactly, including case. Null and unknown names both give -1, which
// ResolveMemberFunction turns into its message.
int32_t BVSSpeachVoiceGenerator::FindMethod(const wchar_t *name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kMethodCount; ++i) {
    if (std::wcscmp(kGeneratorMethods[i].name, name) == 0) return i;
  }
  return -1;
}

const wchar_t *BVSSpeachVoiceGenerator::GetTypeName() const { return L"SpeachVoiceGenerator"; }

BVSObject *BVSSpeachVoiceGenerator::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  return std::wcscmp(name, L"SpeachVoiceGenerator") == 0 || std::wcscmp(name, GetTypeName()) == 0 ? this : nullptr;
}

// A fresh object is a full duplicate, as there is no state to carry over; null means the
// allocation failed.
BVSObject *BVSSpeachVoiceGenerator::Duplicate() { return new (std::nothrow) BVSSpeachVoiceGenerator(); }

// Checks the type and copies nothing. References are followed for the test, but it is the source
// as passed in that is released as a temporary, and only once it has been accepted.
const char *BVSSpeachVoiceGenerator::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *followed = FollowReferences(source);
  if (followed == nullptr || followed->IsTypeOf(L"SpeachVoiceGenerator") == nullptr) {
    return "SpeachVoiceGenerator assignment requires SpeachVoiceGenerator";
  }
  if (context != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

// Operators and comparison answer with a message whatever the operands, so using the object in an
// expression is an error for the script.
const char *BVSSpeachVoiceGenerator::UnaryOperation(BVSContextServices *, uint32_t) {
  return "SpeachVoiceGenerator has no unary operator";
}

const char *BVSSpeachVoiceGenerator::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "SpeachVoiceGenerator has no arithmetic operator";
}

const char *BVSSpeachVoiceGenerator::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "SpeachVoiceGenerator has no value comparison";
}

const char *BVSSpeachVoiceGenerator::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                                           const wchar_t *name) {
  *functionIndex = FindMethod(name);
  return *functionIndex < 0 ? "Unknown SpeachVoiceGenerator method" : nullptr;
}

const char *BVSSpeachVoiceGenerator::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                          ObjectList &arguments) {
  // The bounds test must precede the table lookup below, which uses the index directly.
  if (functionIndex < 0 || functionIndex >= kMethodCount) return "Invalid SpeachVoiceGenerator method index";
  // The table counts the script's own arguments, so one is added for the object.
  if (arguments.count != kGeneratorMethods[functionIndex].arguments + 1) return BVSMessage::kArgumentCount;
  switch (functionIndex) {
    case kInitialize:
      BVSMediaObjects::LogSpeechBackendUnavailable("SpeachVoiceGenerator.Initialize");
      // Initialize reports -1 and logs that the backend is unavailable, whereas Release below
      // reports 0, so a script's cleanup call succeeds even after a failed start.
      return BVSStringMembers::PushInteger(context, -1);
    case kRelease:
      return BVSStringMembers::PushInteger(context, 0);
    case kGetSpeakerVolume:
      if (const char *failure = CheckSpeaker(arguments)) return failure;
      // The volume reads as 0.0 for each speaker that passes the check, whatever was set before.
      return PushReal(context, 0.0);
    case kSetSpeakerVolume: {
      if (const char *failure = CheckSpeaker(arguments)) return failure;
      double volume = 0.0;
      // Converted only so that a value that is not a number is reported; the volume is then
      // dropped and the call answers -1.
      if (const char *failure = BVSSpriteObjects::SpriteRealArgument(arguments, 2, 0.0, &volume)) return failure;
      return BVSStringMembers::PushInteger(context, -1);
    }
    case kIsSpeakerMute:
      if (const char *failure = CheckSpeaker(arguments)) return failure;
      return BVSStringMembers::PushInteger(context, -1);
    case kSetSpeakerMute: {
      if (const char *failure = CheckSpeaker(arguments)) return failure;
      int32_t mute = 0;
      // As with the volume, the conversion matters only for its failure message.
      if (const char *failure = BVSSpriteObjects::SpriteIntegerArgument(arguments, 2, 0, &mute)) return failure;
      return BVSStringMembers::PushInteger(context, -1);
    }
    case kGetConfig:
      return BVSStringMembers::PushString(context, L"", 0);
    case kSetConfig: {
      EWideString configuration;
      // The text is fetched to catch an argument that cannot be read as a string, and is not
      // stored.
      if (const char *failure = BVSSpriteObjects::SpriteStringArgument(context, arguments, 1, L"", &configuration)) {
        return failure;
      }
      return BVSStringMembers::PushInteger(context, -1);
    }
    default:  // kDoConfigDialog
      // The one argument is counted but not examined; the call logs the unavailable backend and
      // answers -1 like Initialize.
      BVSMediaObjects::LogSpeechBackendUnavailable("SpeachVoiceGenerator.DoConfigDialog");
      return BVSStringMembers::PushInteger(context, -1);
  }
}
