/*
 * Plays scenario sounds on numbered channels, driven by script commands and by the tick. A command
 * finds or makes a channel and has its source opened; a player that is replaced or stopped with a
 * fade moves to the fading list, which OnIdle clears as it also moves play lists on. Opening may
 * run host code that loads another game, so channels dropped while an OpeningHold exists are
 * marked letGo and kept until the last hold ends, and callers test that mark after each such call.
 * The lock is recursive because methods that hold it call others that take it again.
 */
#include "scenario/sound/ngl_sound_processor.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scenario/kernel/ngl_kernel.h"
#include "scenario/module/ngl_code.h"
#include "scenario/thread/ngl_thread.h"
#include "system/platform/local_time.h"
#include "system/platform/system_start.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

using MovenaGL::MGLAudioPlayer;

namespace {

// The commands below use the result unchecked, so they may run only for a processor of this class,
// whose constructor hands them over.
NGLSoundProcessor *Sound(NGLEpicFuncProcessor *processor) {
  return static_cast<NGLSoundProcessor *>(processor->DynamicCast(&NGLSoundProcessor::kClassRecord));
}

// Out-of-range times are pinned, not wrapped: -5 becomes 0, and 5000000000 becomes 4294967295
// where a plain cast would give 705032704.
uint32_t Milliseconds(int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX)); }

// Widens unit by unit, so a surrogate pair stays two wide characters.
std::wstring Wide(const SSystem::SString &text) {
  std::wstring out;
  for (uint32_t i = 0; i < text.GetLength(); ++i) out += static_cast<wchar_t>(text.GetText()[i]);
  return out;
}

// The player of a channel leaves for the fading list, fading to silence.
void FadeAway(NGLSoundProcessor *sound, NGLSoundProcessor::SoundChannel &channel, uint32_t fadeMs) {
  if (channel.player != nullptr) {
    const float silence[2] = {0, 0};
    channel.player->BeginFadeVolume(silence, 2, fadeMs);
  }
  channel.playing = false;
  // The channel is left without a player. A null one may be handed over as well; the next tick
  // removes it from the list.
  sound->AddFadingPlayer(std::move(channel.player));
}

struct LoopName {
  const wchar_t *name;
  int32_t mode;
};
// SaveState and LoadState share this table, so a mode saved by name reads back as the same mode.
// One missing here would be saved without a loop attribute.
constexpr LoopName kLoopNames[] = {{L"no", NGLSoundProcessor::loopNo},
                                   {L"force", NGLSoundProcessor::loopForce},
                                   {L"auto", NGLSoundProcessor::loopAuto}};

int32_t SoundPlay(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLSoundProcessor *sound = Sound(processor);
  // Held for the whole command, so a tick on another thread cannot move the channel on while it is
  // half set up.
  std::lock_guard<std::recursive_mutex> hold(sound->GetLock());
  // The text's expansion, the factory and the opener may load a game, which lets the channel go.
  const NGLSoundProcessor::OpeningHold opening(*sound);
  NGLSoundProcessor::SoundChannel *channel = sound->GetChannel(command->GetAttrInteger(L"channel", 0));
  if (channel == nullptr) return commandDone;
  if (NGLSoundProcessor::IsChannelPlaying(*channel)) FadeAway(sound, *channel, NGLSoundProcessor::kFadeOnReplaceMs);
  // Without "src" nothing opens, but the channel still lets its old sound go.
  const SSystem::SString *src = command->FindAttrText(L"src");
  SSystem::SString written(src != nullptr ? *src : SSystem::SString(L""));
  const SSystem::SString source = src != nullptr && processor->GetKernel() != nullptr
                                      ? processor->ExpandText(thread, written.GetWideCharArray())
                                      : written;
  if (channel->letGo || !sound->OpenSoundSource(*channel, source)) return commandDone;

  const double volume = command->GetAttrReal(L"volume", 1.0);
  channel->leftVolume = channel->rightVolume = volume;
  NGLSoundProcessor::ApplyChannel(*channel);
  uint32_t line = NGLSoundProcessor::kDefaultLine;
  if (const SSystem::SString *lineText = command->FindAttrText(L"line")) {
    const int32_t found = sound->FindLine(*lineText);
    if (found >= 0) {
      line = static_cast<uint32_t>(found);
    } else if (NGLKernel *kernel = processor->GetKernel()) {
      const std::wstring message = L"undefined sound volume line id: '" + Wide(*lineText) + L"'\n";
      kernel->Trace(message.c_str());
    }
  }
  channel->lineMask = 1u << (line % 32);
  // A play list has no player yet, so nothing happens for it here; PlayListEntry applies the
  // stored volumes and mask to the player of each entry it opens.
  NGLSoundProcessor::ApplyChannel(*channel);
  const bool loop = command->GetAttrInteger(L"loop", 0) != 0;
  channel->loopMode = loop ? NGLSoundProcessor::loopForce : NGLSoundProcessor::loopNo;

  if (NGLSoundProcessor::PlayList *list = channel->playList.get()) {
    const uint64_t n = list->entries.size();
    if (n == 0) return commandDone;
    int64_t first = 0;
    // Reverse order starts at the last entry: index 2 of three.
    if (list->order == NGLSoundProcessor::orderReverse) first = static_cast<int64_t>(n - 1);
    if (list->order == NGLSoundProcessor::orderRandom) {
      NGLSoundProcessor::SeedRandom(*channel);
      first = NGLSoundProcessor::NextRandomEntry(*channel, n);
    }
    sound->PlayListEntry(*channel, first);
    if (channel->letGo) return commandDone;
    // Set even if the entry did not open: OnIdle then finds no sounding player and moves on to the
    // next one.
    channel->playing = true;
  } else if (channel->player != nullptr) {
    channel->player->SetLoop(loop, -1, -1);
    channel->playing = channel->player->Play(0) == 0;
  }
  return commandDone;
}

