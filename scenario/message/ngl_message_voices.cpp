// Voices of the message processor: the speaker found by file-name rules, the volume lines of
// that speaker, the playing and fading lists under the voice lock, marks beside the sound.
#include <algorithm>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "scenario/kernel/ngl_kernel.h"
#include "scenario/message/ngl_message_voice.h"
#include "scenario/module/ngl_module.h"
#include "system/file/s_file_interface.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

// PlayVoice turns a script's path into a sounding voice: the file name picks the speaker,
// CreateVoicePlayer opens the sound and reads its marks, the listeners may change the setup and
// volume, and then the player enters playing_ and starts. StopVoice and StopAllVoices take it out
// again, either to fading_ or straight to RetireVoice, which destroys it. A player is in at most
// one of the two lists, and both change only under voiceLock_. Callers hold Voice handles, which
// lose their player when it is destroyed, so the operations test for null first. Opening a voice
// can load a game, which loads_ reveals.
BSL_IMPLEMENT_RUNTIME_CLASS(NGLMessageProcessor::VoicePlayer, "SellundraGL::NGLMessageProcessor::VoicePlayer",
                            SSystem::SObject)
const BSLClassRecord NGLMessageProcessor::VoiceListener::kClassRecord{
    "SellundraGL::NGLMessageProcessor::VoiceListener", &BSLObject::kClassRecord, nullptr};

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The file name: the text after the last separator.
SSystem::SString FileNameOf(const SSystem::SString &path) {
  const char16_t *text = path.GetText();
  // For "voice/ab.zph" start ends at 6 and the name is "ab.zph"; a path that ends in a separator
  // gives an empty name.
  uint32_t start = 0;
  for (uint32_t i = 0; i < path.GetLength(); ++i) {
    if (IsSeparator(text[i])) start = i + 1;
  }
  SSystem::SString name;
  name.AssignUTF16(text != nullptr ? text + start : u"", static_cast<int64_t>(path.GetLength() - start));
  return name;
}

// True when the file name has a "." with something after it.
bool HasExtension(const SSystem::SString &fileName) {
  const char16_t *text = fileName.GetText();
  for (uint32_t i = fileName.GetLength(); i > 0; --i) {
    // The last dot decides: "ab.zph" has an extension, while "ab." has none because nothing
    // follows the dot.
    if (text[i - 1] == u'.') return i < fileName.GetLength();
  }
  return false;
}

// Only A to Z are folded; other letters must agree exactly.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// An empty lead fits every text.
bool StartsWithFolded(const SSystem::SString &text, const SSystem::SString &lead) {
  if (lead.GetLength() > text.GetLength()) return false;
  for (uint32_t i = 0; i < lead.GetLength(); ++i) {
    if (FoldAscii(text.GetText()[i]) != FoldAscii(lead.GetText()[i])) return false;
  }
  return true;
}

bool AnyMatches(const std::vector<std::unique_ptr<SSystem::SUsageMatcher>> &matchers, SSystem::SStringParser &parser) {
  for (const auto &matcher : matchers) {
    // The matchers share one parser and each may move it, so each starts again at the beginning.
    parser.SetPosition(0);
    if (matcher->ParseNext(parser, nullptr, nullptr) == 0) return true;
  }
  return false;
}

}  // namespace

const SSystem::SString *NGLMessageProcessor::Character::FindName(int32_t language) const {
  for (const auto &entry : namesByLanguage) {
    if (entry.first == language) return &entry.second;
  }
  return nullptr;
}

NGLMessageProcessor::VoicePlayer::~VoicePlayer() {
  // Handles see no player once its parts start going.
  ReleaseReferencesNow();
  delete audio;
}

const NGLMessageProcessor::VoiceMark *NGLMessageProcessor::VoicePlayer::FindMark(const SSystem::SString &name) const {
  // A voice without a marks file, or with no usable mark in it, has no list at all.
  if (marks == nullptr) return nullptr;
  auto place = std::lower_bound(marks->begin(), marks->end(), name,
                                [](const VoiceMark &mark, const SSystem::SString &key) { return CompareUnits(mark.name, key) < 0; });
  return place != marks->end() && CompareUnits(place->name, name) == 0 ? &*place : nullptr;
}

