/*
 * Builds message windows on demand from configuration records and keeps them by id, and answers
 * button and click queries from numbered sources. Windows and configurations sit in vectors sorted
 * by id and searched by bisection, so an insertion must go where the search points. A window or
 * selector copies its configuration when made, so the set-up has to come before the first request.
 * The processor owns windows, configurations and sources; callers get plain pointers.
 */
#include "scenario/message/ngl_std_message_processor.h"

#include <algorithm>
#include <iterator>

#include "common/movenagl/object/mgl_class_registry.h"
#include "scenario/message/ngl_message_commands.h"
#include "scenario/message/ngl_std_message.h"
#include "scenario/module/ngl_module.h"

namespace SellundraGL {

BSL_IMPLEMENT_CREATABLE_CLASS(NGLStdMessageProcessor, "SellundraGL::NGLStdMessageProcessor",
                              NGLStdMessageProcessor::Create, NGLMessageProcessor)

namespace {

NGLCommandNode kMessageCommands[] = {
    {L"voice", CommandVoice, nullptr},
    {L"voices", CommandVoices, nullptr},
    {L"voice_stop", CommandVoiceStop, nullptr},
    {L"voice_sync", CommandVoiceSync, nullptr},
    {L"msg_window_id", CommandMsgWindowId, nullptr},
    {L"msg_show_window", CommandMsgShowWindow, nullptr},
    {L"msg_set_face", CommandMsgSetFace, nullptr},
    {L"msg_clear_face", CommandMsgClearFace, nullptr},
    {L"msg_pause", CommandMsgPause, nullptr},
    {L"msg_sync", CommandMsgSync, nullptr},
    {L"msg", CommandMsg, nullptr},
    {L"msg_clear", CommandMsgClear, nullptr},
    {L"enable_skip", CommandEnableSkip, nullptr},
    {L"disable_skip", CommandDisableSkip, nullptr},
    {L"keep_skip", CommandKeepSkip, nullptr},
    {L"scene_skip", CommandSceneSkip, nullptr},
    {L"begin_selector", CommandBeginSelector, nullptr},
    {L"add_menu_item", CommandAddMenuItem, nullptr},
    {L"end_selector", CommandEndSelector, nullptr},
};
// Linked during static initialisation and placed after the table it links; the constructor hands
// the head to the base class.
const NGLCommandNode *const kMessageHead = LinkCommandNodes(kMessageCommands, std::size(kMessageCommands));
const MovenaGL::MGLClassRegistration kStdMessageRegistration(NGLStdMessageProcessor::kClassRecord);

// Code unit by code unit, the shorter first on a common prefix.
template <class Entry>
typename std::vector<Entry>::iterator FindPlace(std::vector<Entry> &table, const SSystem::SString &id) {
  // Gives the first entry not below the id, which may be a different id or the end. Callers must
  // check for both before using the entry, and may insert there without breaking the order.
  return std::lower_bound(table.begin(), table.end(), id,
                          [](const Entry &entry, const SSystem::SString &key) { return CompareUnits(entry.first, key) < 0; });
}

SSystem::SString IdOf(const wchar_t *id) { return SSystem::SString(id != nullptr ? id : L""); }

}  // namespace

NGLStdMessageProcessor::NGLStdMessageProcessor() : NGLMessageProcessor(kMessageHead, L"message") {}

// The base's current selector and window are set to null while those objects still exist. Emptying
// windows_ then deletes each window with the selector it owns, while the processor they point back
// to is still there.
NGLStdMessageProcessor::~NGLStdMessageProcessor() {
  configs_.clear();
  clicks_.clear();
  buttons_.clear();
  // The windows go before the base's references to them and to their selectors.
  SetSelector(nullptr);
  SetWindow(nullptr);
  windows_.clear();
}

void NGLStdMessageProcessor::ForgetCharacters() {
  NGLMessageProcessor::ForgetCharacters();
  // Windows other than the current one keep their last speaker too.
  for (auto &entry : windows_) {
    // Windows store the speaker as a plain pointer, which would dangle once the characters are
    // gone.
    if (entry.second != nullptr) entry.second->SetCharacter(nullptr, false);
  }
}

NGLMessageProcessor::UIMessage *NGLStdMessageProcessor::GetMessageWindow(const wchar_t *id) {
  return AcquireMessageWindow(id);
}

// An index that is negative, past the table or on an empty slot reads as not fired; the button
// calls below treat such an index the same way.
bool NGLStdMessageProcessor::IsClickTriggered(int32_t input) {
  if (input < 0 || static_cast<size_t>(input) >= clicks_.size() || clicks_[input] == nullptr) return false;
  return clicks_[input]->HasFired();
}

void NGLStdMessageProcessor::ResetClickTrigger(int32_t input) {
  if (input < 0 || static_cast<size_t>(input) >= clicks_.size() || clicks_[input] == nullptr) return;
  clicks_[input]->Reset();
}

bool NGLStdMessageProcessor::IsButtonOn(int32_t button) {
  if (button < 0 || static_cast<size_t>(button) >= buttons_.size() || buttons_[button] == nullptr) return false;
  return buttons_[button]->IsOn();
}

void NGLStdMessageProcessor::SetButtonOn(int32_t button, bool on) {
  if (button < 0 || static_cast<size_t>(button) >= buttons_.size() || buttons_[button] == nullptr) return;
  buttons_[button]->SetOn(on);
}

void NGLStdMessageProcessor::EnableButton(int32_t button, bool enabled) {
  if (button < 0 || static_cast<size_t>(button) >= buttons_.size() || buttons_[button] == nullptr) return;
  buttons_[button]->Enable(enabled);
}

// Returns the existing window or makes and stores one. An id without a configuration yields null
// and stores nothing, so it can succeed later once configured.
NGLMessageProcessor::UIMessage *NGLStdMessageProcessor::AcquireMessageWindow(const wchar_t *id) {
  const SSystem::SString key = IdOf(id);
  auto place = FindPlace(windows_, key);
  if (place != windows_.end() && CompareUnits(place->first, key) == 0 && place->second != nullptr) {
    return place->second.get();
  }
  UIMessage *made = CreateMessageWindow(id);
  if (made == nullptr) return nullptr;
  // Searched again because CreateMessageWindow is virtual and may have changed the table, which
  // would leave the earlier iterator invalid.
  place = FindPlace(windows_, key);
  if (place != windows_.end() && CompareUnits(place->first, key) == 0) place->second.reset(made);
  else windows_.insert(place, WindowEntry(key, std::unique_ptr<UIMessage>(made)));
  return made;
}

void NGLStdMessageProcessor::ReleaseMessageWindow(const wchar_t *id) {
  const SSystem::SString key = IdOf(id);
  auto place = FindPlace(windows_, key);
  if (place == windows_.end() || CompareUnits(place->first, key) != 0) return;
  // Taken out of the table before it is destroyed, so code run by the window's destructor no
  // longer finds it there. Pointers handed out earlier end here.
  std::unique_ptr<UIMessage> window = std::move(place->second);
  windows_.erase(place);
}

void NGLStdMessageProcessor::ReleaseAllMessageWindows() {
  std::vector<WindowEntry> dropped;
  // The swap empties the table first; the windows are then destroyed with the local vector.
  dropped.swap(windows_);
}

// The caller owns the result. A null or empty id uses the default configuration; other ids need a
// record of their own.
NGLMessageProcessor::UIMessage *NGLStdMessageProcessor::CreateMessageWindow(const wchar_t *id) {
  const SSystem::SString key = IdOf(id);
  if (key.IsEmpty()) return new StdMessage(this, defaultConfig_);
  auto place = FindPlace(configs_, key);
  if (place == configs_.end() || CompareUnits(place->first, key) != 0 || place->second == nullptr) return nullptr;
  return new StdMessage(this, *place->second);
}

NGLMessageProcessor::UISelector *NGLStdMessageProcessor::CreateSelector() { return new StdSelector(selectorConfig_); }

// Ownership passes on entry, so a source for an index of 64 or more is deleted, not leaked.
// Filling slot 5 of an empty table also creates null slots 0 to 4, which the queries skip.
void NGLStdMessageProcessor::SetButtonSource(uint32_t button, ButtonSource *source) {
  std::unique_ptr<ButtonSource> owned(source);
  if (button >= kMaxSources) return;
  if (buttons_.size() <= button) buttons_.resize(button + 1);
  buttons_[button] = std::move(owned);
}

void NGLStdMessageProcessor::SetClickSource(uint32_t click, ClickSource *source) {
  std::unique_ptr<ClickSource> owned(source);
  if (click >= kMaxSources) return;
  if (clicks_.size() <= click) clicks_.resize(click + 1);
  clicks_[click] = std::move(owned);
}

// Overwrites the record in place if the id is known, otherwise inserts a copy in order. Windows
// already made keep their old values.
void NGLStdMessageProcessor::SetWindowConfiguration(const wchar_t *id, const StdMessageConfig &configuration) {
  const SSystem::SString key = IdOf(id);
  if (key.IsEmpty()) {
    defaultConfig_ = configuration;
    return;
  }
  auto place = FindPlace(configs_, key);
  if (place != configs_.end() && CompareUnits(place->first, key) == 0) {
    *place->second = configuration;
  } else {
    configs_.insert(place, ConfigEntry(key, std::make_unique<StdMessageConfig>(configuration)));
  }
}

}  // namespace SellundraGL