int32_t SoundStop(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  NGLSoundProcessor *sound = Sound(processor);
  const int64_t n = command->GetAttrInteger(L"channel", 0);
  std::lock_guard<std::recursive_mutex> hold(sound->GetLock());
  NGLSoundProcessor::SoundChannel *channel = sound->FindChannel(n);
  if (channel == nullptr) return commandDone;
  // The order matters: stopping with a fade first moves the player to the fading list, where the
  // release below cannot cut it off. Deleting comes last because it may free the channel.
  sound->StopChannel(n, Milliseconds(command->GetAttrInteger(L"fadeout", 0)));
  sound->ReleaseChannelSound(*channel);
  sound->DeleteChannel(n);
  return commandDone;
}

int32_t SoundVolume(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  NGLSoundProcessor *sound = Sound(processor);
  const int64_t n = command->GetAttrInteger(L"channel", 0);
  const double volume = command->GetAttrReal(L"volume", 1.0);
  const uint32_t fade = Milliseconds(command->GetAttrInteger(L"fade", 0));
  std::lock_guard<std::recursive_mutex> hold(sound->GetLock());
  // Makes the channel if it is not there yet, so a volume change alone can leave a channel without
  // a source.
  NGLSoundProcessor::SoundChannel *channel = sound->GetChannel(n);
  if (channel == nullptr) return commandDone;
  if (channel->player != nullptr) {
    const float volumes[2] = {static_cast<float>(volume), static_cast<float>(volume)};
    channel->player->BeginFadeVolume(volumes, 2, fade);
  }
  // The stored volume is the fade's target, not its present level: a save in mid-fade restores the
  // final volume, and the next play list entry starts at it.
  channel->leftVolume = channel->rightVolume = volume;
  return commandDone;
}

int32_t SoundWait(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLSoundProcessor *sound = Sound(processor);
  NGLSoundProcessor::SoundChannel *channel = sound->FindChannel(command->GetAttrInteger(L"channel", 0));
  if (channel == nullptr) return commandDone;
  NGLKernel *kernel = processor->GetKernel();
  // IsSkippable is tested first, so for a thread that cannot be skipped the kernel is not asked at
  // all.
  const bool skip = kernel != nullptr && thread != nullptr && thread->IsSkippable(waitEvent) &&
                    kernel->IsSkipRequested(waitEvent);
  // The ask runs every processor's hook, host callbacks among them: one that loads a game
  // retires this thread and lets the channel go.
  if (thread != nullptr && thread->IsRetired()) return commandDone;
  if (skip) {
    if (channel->playing) {
      if (channel->player != nullptr) channel->player->Stop();
      // For a play list this also keeps the tick from starting the next entry.
      channel->playing = false;
    }
    // Used up here so the same request does not skip the next wait as well. The kernel cannot be
    // null, since skip requires one.
    kernel->ConsumeSkipRequest(waitEvent);
    return commandDone;
  }
  return NGLSoundProcessor::IsChannelPlaying(*channel) ? commandWait : commandDone;
}

