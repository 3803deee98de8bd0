// The records of the message processor's configuration and voices: a character definition,
// a voice (one spoken line with its sound and marks) and the interface of processors that
// want to hear about voices.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "scenario/message/ngl_message_processor.h"
#include "system/string/s_usage_matcher.h"

namespace SellundraGL {

struct NGLMessageProcessor::Character {
  int64_t index = 0;
  SSystem::SString id;
  SSystem::SString name;
  std::vector<std::pair<int32_t, SSystem::SString>> namesByLanguage;  // by language number
  SSystem::SString faceFileLead;
  SSystem::SString bustFileLead;
  SSystem::SString voiceFileLead;
  std::vector<std::unique_ptr<SSystem::SUsageMatcher>> bustFileFilters;
  std::vector<std::unique_ptr<SSystem::SUsageMatcher>> voiceFileFilters;
  std::vector<std::unique_ptr<SSystem::SUsageMatcher>> voiceFileExceptions;
  int64_t volumeLine = 0;
  uint32_t textColor = 0xFFFFFFFFu;
  uint32_t borderColor = 0xFF000000u;
  uint32_t shadowColor = 0x80000000u;

  // The name for the language number, or null.
  const SSystem::SString *FindName(int32_t language) const;
};

struct NGLMessageProcessor::VoiceMark {
  SSystem::SString name;
  int64_t pos = 0;
  int64_t length = 0;
};

class NGLMessageProcessor::VoicePlayer : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(VoicePlayer)

 public:
  VoicePlayer() = default;
  VoicePlayer(const VoicePlayer &) = delete;
  VoicePlayer &operator=(const VoicePlayer &) = delete;
  ~VoicePlayer() override;

  // The mark of exactly this name, or null.
  const VoiceMark *FindMark(const SSystem::SString &name) const;
  // Sorted by name; an equal name goes before the entries already there.
  void InsertMark(VoiceMark mark);

  bool playing = false;
  MovenaGL::MGLAudioPlayer *audio = nullptr;  // owned
  SSystem::SString path;
  Character *character = nullptr;
  std::unique_ptr<std::vector<VoiceMark>> marks;
  uint32_t flags = 0;
};

// A processor of the kernel may also be one of these.
class NGLMessageProcessor::VoiceListener {
 public:
  static const BSLClassRecord kClassRecord;
  virtual ~VoiceListener() = default;
  virtual void OnVoiceSetup(const Voice &voice) = 0;
  virtual void OnVoiceVolume(const Voice &voice, float volumes[2]) = 0;
  virtual void OnVoiceStart(const Voice &voice) = 0;
  virtual void OnVoiceStop(const Voice &voice) = 0;
};

}  // namespace SellundraGL
