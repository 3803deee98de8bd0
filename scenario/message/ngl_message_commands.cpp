// The message commands: voices, the window, faces and names, the message and its wait, skip
// control. A command that spans steps keeps its progress in the thread's local state under
// its own tag and removes it when it finishes.
#include "scenario/message/ngl_message_commands.h"

#include <vector>

#include "scenario/kernel/ngl_kernel.h"
#include "scenario/message/ngl_message_processor.h"
#include "scenario/message/ngl_message_voice.h"
#include "scenario/thread/ngl_tick_span.h"
#include "scenario/module/ngl_code.h"
#include "scenario/module/ngl_module.h"
#include "scenario/thread/ngl_thread.h"
#include "system/environment/localized_text.h"

namespace SellundraGL {

namespace {

using UIMessage = NGLMessageProcessor::UIMessage;

const SSystem::SXMLDocument::NameValueEntry kWaitKinds[] = {{L"time", 1},  {L"message", 2}, {L"effect", 4}, {L"event", 8},
                                                            {L"all", 15},  {L"0", 0},       {L"no", 0},     {nullptr, 0}};
const SSystem::SXMLDocument::NameValueEntry kButtonKinds[] = {
    {L"auto", 1}, {L"skip", 2}, {L"fast_skip", 4}, {L"key_skip", 16}, {L"all", 23}, {nullptr, 0}};

NGLMessageProcessor *Message(NGLEpicFuncProcessor *processor) {
  return processor != nullptr
             ? static_cast<NGLMessageProcessor *>(processor->DynamicCast(&NGLMessageProcessor::kClassRecord))
             : nullptr;
}

// The attribute's text expanded with the thread's value; false when it is missing. A "%( )" may
// call the game's own natives: one that loads a game or clears the kernel retires the thread,
// and the command goes no further (thread->IsRetired()) with the window and texts it would
// change, which are the loaded game's now.
bool Expanded(NGLMessageProcessor *processor, NGLThread *thread, NGLCode *command, const wchar_t *name,
              SSystem::SString &out) {
  const SSystem::SString *text = command->FindAttrText(name);
  if (text == nullptr) return false;
  SSystem::SString raw = *text;
  out = processor->ExpandText(thread, NGLWide(raw));
  return true;
}

SSystem::SXMLDocument *StateOf(NGLThread *thread, NGLCode *command) {
  SSystem::SString tag = command->tag;
  return thread->GetLocalState().ProvideElement(SSystem::SXMLDocument::xmlTag, NGLWide(tag));
}

bool SkipRequested(NGLThread *thread, int32_t waitType) {
  NGLKernel *kernel = thread->GetKernel();
  return kernel != nullptr && thread->IsSkippable(waitType) && kernel->IsSkipRequested(waitType);
}

void ConsumeSkip(NGLThread *thread, int32_t waitType) {
  if (NGLKernel *kernel = thread->GetKernel()) kernel->ConsumeSkipRequest(waitType);
}

int64_t Scaled(NGLMessageProcessor *processor, int64_t timeMs, int32_t waitType) {
  NGLKernel *kernel = processor->GetKernel();
  return kernel != nullptr ? kernel->ScaleEffectTime(timeMs, waitType) : timeMs;
}

bool EnglishChosen() { return SSystem::CurrentLanguageCode(0) == L"en"; }

// Empties the window and the texts kept for it.
void ResetWindow(NGLMessageProcessor *processor, UIMessage *window) {
  if (window != nullptr) {
    window->SetWaitMode(NGLMessageProcessor::modeNone);
    window->ClearName();
    window->ClearMessage(0);
    window->ClearFace();
  }
  processor->face_ = processor->name_ = processor->message_ = SSystem::SString(L"");
}

void ClearShownTexts(NGLMessageProcessor *processor, UIMessage *window) {
  if (window != nullptr) {
    window->ClearName();
    window->ClearMessage(0);
  }
  processor->face_ = processor->name_ = processor->message_ = SSystem::SString(L"");
  processor->faceClearPending_ = true;
}

// The number of units the saved state holds as text, counted without recursion.
uint64_t StateBytes(const SSystem::SXMLDocument &root) {
  uint64_t bytes = 0;
  std::vector<const SSystem::SXMLDocument *> pending{&root};
  while (!pending.empty()) {
    const SSystem::SXMLDocument *node = pending.back();
    pending.pop_back();
    bytes += 16 + 2 * (uint64_t{node->tag.GetLength()} + node->contents.GetLength());
    for (uint32_t i = 0; i < node->attributes.GetLength(); ++i) {
      const SSystem::SXMLDocument::Attribute *attribute = node->attributes[i];
      if (attribute == nullptr) continue;
      bytes += 8 + 2 * uint64_t{attribute->name.GetLength()};
      if (attribute->value != nullptr) bytes += 2 * uint64_t{attribute->value->text.GetLength()};
    }
    for (uint32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChildAt(i));
  }
  return bytes;
}

// Ends a message or pause: the click that ends it, auto advance, the time-out, and the text's
// fade-out afterwards.
int32_t WaitMessageEnd(NGLMessageProcessor *processor, NGLThread *thread, NGLCode *command,
                       SSystem::SXMLDocument *state) {
  UIMessage *window = processor->GetWindow();
  const int64_t timeout = command->GetAttrInteger(L"timeout", -1);
  const int64_t fadeout = command->GetAttrInteger(L"fadeout", 0);
  const bool keepMessage = command->GetAttrInteger(L"keep_msg", 0) != 0;
  const bool keepVoice = command->GetAttrInteger(L"keep_voice", 0) != 0;
  const int64_t tick = thread->GetTick();
  auto finish = [&]() {
    processor->messageComplete_ = 0;
    thread->RemoveLocalState(command);
    return static_cast<int32_t>(commandDone);
  };
  if (state->GetAttrInteger(L"clicked", 0) != 0) {
    processor->messageComplete_ = 0;
    bool done = false;
    if (window != nullptr && !window->IsMessageClearing()) {
      window->ClearName();
      processor->face_ = processor->name_ = processor->message_ = SSystem::SString(L"");
      processor->faceClearPending_ = true;
      done = true;
    }
    const bool skip = SkipRequested(thread, waitMessage);
    if (thread->IsRetired()) return commandDone;
    if (skip) {
      ConsumeSkip(thread, waitMessage);
      ClearShownTexts(processor, window);
      return finish();
    }
    // Without a window nothing fades: the wait has nothing left to wait for.
    if (done || window == nullptr) return finish();
    return commandWait;
  }
  const int64_t started = state->GetAttrInteger(L"tick_start", tick);
  bool end = timeout > 0 && NGLTickReached(tick, started, timeout);
  if (window != nullptr && window->IsButtonOn(NGLMessageProcessor::buttonAuto) && !window->IsMessagePlaying()) {
    if (state->FindAttribute(L"tick_done_msg") == nullptr) state->SetAttrInteger(L"tick_done_msg", tick);
    const int64_t done = state->GetAttrInteger(L"tick_done_msg", tick);
    if (NGLTickReached(tick, started, window->GetAutoWaitTime()) && NGLTickReached(tick, done, 1000) &&
        !processor->IsAnyVoicePlaying()) {
      end = true;
    }
  }
  const bool skip = SkipRequested(thread, waitMessage);
  if (thread->IsRetired()) return commandDone;
  if (skip) {
    ConsumeSkip(thread, waitMessage);
    end = true;
  }
  if (window != nullptr) {
    if (!window->IsMessagePlaying()) processor->messageComplete_ = 1;
    if (!end) return commandWait;
    if (window->IsMessagePlaying()) {
      window->FlushMessage();
      return commandWait;
    }
  } else if (!end) {
    return commandWait;
  }
  state->SetAttrInteger(L"clicked", 1);
  const bool skipping = processor->IsSkipping();
  if (!skipping && !keepMessage && fadeout > 0 && window != nullptr) {
    window->ClearMessage(Scaled(processor, fadeout, waitEffect));
    return commandWait;
  }
  if (!keepMessage && window != nullptr) ClearShownTexts(processor, window);
  if (!keepVoice) processor->StopAllVoices(skipping && window != nullptr ? 0 : Scaled(processor, 300, waitEffect));
  return finish();
}

void ResetClickUnlessKept(NGLMessageProcessor *processor) {
  if ((processor->clickKept_ & 2u) == 0) processor->ResetClickTrigger(0);
}

NGLMessageProcessor::Character *FindCharacter(NGLMessageProcessor *processor, NGLCode *command) {
  const int64_t index = command->GetAttrInteger(L"char_idx", -1);
  for (const auto &character : processor->GetCharacters()) {
    if (character->index == index) return character.get();
  }
  const SSystem::SString id = command->GetAttrString(L"char_id", L"");
  for (const auto &character : processor->GetCharacters()) {
    if (CompareUnits(character->id, id) == 0) return character.get();
  }
  return nullptr;
}

}  // namespace

int32_t CommandVoice(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  message->StopAllVoices(0);
  SSystem::SString source;
  if (Expanded(message, thread, command, L"src", source) && !thread->IsRetired()) message->PlayVoice(NGLWide(source), 0);
  return commandDone;
}

int32_t CommandVoices(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  std::vector<SSystem::SString> sources;
  // The numbers stop at the first missing one; an element holds only so many attributes.
  for (uint32_t i = 0; i <= command->attributes.GetLength() && i < NGLMessageProcessor::kMaxCommandVoices; ++i) {
    SSystem::SString name;
    name.Format(L"src%d", static_cast<int>(i));
    SSystem::SString source;
    if (!Expanded(message, thread, command, NGLWide(name), source)) break;
    if (thread->IsRetired()) return commandDone;
    sources.push_back(source);
  }
  message->StopAllVoices(0);
  std::vector<const wchar_t *> paths;
  for (auto &source : sources) paths.push_back(NGLWide(source));
  message->PlayVoices(paths.data(), paths.size(), 0);
  return commandDone;
}

int32_t CommandVoiceStop(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  if (NGLMessageProcessor *message = Message(processor)) message->StopAllVoices(command->GetAttrInteger(L"fadeout", 500));
  return commandDone;
}

int32_t CommandVoiceSync(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  const SSystem::SString *mark = command->FindAttrText(L"id");
  const bool skip = SkipRequested(thread, waitEvent);
  if (thread->IsRetired()) return commandDone;
  if (skip) {
    if (mark == nullptr) message->StopAllVoices(0);
    ConsumeSkip(thread, waitEvent);
    return commandDone;
  }
  if (mark != nullptr) {
    SSystem::SString name = *mark;
    return message->IsVoiceMarkPassed(NGLWide(name)) ? commandDone : commandWait;
  }
  return message->IsAnyVoicePlaying() ? commandWait : commandDone;
}

int32_t CommandMsgWindowId(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  const SSystem::SString *id = command->FindAttrText(L"id");
  if (id != nullptr && !id->IsEmpty()) {
    if (CompareUnits(*id, message->windowId_) == 0) return commandDone;
    ResetWindow(message, message->GetWindow());
    SSystem::SString expanded;
    Expanded(message, thread, command, L"id", expanded);
    if (thread->IsRetired()) return commandDone;
    message->windowId_ = expanded;
  } else {
    if (message->windowId_.IsEmpty()) return commandDone;
    ResetWindow(message, message->GetWindow());
    message->windowId_ = SSystem::SString(L"");
  }
  message->SetWindow(message->GetMessageWindow(NGLWide(message->windowId_)));
  ResetWindow(message, message->GetWindow());
  message->ApplyButtonState();
  return commandDone;
}

int32_t CommandMsgShowWindow(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  UIMessage *window = message != nullptr ? message->GetWindow() : nullptr;
  if (window == nullptr) return commandDone;
  const bool show = command->GetAttrInteger(L"show", 1) != 0;
  if (show == window->IsWindowVisible()) return commandDone;
  if (!show) {
    ResetWindow(message, window);
    message->faceClearPending_ = false;
  }
  window->ShowWindow(show, Scaled(message, command->GetAttrInteger(L"time", 300), waitEffect));
  message->windowShown_ = show;
  return commandDone;
}

int32_t CommandMsgSetFace(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  UIMessage *window = message != nullptr ? message->GetWindow() : nullptr;
  SSystem::SString face;
  if (window == nullptr || !Expanded(message, thread, command, L"face", face) || thread->IsRetired()) return commandDone;
  message->face_ = face;
  window->SetFace(NGLWide(message->face_));
  message->faceClearPending_ = false;
  return commandDone;
}

int32_t CommandMsgClearFace(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *) {
  if (NGLMessageProcessor *message = Message(processor)) {
    message->faceClearPending_ = true;
    message->face_ = SSystem::SString(L"");
  }
  return commandDone;
}

int32_t CommandMsgPause(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  SSystem::SXMLDocument *state = StateOf(thread, command);
  if (state->FindAttribute(L"tick_start") == nullptr) {
    state->SetAttrInteger(L"tick_start", thread->GetTick());
    const int64_t index = command->GetAttrInteger(L"index", -1);
    if (index >= 0) message->CheckMessageRead(thread->GetCurrentModuleName(), index);
    ResetClickUnlessKept(message);
  }
  return WaitMessageEnd(message, thread, command, state);
}

int32_t CommandMsgSync(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  SSystem::SXMLDocument *state = StateOf(thread, command);
  const int64_t tick = thread->GetTick();
  if (state->FindAttribute(L"tick_start") == nullptr) state->SetAttrInteger(L"tick_start", tick);
  const int64_t timeout = command->GetAttrInteger(L"timeout", -1);
  if (timeout > 0 && NGLTickReached(tick, state->GetAttrInteger(L"tick_start", tick), timeout)) {
    thread->RemoveLocalState(command);
    return commandDone;
  }
  if (UIMessage *window = message->GetWindow()) {
    if (message->IsAnyVoicePlaying() || window->IsMessagePlaying()) return commandWait;
  }
  thread->RemoveLocalState(command);
  return commandDone;
}

int32_t CommandMsg(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  SSystem::SXMLDocument *state = StateOf(thread, command);
  if (state->FindAttribute(L"tick_start") != nullptr) return WaitMessageEnd(message, thread, command, state);
  state->SetAttrInteger(L"tick_start", thread->GetTick());
  bool read = false;
  const int64_t index = command->GetAttrInteger(L"index", -1);
  if (index >= 0) read = message->CheckMessageRead(thread->GetCurrentModuleName(), index);
  NGLMessageProcessor::Character *character = FindCharacter(message, command);
  const bool english = EnglishChosen();
  if (UIMessage *window = message->GetWindow()) {
    if (command->GetAttrInteger(L"add_msg", 0) == 0) {
      window->ClearMessage(0);
      message->message_ = SSystem::SString(L"");
    }
    if (!window->IsWindowVisible()) {
      window->ShowWindow(true, Scaled(message, message->windowFadeTime_, waitEffect));
      message->windowShown_ = true;
    }
    window->SetCharacter(character, read);
    SSystem::SString face;
    if (Expanded(message, thread, command, L"face", face)) {
      if (thread->IsRetired()) return commandDone;
      message->face_ = face;
      window->SetFace(NGLWide(message->face_));
      message->faceClearPending_ = false;
    }
    SSystem::SString name;
    const SSystem::SString *given = command->FindAttrText(english ? L"name_en" : L"name");
    if (given != nullptr && !given->IsEmpty()) {
      Expanded(message, thread, command, english ? L"name_en" : L"name", name);
    } else if (character != nullptr) {
      const SSystem::SString *own = character->FindName(0);
      SSystem::SString raw = own != nullptr ? *own : character->name;
      if (!raw.IsEmpty()) name = message->ExpandText(thread, NGLWide(raw));
    }
    if (thread->IsRetired()) return commandDone;
    if (!name.IsEmpty()) {
      window->SetName(NGLWide(name));
      message->name_ = name;
    } else {
      window->ClearName();
      message->name_ = SSystem::SString(L"");
    }
    auto entry = std::make_unique<NGLMessageProcessor::MessageLogEntry>();
    SSystem::SString voices = command->GetAttrString(L"voices", L"");
    if (command->FindAttribute(L"voices") != nullptr) {
      const bool skipping = message->IsSkipping();
      std::vector<NGLMessageProcessor::Voice> made;
      const char16_t *units = voices.GetText();
      uint32_t start = 0;
      for (uint32_t i = 0; i <= voices.GetLength(); ++i) {
        if (i < voices.GetLength() && units[i] != u'|') continue;
        if (entry->voices.size() >= NGLMessageProcessor::kMaxCommandVoices) break;
        SSystem::SString piece;
        piece.AssignUTF16(units != nullptr ? units + start : u"", static_cast<int64_t>(i - start));
        start = i + 1;
        SSystem::SString path = message->ExpandText(thread, NGLWide(piece));
        if (thread->IsRetired()) {
          for (auto &voice : made) delete voice.Get();  // made, never started: no list holds them
          return commandDone;
        }
        entry->voices.push_back(path);
        if (skipping) continue;
        NGLMessageProcessor::Voice voice = message->PlayVoice(NGLWide(path), 0x10);
        if (voice.Get() != nullptr) made.push_back(voice);
        if (thread->IsRetired()) {
          for (auto &kept : made) delete kept.Get();
          return commandDone;
        }
      }
      if (!made.empty()) {
        message->StopAllVoices(0);
        for (auto &voice : made) {
          // A voice that cannot start belongs to no list: nothing else would free it.
          if (message->StartVoice(voice)) delete voice.Get();
        }
      }
    }
    SSystem::SString text;
    const SSystem::SString *english_text = english ? command->FindAttrText(L"text_en") : nullptr;
    Expanded(message, thread, command, english_text != nullptr && !english_text->IsEmpty() ? L"text_en" : L"text", text);
    if (thread->IsRetired()) return commandDone;
    window->AddMessage(NGLWide(text));
    if (!text.IsEmpty()) message->message_ += text;
    entry->character = character;
    entry->face = message->face_;
    entry->name = name;
    entry->text = text;
    const uint32_t flags = message->GetMessageFlags();
    const bool skipOn = window->IsButtonOn(NGLMessageProcessor::buttonSkip);
    const bool fastOn = window->IsButtonOn(NGLMessageProcessor::buttonFastSkip);
    NGLKernel *kernel = message->GetKernel();
    if (kernel != nullptr && (flags & NGLMessageProcessor::flagSaveInLog) != 0 &&
        !((flags & NGLMessageProcessor::flagNoSaveInSkip) != 0 && skipOn) &&
        !((flags & NGLMessageProcessor::flagNoSaveInFastSkip) != 0 && fastOn)) {
      auto save = std::make_unique<SSystem::SXMLDocument>();
      save->SetTag(L"save");
      kernel->SaveState(save.get(), kernel);
      entry->saveBytes = StateBytes(*save);
      entry->save = std::move(save);
    }
    message->AppendLogEntry(std::move(entry));
  }
  if (command->GetAttrInteger(L"async", 0) != 0) {
    thread->RemoveLocalState(command);
    return commandDone;
  }
  ResetClickUnlessKept(message);
  return WaitMessageEnd(message, thread, command, state);
}

int32_t CommandMsgClear(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  UIMessage *window = message->GetWindow();
  message->name_ = SSystem::SString(L"");
  if (window != nullptr) window->ClearName();
  message->message_ = SSystem::SString(L"");
  if (window != nullptr) window->ClearMessage(0);
  return commandDone;
}

namespace {

int32_t ChangeSkip(NGLEpicFuncProcessor *processor, NGLCode *command, bool enable) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  const auto sys = static_cast<uint32_t>(command->GetAttrFlags(L"sys", kWaitKinds, 0, L",|"));
  const auto click = static_cast<uint32_t>(command->GetAttrFlags(L"click", kWaitKinds, 0, L",|"));
  const auto button = static_cast<uint32_t>(command->GetAttrFlags(L"button", kButtonKinds, 0, L",|"));
  if (enable) {
    message->skipDisabled_ &= ~sys;
    message->clickDisabled_ &= ~click;
    message->buttonsDisabled_ &= ~button;
  } else {
    message->skipDisabled_ |= sys;
    message->clickDisabled_ |= click;
    message->buttonsDisabled_ |= button;
  }
  message->ApplyButtonState();
  return commandDone;
}

}  // namespace