const NGLCommandNode *SoundCommandList() {
  // Static because the list head points into this table, which all processors of this class share.
  static NGLCommandNode commands[] = {
      {L"sound_play", SoundPlay, nullptr},
      {L"sound_stop", SoundStop, nullptr},
      {L"sound_volume", SoundVolume, nullptr},
      {L"sound_wait", SoundWait, nullptr},
  };
  static const NGLCommandNode *const head = LinkCommandNodes(commands, std::size(commands));
  return head;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(NGLSoundProcessor, "SellundraGL::NGLSoundProcessor", NGLSoundProcessor::Create,
                              NGLEpicFuncProcessor)

namespace {
const MovenaGL::MGLClassRegistration kSoundRegistration("SellundraGL::NGLSoundProcessor", &NGLSoundProcessor::Create);
}  // namespace

NGLSoundProcessor::NGLSoundProcessor() : NGLEpicFuncProcessor(SoundCommandList(), L"sound") {
  // The position is the line number, from "total" at 0 to "voice" at 6. Channel masks are built
  // from it and saved, so reordering the names would change what older saves mean.
  for (const wchar_t *name : {L"total", L"total2", L"composition", L"system", L"music", L"sound", L"voice"}) {
    lineNames_.emplace_back(name);
  }
}

NGLSoundProcessor::~NGLSoundProcessor() {
  lineNames_.clear();
  fading_.clear();
  // Channels are freed at once here and not through LetChannelGo, so no OpeningHold, which refers
  // to this processor, may still be alive.
  channels_.clear();
}

NGLSoundProcessor::OpeningHold::OpeningHold(NGLSoundProcessor &sound) : sound_(sound) {
  std::lock_guard<std::recursive_mutex> hold(sound_.lock_);
  // Holds nest: with two alive the count is 2, and channels let go meanwhile are kept until it is
  // back at 0.
  ++sound_.openings_;
}

NGLSoundProcessor::OpeningHold::~OpeningHold() {
  // Declared before the guard so that it is destroyed after it: the channels and their players end
  // once this guard has given up the lock.
  std::vector<std::unique_ptr<SoundChannel>> ended;
  std::lock_guard<std::recursive_mutex> hold(sound_.lock_);
  if (--sound_.openings_ == 0) ended.swap(sound_.letGo_);
}

void NGLSoundProcessor::LetChannelGo(std::unique_ptr<SoundChannel> &slot) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (slot == nullptr) return;
  if (openings_ == 0) {
    slot.reset();
    return;
  }
  // The slot is empty after the move, so the number can be used for a new channel while the code
  // still opening the old one sees the mark.
  slot->letGo = true;
  letGo_.push_back(std::move(slot));
}

MGLAudioPlayer *NGLSoundProcessor::NewPlayer() {
  // The caller owns the result. A factory may answer null, so it has to be tested before use.
  return playerFactory_ ? playerFactory_() : new MGLAudioPlayer;
}

// Channels.

NGLSoundProcessor::SoundChannel *NGLSoundProcessor::FindChannel(int64_t number) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (number < 0 || static_cast<uint64_t>(number) >= channels_.size()) return nullptr;
  return channels_[number].get();
}

NGLSoundProcessor::SoundChannel *NGLSoundProcessor::GetChannel(int64_t number) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (number < 0 || number >= kMaxChannels) return nullptr;
  // Growing fills the gap with empty slots: asking an empty table for channel 5 makes six slots
  // with only the last one filled. The channels live on the heap, so pointers to them survive the
  // growth.
  if (static_cast<uint64_t>(number) >= channels_.size()) channels_.resize(static_cast<size_t>(number) + 1);
  if (channels_[number] == nullptr) {
    channels_[number] = std::make_unique<SoundChannel>();
    SeedRandom(*channels_[number]);
  }
  return channels_[number].get();
}

void NGLSoundProcessor::DeleteChannel(int64_t number) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Only the slot is emptied; the table keeps its size, so other channels keep their numbers.
  if (number >= 0 && static_cast<uint64_t>(number) < channels_.size()) LetChannelGo(channels_[number]);
}

