// The choice-menu commands: a menu is begun, filled item by item, then opened in the current
// window; "end_selector" waits for a choice or the time-out, marks the chosen item as read,
// stores its value and jumps to its label.
#include <algorithm>
#include <cstdint>

#include "scenario/kernel/ngl_kernel.h"
#include "scenario/message/ngl_message_commands.h"
#include "scenario/message/ngl_message_processor.h"
#include "scenario/thread/ngl_tick_span.h"
#include "scenario/module/ngl_code.h"
#include "scenario/module/ngl_module.h"
#include "scenario/thread/ngl_thread.h"
#include "scenario/variables/ngl_variables_processor.h"

namespace SellundraGL {

namespace {

// Runs a choice menu across several turns of a script thread. The items, target and time-out
// gather on the message processor, so the begin command must come first: it clears what was there.
// CommandEndSelector is written to run again after each commandWait and keeps its phase in the
// thread's local state, going from "start" to "selected" or "timeout" and then to CloseMenu.
// Expressions in a command can load a game, so the thread is tested for being retired before the
// shared menu is changed further.
NGLMessageProcessor *MenuProcessor(NGLEpicFuncProcessor *processor) {
  return processor != nullptr
             ? static_cast<NGLMessageProcessor *>(processor->DynamicCast(&NGLMessageProcessor::kClassRecord))
             : nullptr;
}

// May be null; the callers then treat messages as unread and mark none.
NGLVariablesProcessor *VariablesOf(NGLMessageProcessor *processor) {
  NGLKernel *kernel = processor->GetKernel();
  return kernel != nullptr ? static_cast<NGLVariablesProcessor *>(kernel->FindProcessor(&NGLVariablesProcessor::kClassRecord))
                           : nullptr;
}

SSystem::SString ExpandedOrEmpty(NGLMessageProcessor *processor, NGLThread *thread, NGLCode *command, const wchar_t *name) {
  const SSystem::SString *text = command->FindAttrText(name);
  if (text == nullptr) return SSystem::SString(L"");
  SSystem::SString raw = *text;
  return processor->ExpandText(thread, NGLWide(raw));
}

// The window releases the menu before the processor forgets it. Removing the local state drops
// tick_start, so the same command run again opens a new menu instead of resuming this one.
void CloseMenu(NGLMessageProcessor *message, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor::UISelector *selector = message->GetSelector();
  if (NGLMessageProcessor::UIMessage *window = message->GetWindow()) window->ReleaseSelector(selector);
  message->ClearMenuItems();
  message->SetSelector(nullptr);
  message->selectorActive_ = false;
  thread->RemoveLocalState(command);
}

}  // namespace

int32_t CommandBeginSelector(NGLEpicFuncProcessor *processor, NGLThread *, NGLCode *command) {
  NGLMessageProcessor *message = MenuProcessor(processor);
  if (message == nullptr) return commandDone;
  message->ClearMenuItems();
  message->selectorTarget_ = command->GetAttrString(L"result_target", L"");
  // A missing time-out is 0, and 0 or less means no limit. Larger numbers are cut to the 32-bit
  // range before the cast.
  message->selectorTimeout_ =
      static_cast<int32_t>(std::clamp<int64_t>(command->GetAttrInteger(L"timeout", 0), INT32_MIN, INT32_MAX));
  return commandDone;
}

int32_t CommandAddMenuItem(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = MenuProcessor(processor);
  if (message == nullptr) return commandDone;
  // An item whose condition is false is left out and takes up no default value.
  if (const SSystem::SString *cond = command->FindAttrText(L"cond")) {
    SSystem::SString text = *cond;
    if (!message->EvaluateCondition(thread, command, NGLWide(text), true)) return commandDone;
  }
  // Each expression may load a game (the menu is the loaded game's then): the item is not added.
  if (thread->IsRetired()) return commandDone;
  auto &items = message->GetMenuItems();
  // A module cannot grow a menu without end.
  if (items.size() >= NGLMessageProcessor::kMaxMenuItems) return commandDone;
  auto item = std::make_unique<NGLMessageProcessor::MenuItem>();
  item->text = ExpandedOrEmpty(message, thread, command, L"text");
  item->jump = ExpandedOrEmpty(message, thread, command, L"jump");
  if (thread->IsRetired()) return commandDone;
  // The default value is the item's place among those added: if the second of three is left out by
  // its condition, the others get 0 and 1.
  item->value = command->GetAttrInteger(L"value", static_cast<int64_t>(items.size()));
  item->messageIndex = command->GetAttrInteger(L"msg_index", 0);
  NGLVariablesProcessor *variables = VariablesOf(message);
  // The sign is tested before the cast, which would turn -1 into a huge index.
  item->history = variables != nullptr && item->messageIndex >= 0 &&
                  variables->IsRead(thread->GetCurrentModuleName(), static_cast<uint64_t>(item->messageIndex));
  item->element.CopyFrom(*command);
  items.push_back(std::move(item));
  return commandDone;
}

int32_t CommandEndSelector(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLMessageProcessor *message = MenuProcessor(processor);
  if (message == nullptr) return commandDone;
  // With no items there is nothing to choose, so the script goes on without opening a menu.
  if (message->GetMenuItems().empty()) {
    message->selectorActive_ = false;
    return commandDone;
  }
  SSystem::SString tag = command->tag;
  SSystem::SXMLDocument *state = thread->GetLocalState().ProvideElement(SSystem::SXMLDocument::xmlTag, NGLWide(tag));
  const int64_t tick = thread->GetTick();
  // A missing tick_start marks the first run; later runs find it and do not open the menu again.
  if (state->FindAttribute(L"tick_start") == nullptr) {
    state->SetAttrInteger(L"tick_start", tick);
    state->SetAttrString(L"state", L"start");
    message->OpenSelector();
  }
  NGLMessageProcessor::UISelector *selector = message->GetSelector();
  if (selector == nullptr) {
    // No menu came up. The state must go too, or the next run would take the old tick_start for a
    // menu already open.
    thread->RemoveLocalState(command);
    message->selectorActive_ = false;
    return commandDone;
  }
  // The phase is read before this turn changes it, so a choice or time-out noted now is acted on
  // in a later turn.
  const SSystem::SString phase = state->GetAttrString(L"state", L"");
  if (CompareUnits(phase, SSystem::SString(L"start")) == 0) {
    const int64_t timeout = message->selectorTimeout_;
    if (timeout > 0) {
      int64_t elapsed = NGLTicksSince(tick, state->GetAttrInteger(L"tick_start", tick));
      // With a time-out of 5000 and 5016 elapsed, the menu is shown 5000 of 5000 and closed. A
      // later turn then ends the command with no item marked, no value stored and no jump.
      if (elapsed > timeout) {
        state->SetAttrString(L"state", L"timeout");
        elapsed = timeout;
      }
      selector->SetTimeProgress(elapsed, timeout);
      if (elapsed >= timeout) {
        selector->Close();
        return commandWait;
      }
    }
    if (selector->IsBusy()) return commandWait;
    int64_t value = 0;
    if (selector->GetChoice(&value)) {
      selector->Close();
      state->SetAttrString(L"state", L"selected");
      // The value is kept in the thread's state because it is used only in a later turn, once the
      // menu has closed.
      state->SetAttrInteger(L"selected", value);
    }
    return commandWait;
  }
  // Both endings wait here until the menu has finished closing.
  if (selector->IsBusy()) return commandWait;
  int32_t result = commandDone;
  if (CompareUnits(phase, SSystem::SString(L"selected")) == 0) {
    const int64_t value = state->GetAttrInteger(L"selected", 0);
    for (auto &item : message->GetMenuItems()) {
      // The first item with the chosen value wins when several share it; a value that fits no item
      // marks nothing and does not jump, but is still stored.
      if (static_cast<int32_t>(item->value) != static_cast<int32_t>(value)) continue;
      NGLVariablesProcessor *variables = VariablesOf(message);
      // A negative index names no message: nothing is marked.
      if (variables != nullptr && item->messageIndex >= 0) {
        // Marking comes before the jump, while the thread's current module is still the one that
        // holds the menu.
        variables->MarkRead(thread->GetCurrentModuleName(), static_cast<uint64_t>(item->messageIndex));
      }
      if (!item->jump.IsEmpty()) {
        SSystem::SString jump = item->jump;
        // Only a jump that succeeds answers commandMoved; after a failed one the script goes on
        // behind the menu.
        if (thread->JumpToLabel(NGLWide(jump), 0) == 0) result = commandMoved;
      }
      break;
    }
    if (!message->selectorTarget_.IsEmpty()) {
      SSystem::SString target = message->selectorTarget_;
      // The target is evaluated as an expression and the value is written through its result.
      NGLScriptValue stored = message->EvaluateValue(thread, NGLWide(target), false);
      // A target whose expression loaded a game leaves the loaded game's menu open.
      if (thread->IsRetired()) return commandDone;
      // A failed store is ignored.
      if (!stored.IsNull()) stored.SetInteger(value);
    }
  }
  CloseMenu(message, thread, command);
  return result;
}

}  // namespace SellundraGL