// FindMark searches by halves, so the CompareUnits order must hold after each insert. Of two marks
// with one name the later insert is found: "a" at 100 and then "a" at 900 gives 900.
void NGLMessageProcessor::VoicePlayer::InsertMark(VoiceMark mark) {
  if (marks == nullptr) marks = std::make_unique<std::vector<VoiceMark>>();
  auto place = std::lower_bound(marks->begin(), marks->end(), mark.name,
                                [](const VoiceMark &entry, const SSystem::SString &key) { return CompareUnits(entry.name, key) < 0; });
  marks->insert(place, std::move(mark));
}

MovenaGL::MGLAudioPlayer *NGLMessageProcessor::VoiceSource::OpenVoice(const wchar_t *path) {
  auto *audio = new MovenaGL::MGLAudioPlayer;
  if (audio->Open(path, 0, nullptr) != 0) {
    // A player that did not open is destroyed here, so the caller gets either an opened sound or
    // null.
    delete audio;
    return nullptr;
  }
  return audio;
}

// The caller deletes the file; CreateVoicePlayer takes null to mean that the voice has no marks.
SSystem::SFileInterface *NGLMessageProcessor::VoiceSource::OpenMarks(const wchar_t *path) {
  return SSystem::OpenFile(path, 0x12);
}

// The first character in list order that passes all three tests is the speaker. A character
// without filters is never found, since a filter must match; an exception outweighs any filter.
NGLMessageProcessor::Character *NGLMessageProcessor::FindSpeaker(const SSystem::SString &fileName) {
  SSystem::SString name = fileName;
  SSystem::SStringParser parser(NGLWide(name));
  for (auto &character : characters_) {
    if (!character->voiceFileLead.IsEmpty() && !StartsWithFolded(fileName, character->voiceFileLead)) continue;
    if (AnyMatches(character->voiceFileExceptions, parser)) continue;
    if (AnyMatches(character->voiceFileFilters, parser)) return character.get();
  }
  return nullptr;
}

// Answers an empty handle when the sound does not open. With bit 0x10 in flags the voice comes
// back set up but silent and in no list, for StartVoice to play later.
NGLMessageProcessor::Voice NGLMessageProcessor::PlayVoice(const wchar_t *path, uint32_t flags) {
  SSystem::SString full(path != nullptr ? path : L"");
  const SSystem::SString fileName = FileNameOf(full);
  // "ab" becomes "ab.zph", while "ab.wav" stays as it is.
  if (!HasExtension(fileName)) full += L".zph";
  // The speaker's rules read the name as the script wrote it, before the default extension.
  Character *character = FindSpeaker(fileName);
  const uint64_t loads = loads_;
  VoicePlayer *player = CreateVoicePlayer(NGLWide(full), character, flags);
  if (player == nullptr) return Voice();
  Voice voice(player);
  SetupVoicePlayer(voice);
  // Full volume on both channels is the starting point that the listeners then change.
  float volumes[2] = {1.0f, 1.0f};
  AdjustVoiceVolume(voice, volumes);
  // This test follows the last call that runs a listener before the voice is listed; earlier it
  // would miss a load made by OnVoiceVolume.
  if (loads != loads_) {
    delete player;  // in no list yet
    return Voice();
  }
  if (player->audio != nullptr) player->audio->SetVolume(volumes, 2);
  bool started = false;
  {
    SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
    if ((flags & 0x10) == 0) {
      playing_.push_back(player);
      if (player->audio != nullptr) player->audio->Play(0);
      player->playing = true;
      started = true;
    }
  }
  // The listeners hear of the start after the lock is released, so they do not run inside it.
  if (started) NotifyVoiceStart(voice);
  return voice;
}

// A voice that does not open is passed over and the next one is still played.
void NGLMessageProcessor::PlayVoices(const wchar_t *const *paths, uint64_t count, uint32_t flags) {
  const uint64_t loads = loads_;
  // The voices after one whose opening loaded a game are not the loaded game's.
  for (uint64_t i = 0; paths != nullptr && i < count && loads == loads_; ++i) PlayVoice(paths[i], flags);
}