void NGLSoundProcessor::StopChannel(int64_t number, uint32_t fadeMs) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  SoundChannel *channel = GetChannel(number);
  if (channel == nullptr) return;
  if (channel->playing) {
    if (channel->player != nullptr) {
      if (fadeMs != 0) {
        const float silence[2] = {0, 0};
        channel->player->BeginFadeVolume(silence, 2, fadeMs);
      } else {
        channel->player->Stop();
      }
    }
    channel->playing = false;
  }
  // With a fade the player leaves even if the channel was not playing, and the next tick drops it.
  // Without one it stays on the channel, stopped.
  if (fadeMs != 0) AddFadingPlayer(std::move(channel->player));
}

void NGLSoundProcessor::AddFadingPlayer(std::unique_ptr<MGLAudioPlayer> player) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  fading_.push_back(std::move(player));
}

uint64_t NGLSoundProcessor::GetFadingCount() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return fading_.size();
}

bool NGLSoundProcessor::IsChannelPlaying(SoundChannel &channel) {
  // A play list counts as playing between two entries, so a wait does not end in the gap. For a
  // single file the flag stays set after the sound has ended, so the player is asked too.
  if (channel.playList != nullptr) return channel.playing;
  return channel.playing && channel.player != nullptr && channel.player->IsPlaying();
}

void NGLSoundProcessor::ApplyChannel(SoundChannel &channel) {
  if (channel.player == nullptr) return;
  channel.player->SetVolumeLineMask(channel.lineMask | 3u);
  const float volumes[2] = {static_cast<float>(channel.leftVolume), static_cast<float>(channel.rightVolume)};
  channel.player->SetVolume(volumes, 2);
}

// Lines.

