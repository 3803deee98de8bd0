#include "scenario/message/ngl_message_processor.h"

#include <algorithm>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "scenario/kernel/ngl_kernel.h"
#include "scenario/message/ngl_message_voice.h"
#include "scenario/variables/ngl_variables_processor.h"
#include "system/object/s_reference.h"

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLMessageProcessor, "SellundraGL::NGLMessageProcessor", NGLEpicFuncProcessor)
BSL_IMPLEMENT_RUNTIME_CLASS(NGLMessageProcessor::UIMessage, "SellundraGL::NGLMessageProcessor::UIMessage",
                            SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(NGLMessageProcessor::UISelector, "SellundraGL::NGLMessageProcessor::UISelector",
                            SSystem::SObject)

const wchar_t *NGLWide(SSystem::SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

namespace {

bool Bit(uint32_t mask, int32_t bit) { return bit >= 0 && bit < 32 && ((mask >> bit) & 1u) != 0; }

SSystem::SString TextOr(const SSystem::SXMLDocument *element, const wchar_t *name, const SSystem::SString &current) {
  const SSystem::SString *text = element->FindAttrText(name);
  return text != nullptr ? *text : current;
}

}  // namespace

NGLMessageProcessor::NGLMessageProcessor(const NGLCommandNode *head, const wchar_t *processorName)
    : NGLEpicFuncProcessor(head, processorName) {}

NGLMessageProcessor::~NGLMessageProcessor() {
  selector_ = nullptr;
  menuItems_.clear();
  log_.clear();
  for (VoicePlayer *player : playing_) delete player;
  for (VoicePlayer *player : fading_) delete player;
  playing_.clear();
  fading_.clear();
  window_ = nullptr;
  characters_.clear();
}

NGLMessageProcessor::UIMessage *NGLMessageProcessor::GetWindow() { return window_.Get(); }
void NGLMessageProcessor::SetWindow(UIMessage *window) { window_ = window; }
NGLMessageProcessor::UISelector *NGLMessageProcessor::GetSelector() { return selector_.Get(); }
void NGLMessageProcessor::SetSelector(UISelector *selector) { selector_ = selector; }

bool NGLMessageProcessor::IsButtonActive(UIMessage *window, int32_t button) {
  return window != nullptr && !Bit(buttonsDisabled_, button) && window->IsButtonOn(button);
}

bool NGLMessageProcessor::IsSkipping() {
  UIMessage *window = GetWindow();
  return IsButtonActive(window, buttonSkip) || IsButtonActive(window, buttonFastSkip) ||
         IsButtonActive(window, buttonKeySkip);
}

bool NGLMessageProcessor::CheckWaitSkip(int32_t waitType) {
  if (Bit(skipDisabled_, waitType)) return false;
  if (UIMessage *window = GetWindow()) {
    const uint32_t flags = GetMessageFlags();
    if (IsButtonActive(window, buttonKeySkip)) return true;
    if (IsButtonActive(window, buttonFastSkip) && Bit(flags, 9 + waitType)) return true;
    if (IsButtonActive(window, buttonSkip) && Bit(flags, 1 + waitType)) return true;
  }
  return !Bit(clickDisabled_, waitType) && IsClickTriggered(0);
}

void NGLMessageProcessor::OnWaitEnd(int32_t waitType) {
  UIMessage *window = GetWindow();
  if (IsClickTriggered(0) && window != nullptr) {
    const uint32_t flags = GetMessageFlags();
    if ((flags & flagClickCancelAuto) != 0) window->SetButtonOn(buttonAuto, false);
    if ((flags & flagClickCancelSkip) != 0) window->SetButtonOn(buttonSkip, false);
    if ((flags & flagClickCancelFastSkip) != 0) window->SetButtonOn(buttonFastSkip, false);
  }
  if (!Bit(clickKept_, waitType)) ResetClickTrigger(0);
}

int64_t NGLMessageProcessor::ScaleEffectTime(int64_t timeMs, int32_t) {
  UIMessage *window = GetWindow();
  if (window == nullptr || !IsSkipping()) return timeMs;
  if (IsButtonActive(window, buttonFastSkip) || IsButtonActive(window, buttonKeySkip)) return 0;
  const uint32_t scaled = static_cast<uint32_t>(timeMs) * static_cast<uint32_t>(skipEffectSpeed_) / 100u;
  return static_cast<int64_t>(scaled);
}

void NGLMessageProcessor::RetireVoice(VoicePlayer *player) {
  // The listeners hear of it without the lock, so they may call back in.
  voiceLock_.Unlock();
  NotifyVoiceStop(Voice(player));
  voiceLock_.Lock();
  delete player;
}

void NGLMessageProcessor::ForgetCharacters() {
  {
    SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
    for (VoicePlayer *player : playing_) player->character = nullptr;
    for (VoicePlayer *player : fading_) player->character = nullptr;
    for (auto &entry : log_) entry->character = nullptr;
  }
  if (UIMessage *window = GetWindow()) window->SetCharacter(nullptr, false);
}

void NGLMessageProcessor::OnIdle() { RunIdle(); }

int32_t NGLMessageProcessor::RunIdle() {
  {
    SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
    for (size_t i = 0; i < fading_.size();) {
      VoicePlayer *player = fading_[i];
      MovenaGL::MGLAudioPlayer *audio = player->audio;
      if (audio != nullptr && audio->IsPlaying() && audio->IsVolumeFading()) {
        ++i;
        continue;
      }
      fading_.erase(fading_.begin() + static_cast<int64_t>(i));
      RetireVoice(player);
      if (i > fading_.size()) i = fading_.size();
    }
  }
  UIMessage *window = GetWindow();
  if (faceClearPending_) {
    if (window != nullptr) window->ClearFace();
    faceClearPending_ = false;
  }
  if (window != nullptr) {
    const int32_t mode = IsSkipping() ? int32_t{modeSkip} : window->IsButtonOn(buttonAuto) ? int32_t{modeAuto} : messageComplete_;
    if (mode != window->GetWaitMode()) window->SetWaitMode(mode);
  }
  if (window != nullptr && sceneSkipEnabled_ && window->IsButtonOn(buttonSceneSkip)) {
    NGLKernel *kernel = GetKernel();
    NGLThread *thread = kernel != nullptr ? kernel->FindThreadById(sceneSkipThread_) : nullptr;
    if (thread != nullptr && thread->Interrupt(nullptr, NGLWide(sceneSkipLabel_), false) == 0) {
      sceneSkipEnabled_ = false;
      window->SetButtonOn(buttonSceneSkip, false);
      window->EnableButton(buttonSceneSkip, false);
    }
  }
  if (window != nullptr) window->FinishFaceTransition();
  if (UISelector *selector = GetSelector()) return selector->Update();
  return 0;
}

void NGLMessageProcessor::ResetWindowDisplay(UIMessage *window) {
  if (window == nullptr) return;
  window->SetWaitMode(modeNone);
  window->ClearName();
  window->ClearMessage(0);
  window->ClearFace();
}

void NGLMessageProcessor::Reset() {
  SetWindow(GetMessageWindow(nullptr));
  windowId_ = SSystem::SString(L"");
  UIMessage *window = GetWindow();
  if (window != nullptr) {
    window->ShowWindow(false, 0);
    for (int32_t b = 0; b <= buttonSceneSkip; ++b) window->SetButtonOn(b, false);
    window->EnableButton(buttonSceneSkip, false);
  }
  faceClearPending_ = false;
  messageComplete_ = 0;
  windowShown_ = false;
  skipDisabled_ = clickDisabled_ = clickKept_ = buttonsDisabled_ = 0;
  sceneSkipEnabled_ = false;
  ClearLog();
  // Without a window only the window steps are skipped: the texts go all the same, or a save
  // made after the reset would bring them back.
  ResetWindowDisplay(window);
  face_ = name_ = message_ = SSystem::SString(L"");
  faceClearPending_ = false;
  ApplyButtonState();
}

void NGLMessageProcessor::FadeOutAll(int64_t timeMs) {
  UIMessage *window = GetWindow();
  if (window != nullptr && window->IsWindowVisible()) window->ShowWindow(false, timeMs);
  windowShown_ = false;
}

void NGLMessageProcessor::ReleaseAll() {
  if (UIMessage *window = GetWindow()) {
    window->ShowWindow(false, 0);
    for (int32_t b = 0; b <= buttonSceneSkip; ++b) window->SetButtonOn(b, false);
    window->EnableButton(buttonSceneSkip, false);
  }
  windowShown_ = false;
}

void NGLMessageProcessor::ApplyButtonState() {
  UIMessage *window = GetWindow();
  if (window == nullptr) return;
  for (int32_t b = 0; b <= buttonKeySkip; ++b) window->EnableButton(b, !Bit(buttonsDisabled_, b));
  window->EnableButton(buttonSceneSkip, sceneSkipEnabled_);
}

void NGLMessageProcessor::OpenSelector() {
  UIMessage *window = GetWindow();
  if (window == nullptr) return;
  UISelector *selector = window->GetSelector();
  SetSelector(selector);
  if (selector == nullptr) return;
  selector->ClearItems();
  // By place, each item's parts copied: an item's making may run host code that loads a game,
  // which replaces the items (and opens the loaded game's menu); this menu then goes no further.
  const uint64_t loads = loads_;
  for (size_t i = 0; i < menuItems_.size(); ++i) {
    SSystem::SString text = menuItems_[i]->text;
    SSystem::SXMLDocument element;
    element.CopyFrom(menuItems_[i]->element);
    selector->AddItem(NGLWide(text), menuItems_[i]->value, menuItems_[i]->history, element);
    if (loads != loads_) return;
  }
  selector->Open();
  selectorActive_ = true;
}

void NGLMessageProcessor::OnLoaded(NGLKernel *) {
  SetWindow(GetMessageWindow(NGLWide(windowId_)));
  UIMessage *window = GetWindow();
  ResetWindowDisplay(window);
  // The loaded face is shown below (or waits for a window): no clear is left pending for it.
  faceClearPending_ = false;
  ApplyButtonState();
  if (window != nullptr) {
    window->ShowWindow(windowShown_, 0);
    if (!face_.IsEmpty()) window->SetFace(NGLWide(face_));
    else window->ClearFace();
    if (!name_.IsEmpty()) window->SetName(NGLWide(name_));
    else window->ClearName();
    window->ClearMessage(0);
    if (!message_.IsEmpty()) {
      window->AddMessage(NGLWide(message_));
      window->FlushMessage();
    }
  }
  if (selectorActive_) OpenSelector();
}

int32_t NGLMessageProcessor::SaveState(SSystem::SXMLDocument *element, NGLKernel *) {
  if (element == nullptr) return 0;
  UIMessage *window = GetWindow();
  element->SetAttrHexInteger(L"disable_skip", skipDisabled_);
  element->SetAttrHexInteger(L"disable_click_skip", clickDisabled_);
  element->SetAttrHexInteger(L"keep_click_skip", clickKept_);
  element->SetAttrHexInteger(L"disable_button", buttonsDisabled_);
  element->SetAttrInteger(L"enable_scene_skip", sceneSkipEnabled_ ? 1 : 0);
  element->SetAttrInteger(L"scene_skip_thread", sceneSkipThread_);
  element->SetAttrString(L"jump_scene_skip", NGLWide(sceneSkipLabel_));
  element->SetAttrString(L"msg_window_id", NGLWide(windowId_));
  element->SetAttrInteger(L"show_msg_window", window != nullptr && window->IsWindowVisible() ? 1 : 0);
  element->SetAttrString(L"face", NGLWide(face_));
  element->SetAttrString(L"name", NGLWide(name_));
  element->SetAttrString(L"message", NGLWide(message_));
  element->SetAttrInteger(L"selector", selectorActive_ ? 1 : 0);
  element->SetAttrInteger(L"sel_timeout", selectorTimeout_);
  element->SetAttrString(L"sel_target", NGLWide(selectorTarget_));
  SSystem::SXMLDocument *menu = element->ProvideElement(SSystem::SXMLDocument::xmlTag, L"selector");
  for (auto &item : menuItems_) {
    SSystem::SXMLDocument *saved = menu->AddElement(L"menu_item");
    if (saved == nullptr) break;
    saved->CopyFrom(item->element);
    saved->SetTag(L"menu_item");
    saved->SetAttrString(L"text", NGLWide(item->text));
    saved->SetAttrString(L"jump", NGLWide(item->jump));
    saved->SetAttrInteger(L"value", item->value);
    saved->SetAttrInteger(L"history", item->history ? 1 : 0);
  }
  return 0;
}

int32_t NGLMessageProcessor::LoadState(SSystem::SXMLDocument *element, NGLKernel *) {
  ++loads_;
  if (element == nullptr) return 0;
  skipDisabled_ = static_cast<uint32_t>(element->GetAttrHexInteger(L"disable_skip", skipDisabled_));
  clickDisabled_ = static_cast<uint32_t>(element->GetAttrHexInteger(L"disable_click_skip", clickDisabled_));
  clickKept_ = static_cast<uint32_t>(element->GetAttrHexInteger(L"keep_click_skip", clickKept_));
  buttonsDisabled_ = static_cast<uint32_t>(element->GetAttrHexInteger(L"disable_button", buttonsDisabled_));
  sceneSkipEnabled_ = element->GetAttrInteger(L"enable_scene_skip", 0) != 0;
  sceneSkipThread_ = static_cast<int32_t>(element->GetAttrInteger(L"scene_skip_thread", sceneSkipThread_));
  sceneSkipLabel_ = TextOr(element, L"jump_scene_skip", sceneSkipLabel_);
  windowId_ = TextOr(element, L"msg_window_id", windowId_);
  face_ = TextOr(element, L"face", face_);
  name_ = TextOr(element, L"name", name_);
  message_ = TextOr(element, L"message", message_);
  selectorTarget_ = TextOr(element, L"sel_target", selectorTarget_);
  windowShown_ = element->GetAttrInteger(L"show_msg_window", 0) != 0;
  selectorActive_ = element->GetAttrInteger(L"selector", 0) != 0;
  selectorTimeout_ = static_cast<int32_t>(element->GetAttrInteger(L"sel_timeout", selectorTimeout_));
  ClearMenuItems();
  if (SSystem::SXMLDocument *menu = element->FindElement(SSystem::SXMLDocument::xmlTag, L"selector")) {
    for (uint32_t i = 0; i < menu->GetChildCount(); ++i) {
      SSystem::SXMLDocument *saved = menu->GetChildAt(i);
      if (!SSystem::IsXmlTag(saved, L"menu_item")) continue;
      if (menuItems_.size() >= kMaxMenuItems) break;
      auto item = std::make_unique<MenuItem>();
      item->text = saved->GetAttrString(L"text", L"");
      item->jump = saved->GetAttrString(L"jump", L"");
      item->value = saved->GetAttrInteger(L"value", 0);
      item->messageIndex = saved->GetAttrInteger(L"msg_index", 0);
      item->history = saved->GetAttrInteger(L"history", 0) != 0;
      item->element.CopyFrom(*saved);
      menuItems_.push_back(std::move(item));
    }
  }
  ClearLog();
  return 0;
}

bool NGLMessageProcessor::CheckMessageRead(const wchar_t *module, int64_t index) {
  NGLKernel *kernel = GetKernel();
  auto *variables = kernel != nullptr ? static_cast<NGLVariablesProcessor *>(
                                            kernel->FindProcessor(&NGLVariablesProcessor::kClassRecord))
                                      : nullptr;
  if (variables == nullptr || index < 0) return false;
  if (variables->IsRead(module, static_cast<uint64_t>(index))) return true;
  if (UIMessage *window = GetWindow()) {
    const uint32_t flags = GetMessageFlags();
    if ((flags & flagStopSkipNoRead) != 0) window->SetButtonOn(buttonSkip, false);
    if ((flags & flagStopFastSkipNoRead) != 0) window->SetButtonOn(buttonFastSkip, false);
  }
  variables->MarkRead(module, static_cast<uint64_t>(index));
  return false;
}

void NGLMessageProcessor::AppendLogEntry(std::unique_ptr<MessageLogEntry> entry) {
  if (entry == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  logStateBytes_ += entry->saveBytes;
  log_.push_back(std::move(entry));
  // The configured limit, and never more entries or saved bytes than the log's own bounds.
  const uint64_t limit = logLimit_ <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(logLimit_), kMaxLogEntries + 1);
  while (!log_.empty() && (log_.size() >= limit || log_.size() > kMaxLogEntries || logStateBytes_ > kMaxLogStateBytes)) {
    logStateBytes_ -= log_.front()->saveBytes;
    log_.erase(log_.begin());
  }
}

uint64_t NGLMessageProcessor::GetLogCount() {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  return log_.size();
}

const NGLMessageProcessor::MessageLogEntry *NGLMessageProcessor::GetLogEntry(uint64_t index) {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  return index < log_.size() ? log_[index].get() : nullptr;
}

void NGLMessageProcessor::ClearLog() {
  std::vector<std::unique_ptr<MessageLogEntry>> dropped;
  {
    SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
    dropped.swap(log_);
    logStateBytes_ = 0;
  }
}

void NGLMessageProcessor::ClearMenuItems() { menuItems_.clear(); }

uint64_t NGLMessageProcessor::GetPlayingVoiceCount() {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  return playing_.size();
}

uint64_t NGLMessageProcessor::GetFadingVoiceCount() {
  SSystem::SCriticalSection::ScopedLock hold(&voiceLock_);
  return fading_.size();
}

}  // namespace SellundraGL