NGLMessageProcessor::VoicePlayer *NGLMessageProcessor::CreateVoicePlayer(const wchar_t *path, Character *character,
                                                                         uint32_t flags) {
  MovenaGL::MGLAudioPlayer *audio = voiceSource_->OpenVoice(path);
  if (audio == nullptr) return nullptr;
  auto *player = new VoicePlayer;
  player->audio = audio;
  player->path = SSystem::SString(path != nullptr ? path : L"");
  player->character = character;
  player->flags = flags;
  // The marks file: the directory and title of the sound, with ".wmk".
  SSystem::SString marksPath = player->path.GetFileDirectoryPart(L'\\');
  marksPath += player->path.GetFileTitlePart(L'\\');
  marksPath += L".wmk";
  // Marks are optional: a missing or unreadable file, or one without a "marks" element, still
  // gives a playable voice.
  if (SSystem::SFileInterface *file = voiceSource_->OpenMarks(NGLWide(marksPath))) {
    SSystem::SXMLDocument document;
    SSystem::SParserErrorInterface quiet;
    const int32_t failed = document.ReadDocument(file, &quiet, -1);
    delete file;
    SSystem::SXMLDocument *marks = failed == 0 ? document.FindElement(SSystem::SXMLDocument::xmlTag, L"marks") : nullptr;
    for (uint32_t i = 0; marks != nullptr && i < marks->GetChildCount(); ++i) {
      SSystem::SXMLDocument *mark = marks->GetChildAt(i);
      const SSystem::SString *name = mark != nullptr ? mark->FindAttrText(L"name") : nullptr;
      if (!SSystem::IsXmlTag(mark, L"mark") || name == nullptr) continue;
      // Elements that are not named marks do not count towards the limit; reading ends once 4096
      // are held.
      if (player->marks != nullptr && player->marks->size() >= kMaxVoiceMarks) break;
      player->InsertMark(VoiceMark{*name, mark->GetAttrInteger(L"pos", 0), mark->GetAttrInteger(L"length", 0)});
    }
  }
  return player;
}

// The listener interface is not a base of the processor class, so a dynamic cast finds the
// processors that also implement it. Without a kernel nobody is called.
template <class Call>
void NGLMessageProcessor::WalkListeners(Call call) {
  NGLKernel *kernel = GetKernel();
  if (kernel == nullptr) return;
  // A copy: a listener may attach processors while it hears.
  const std::vector<NGLEpicFuncProcessor *> processors = kernel->GetProcessors();
  for (NGLEpicFuncProcessor *processor : processors) {
    if (auto *listener = dynamic_cast<VoiceListener *>(processor)) call(listener);
  }
}

void NGLMessageProcessor::SetupVoicePlayer(const Voice &voice) {
  VoicePlayer *player = voice.Get();
  if (player != nullptr && player->audio != nullptr && player->character != nullptr) {
    // Modulo 32 in unsigned arithmetic: any two numbers from a document give a line.
    const uint64_t line = (static_cast<uint64_t>(player->character->volumeLine) +
                           static_cast<uint64_t>(baseCharacterVolumeLine_)) % 32u;
    player->audio->SetVolumeLineMask(0x43u | (1u << line));
  }
  WalkListeners([&](VoiceListener *listener) { listener->OnVoiceSetup(voice); });
}

// The listeners share one array in turn, so each sees what those before it wrote and the final
// values are what the caller applies.
void NGLMessageProcessor::AdjustVoiceVolume(const Voice &voice, float volumes[2]) {
  WalkListeners([&](VoiceListener *listener) { listener->OnVoiceVolume(voice, volumes); });
}

void NGLMessageProcessor::NotifyVoiceStart(const Voice &voice) {
  WalkListeners([&](VoiceListener *listener) { listener->OnVoiceStart(voice); });
}

void NGLMessageProcessor::NotifyVoiceStop(const Voice &voice) {
  WalkListeners([&](VoiceListener *listener) { listener->OnVoiceStop(voice); });
}