int32_t NGLSoundProcessor::FindLine(const SSystem::SString &name) {
  for (size_t i = 0; i < lineNames_.size(); ++i) {
    const SSystem::SString &line = lineNames_[i];
    // Lengths are compared first so that the comparison of units cannot run past the shorter name.
    // The first exact match wins, and case counts.
    if (line.GetLength() == name.GetLength() &&
        std::equal(line.GetText(), line.GetText() + line.GetLength(), name.GetText())) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

const SSystem::SString *NGLSoundProcessor::GetLineName(uint32_t line) const {
  // The pointer leads into the table and is good only until LoadConfiguration changes it.
  return line < lineNames_.size() ? &lineNames_[line] : nullptr;
}

void NGLSoundProcessor::LoadConfiguration(SSystem::SXMLDocument *configuration) {
  if (configuration == nullptr) return;
  SSystem::SXMLDocument *sound = configuration->FindElement(SSystem::SXMLDocument::xmlTag, L"sound");
  SSystem::SXMLDocument *lines =
      sound != nullptr ? sound->FindElement(SSystem::SXMLDocument::xmlTag, L"volume_lines") : nullptr;
  if (lines == nullptr) return;
  for (uint32_t i = 0; i < lines->GetChildCount(); ++i) {
    SSystem::SXMLDocument *line = lines->GetChildAt(i);
    if (!SSystem::IsXmlTag(line, L"line")) continue;
    const int64_t num = line->GetAttrInteger(L"num", 0);
    const SSystem::SString id = line->GetAttrString(L"id");
    // A mask holds 32 lines: a configured number beyond them names nothing.
    if (id.IsEmpty() || num < 0 || num + MGLAudioPlayer::lineUserFirst >= MGLAudioPlayer::lineCount) continue;
    const size_t at = static_cast<size_t>(num + MGLAudioPlayer::lineUserFirst);
    // Configured numbers count from lineUserFirst, so they cannot rename the lines below it.
    // Skipped numbers get empty names, and a number given twice keeps the later name.
    if (lineNames_.size() <= at) lineNames_.resize(at + 1, SSystem::SString());
    lineNames_[at] = id;
  }
}

// Per tick.

void NGLSoundProcessor::OnIdle() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  fading_.erase(std::remove_if(fading_.begin(), fading_.end(),
                               [](const std::unique_ptr<MGLAudioPlayer> &player) {
                                 // A player is dropped once its fade has finished even if it still
                                 // runs, since it has reached silence by then.
                                 return player == nullptr || !player->IsPlaying() || !player->IsVolumeFading();
                               }),
                fading_.end());
  // A list's next entry opens through the factory, which may load a game: the table is read
  // again after each.
  const OpeningHold opening(*this);
  for (size_t i = 0; i < channels_.size(); ++i) {
    SoundChannel *channel = channels_[i].get();
    if (channel == nullptr || !channel->playing || channel->playList == nullptr) continue;
    // The current entry is still sounding, so the list waits.
    if (channel->player != nullptr && channel->player->IsPlaying()) continue;
    AdvancePlayList(*channel);
  }
}

// Needs a channel with a play list. With three entries in order, entry 1 leads to 2; after 2 the
// list starts again at 0 under loopForce and otherwise ends. In reverse, 0 leads back to 2 under
// loopForce. Random order has no end of its own and goes on until the channel is stopped. An empty
// list ends at once.
void NGLSoundProcessor::AdvancePlayList(SoundChannel &channel) {
  const uint64_t n = channel.playList->entries.size();
  const uint32_t order = channel.playList->order;
  if (n != 0) {
    if (order == orderRandom) {
      PlayListEntry(channel, NextRandomEntry(channel, n));
      return;
    }
    if (order == orderReverse && channel.current > 0) {
      PlayListEntry(channel, channel.current - 1);
      return;
    }
    if (order != orderReverse && channel.current + 1 < static_cast<int64_t>(n)) {
      PlayListEntry(channel, channel.current + 1);
      return;
    }
    if (channel.loopMode == loopForce) {
      PlayListEntry(channel, order == orderReverse ? static_cast<int64_t>(n - 1) : 0);
      return;
    }
  }
  channel.playing = false;
}

// Random order.

void NGLSoundProcessor::SeedRandom(SoundChannel &channel) {
  const uint64_t t = SSystem::GetSystemTickCount();
  SSystem::DateTime now{};
  SSystem::CurrentLocalDate(&now);
  const uint32_t t32 = static_cast<uint32_t>(t);
  // Date, time and tick count are mixed so that the sequence depends on the moment of seeding. The
  // arithmetic is unsigned, so overflow simply wraps.
  uint32_t state = (uint32_t{now.milliSecond} + now.second) * 65536u + (uint32_t{now.minute} + now.hour) * 256u +
                   now.year + now.month + now.day + (static_cast<uint32_t>(t >> 32) ^ t32);
  state = (state * 15813251u - 1550539417u) ^ t32;
  channel.randomState = state;
  channel.randomCounter = 0;
}

int64_t NGLSoundProcessor::NextRandomEntry(SoundChannel &channel, uint64_t n) {
  const uint64_t t = SSystem::GetSystemTickCount();
  ++channel.randomCounter;
  // The tick count is stirred in at irregular moments that grow likelier with each draw: at a
  // counter of 1 two of the 256 low-byte values pass, and at 255 all of them do.
  if ((t & 0xFF) <= channel.randomCounter) {
    channel.randomState += static_cast<uint32_t>(t);
    channel.randomCounter = 0;
  }
  channel.randomState = channel.randomState * 251u + 9685387u;
  if (n == 0) return 0;
  // The low bits of such a multiply-and-add sequence repeat quickly, so they are dropped while the
  // remaining 24 can still cover n. A state of 0xC05 shifts to 12, which for five entries picks 2.
  // The same entry may come twice in a row.
  const uint64_t index = n < (uint64_t{1} << 24) ? (channel.randomState >> 8) % n : channel.randomState % n;
  channel.current = static_cast<int64_t>(index);
  return channel.current;
}

// Fading out and ending.

void NGLSoundProcessor::FadeOutAll(int64_t timeMs) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (size_t i = 0; i < channels_.size(); ++i) {
    // Empty slots are skipped because StopChannel would make a channel for them. A time of 0 or
    // less stops at once.
    if (channels_[i] != nullptr) StopChannel(static_cast<int64_t>(i), Milliseconds(timeMs));
  }
}

void NGLSoundProcessor::ReleaseAll() {
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (std::unique_ptr<SoundChannel> &channel : channels_) LetChannelGo(channel);
    // Each slot is empty by now, its channel either freed or kept for a running opening, so
    // clearing frees no channel still in use.
    channels_.clear();
  }
  std::lock_guard<std::recursive_mutex> hold(lock_);
  fading_.clear();
}

// Saved state.