int32_t CommandEnableSkip(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  return ChangeSkip(processor, command, true);
}

int32_t CommandDisableSkip(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  return ChangeSkip(processor, command, false);
}

int32_t CommandKeepSkip(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  message->clickKept_ = static_cast<uint32_t>(command->GetAttrFlags(L"flags", kWaitKinds, 0, L",|"));
  if (message->clickKept_ == 0) message->ResetClickTrigger(0);
  return commandDone;
}

int32_t CommandSceneSkip(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = Message(processor);
  if (message == nullptr) return commandDone;
  const SSystem::SString *jump = command->FindAttrText(L"jump");
  if (jump != nullptr && !jump->IsEmpty()) {
    message->sceneSkipEnabled_ = true;
    message->sceneSkipLabel_ = *jump;
    message->sceneSkipThread_ = thread->GetThreadId();
  } else {
    message->sceneSkipEnabled_ = false;
    message->sceneSkipLabel_ = SSystem::SString(L"");
  }
  if (UIMessage *window = message->GetWindow()) {
    window->SetButtonOn(NGLMessageProcessor::buttonSceneSkip, false);
    window->EnableButton(NGLMessageProcessor::buttonSceneSkip, message->sceneSkipEnabled_);
  }
  return commandDone;
}

}  // namespace SellundraGL