// Also restarts a voice that is already playing, without listing it twice. The lock ends with the
// inner block, before the listeners are told.
bool NGLMessageProcessor::StartVoice(const Voice &voice) {
  {
    SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
    VoicePlayer *player = voice.Get();
    if (player == nullptr || player->audio == nullptr) return true;
    if (std::find(playing_.begin(), playing_.end(), player) == playing_.end()) {
      // A fading voice started again leaves the fading list, so it is held only once.
      auto fading = std::find(fading_.begin(), fading_.end(), player);
      if (fading != fading_.end()) fading_.erase(fading);
      playing_.push_back(player);
    }
    player->audio->Play(0);
    player->playing = true;
  }
  NotifyVoiceStart(voice);
  return false;
}

// Only a voice in playing_ can be stopped; one already fading, or created but not started, answers
// true. With a fade time of 0, or without a sound, it is retired at once and the player must not
// be used afterwards.
bool NGLMessageProcessor::StopVoice(const Voice &voice, int64_t fadeMs) {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  VoicePlayer *player = voice.Get();
  auto place = std::find(playing_.begin(), playing_.end(), player);
  if (player == nullptr || place == playing_.end()) return true;
  playing_.erase(place);
  if (fadeMs != 0 && player->audio != nullptr) {
    const float silent[2] = {0.0f, 0.0f};
    // The time is limited to what the cast can carry: 5000000000 becomes 2147483647, and a
    // negative time becomes 0.
    player->audio->BeginFadeVolume(silent, 2, static_cast<uint32_t>(std::clamp<int64_t>(fadeMs, 0, INT32_MAX)));
    fading_.push_back(player);
    return false;
  }
  RetireVoice(player);
  return false;
}

// Voices that are already fading are left to finish their fade.
void NGLMessageProcessor::StopAllVoices(int64_t fadeMs) {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  while (!playing_.empty()) {
    VoicePlayer *player = playing_.back();
    // The player leaves the list before RetireVoice destroys it, so the list never holds a dead
    // pointer. Taking from the back and testing for empty each turn keeps no iterator across the
    // listener calls.
    playing_.pop_back();
    if (fadeMs != 0 && player->audio != nullptr) {
      const float silent[2] = {0.0f, 0.0f};
      player->audio->BeginFadeVolume(silent, 2, static_cast<uint32_t>(std::clamp<int64_t>(fadeMs, 0, INT32_MAX)));
      fading_.push_back(player);
    } else {
      RetireVoice(player);
    }
  }
}

// False for a fading voice even while it can still be heard, because only playing_ counts.
bool NGLMessageProcessor::IsVoicePlaying(const Voice &voice) {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  VoicePlayer *player = voice.Get();
  if (player == nullptr || player->audio == nullptr) return false;
  if (std::find(playing_.begin(), playing_.end(), player) == playing_.end()) return false;
  return player->audio->IsPlaying();
}

// Asks the sounds themselves, not the playing flag, so a listed voice that has run to its end does
// not count.
bool NGLMessageProcessor::IsAnyVoicePlaying() {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  return std::any_of(playing_.begin(), playing_.end(),
                     [](VoicePlayer *player) { return player->audio != nullptr && player->audio->IsPlaying(); });
}

// True when at least one sounding voice has reached the mark: for a mark at 1200, position 1199 is
// too early and 1200 is enough. A sounding voice without that mark does not count as having passed
// it.
bool NGLMessageProcessor::IsVoiceMarkPassed(const wchar_t *mark) {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  const SSystem::SString name(mark != nullptr ? mark : L"");
  bool anyPlaying = false;
  for (VoicePlayer *player : playing_) {
    if (player->audio == nullptr || !player->audio->IsPlaying()) continue;
    anyPlaying = true;
    const VoiceMark *found = player->FindMark(name);
    if (found != nullptr && player->audio->GetPosition() >= found->pos) return true;
  }
  // With nothing sounding the answer is true, so a wait for a mark that never comes ends with the
  // voices.
  return !anyPlaying;
}

// The given volumes pass through the listeners before they reach the sound, as in PlayVoice, but
// here the listeners run with the voice lock held.
bool NGLMessageProcessor::SetVoiceVolume(const Voice &voice, double left, double right) {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  VoicePlayer *player = voice.Get();
  if (player == nullptr || player->audio == nullptr) return true;
  float volumes[2] = {static_cast<float>(left), static_cast<float>(right)};
  AdjustVoiceVolume(voice, volumes);
  player->audio->SetVolume(volumes, 2);
  return false;
}

}  // namespace SellundraGL