int32_t NGLSoundProcessor::SaveState(SSystem::SXMLDocument *element, NGLKernel *) {
  if (element == nullptr) return 1;
  for (size_t i = 0; i < channels_.size(); ++i) {
    SoundChannel *channel = channels_[i].get();
    if (channel == nullptr) continue;
    SSystem::SXMLDocument *saved = element->AddElement(L"channel");
    // The source is saved with any ending that opening added: "bgm" was stored as "bgm.zph", which
    // has an extension and is not extended again on loading.
    if (!channel->source.IsEmpty()) saved->SetAttrString(L"file", Wide(channel->source).c_str());
    if (channel->playList != nullptr) saved->SetAttrInteger(L"current", channel->current);
    for (const LoopName &entry : kLoopNames) {
      if (entry.mode == channel->loopMode) saved->SetAttrString(L"loop", entry.name);
    }
    saved->SetAttrHexInteger(L"vol_lines", channel->lineMask);
    saved->SetAttrReal(L"vol_left", channel->leftVolume);
    saved->SetAttrReal(L"vol_right", channel->rightVolume);
    if (IsChannelPlaying(*channel)) {
      saved->SetAttrInteger(L"play", 1);
      // For a play list this is the position within the current entry.
      if (channel->player != nullptr) saved->SetAttrInteger(L"pos", channel->player->GetPosition());
    }
    // Empty slots are not written, so the order of the elements does not give the channel number.
    saved->SetAttrInteger(L"index", static_cast<int64_t>(i));
  }
  return 0;
}

int32_t NGLSoundProcessor::LoadState(SSystem::SXMLDocument *element, NGLKernel *) {
  // Comes before the null test, so loading from nothing still leaves no channels and no fading
  // players.
  ReleaseAll();
  if (element == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // An opening's factory or opener that loads another game ends this load: that game's
  // channels stay.
  const OpeningHold opening(*this);
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    SSystem::SXMLDocument *saved = element->GetChildAt(i);
    if (!SSystem::IsXmlTag(saved, L"channel")) continue;
    SoundChannel *channel = GetChannel(saved->GetAttrInteger(L"index", 0));
    if (channel == nullptr) continue;
    if (const SSystem::SString *loop = saved->FindAttrText(L"loop")) {
      for (const LoopName &entry : kLoopNames) {
        if (loop->Compare(entry.name) == 0) channel->loopMode = entry.mode;
      }
    }
    // An attribute that is missing keeps the value the new channel started with.
    channel->lineMask = static_cast<uint32_t>(saved->GetAttrHexInteger(L"vol_lines", channel->lineMask));
    channel->leftVolume = saved->GetAttrReal(L"vol_left", channel->leftVolume);
    channel->rightVolume = saved->GetAttrReal(L"vol_right", channel->rightVolume);
    // A channel saved without a source (made by a volume change) keeps none.
    const SSystem::SString *file = saved->FindAttrText(L"file");
    if (file == nullptr || file->IsEmpty()) continue;
    // The result is not needed: after a failed open the channel has neither play list nor player,
    // and the tests below pass over it.
    OpenSoundSource(*channel, *file);
    if (channel->letGo) break;
    const bool wasPlaying = saved->GetAttrInteger(L"play", 0) != 0;
    if (channel->playList != nullptr) {
      // A list that had ended or been let go comes back silent at its entry: starting it would
      // sound a track nothing waits for and no tick moves on from.
      const int64_t current = saved->GetAttrInteger(L"current", 0);
      if (wasPlaying) {
        PlayListEntry(*channel, current);
        if (channel->letGo) break;
      } else {
        channel->current = current;
      }
    }
    if (!wasPlaying || channel->player == nullptr) continue;
    channel->player->SeekPosition(saved->GetAttrInteger(L"pos", 0));
    // Entries of a play list are not looped: a looping player would not stop, and OnIdle would
    // never reach the next entry. Under loopAuto the player keeps the loop setting it was opened
    // with.
    if (channel->playList == nullptr && channel->loopMode != loopAuto) {
      channel->player->SetLoop(channel->loopMode == loopForce, -1, -1);
    }
    // Opening cleared the flag, so a channel counts as playing again only if its player really
    // starts.
    if (channel->player->Play(0) == 0) channel->playing = true;
  }
  return 0;
}

}  // namespace SellundraGL
