/*
 * Runs the script commands that steer a thread: a table maps command names to handlers, and the
 * constructor hands that table to the base class. A handler gets the running thread and its
 * command element, reads the attributes, and answers commandDone (the caller steps on),
 * commandMoved (the position is already set) or commandWait (the thread runs again from its
 * present position later). Waits therefore keep their progress in the thread's local state between
 * runs. Evaluating a condition or text can retire the thread, so handlers ask IsRetired afterwards
 * before they touch the kernel or the position.
 */
#include "scenario/core/ngl_epic_core_processor.h"

#include <string>

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "common/movenagl/object/mgl_class_registry.h"
#include "scenario/eval/ngl_evaluation.h"
#include "scenario/module/ngl_code.h"
#include "scenario/thread/ngl_tick_span.h"
#include "sorvath/objects/l_task_obj.h"
#include "system/string/s_parser_error_tracer.h"
#include "system/thread/s_critical_section.h"

namespace SellundraGL {

namespace {

using Element = NGLCode;

// These are bit positions of the masks below: kind 0 is mask 0x01 ("time"), kind 3 is mask 0x08
// ("event"). The two forms must be kept in step.
constexpr uint32_t kSkipTime = 0, kSkipEvent = 3;

// "all" also sets bit 0x10, which has no name of its own here. The null entry ends the list.
const SSystem::SXMLDocument::NameValueEntry kSkipKinds[] = {
    {L"all", 0x1F}, {L"time", 0x01}, {L"message", 0x02}, {L"effect", 0x04}, {L"event", 0x08}, {nullptr, 0}};

// The handlers use the result without a check: they are reached through the table that only this
// class passes to its base, so the cast is expected to succeed.
NGLEpicCoreProcessor *Core(NGLEpicFuncProcessor *processor) {
  return static_cast<NGLEpicCoreProcessor *>(processor->DynamicCast(&NGLEpicCoreProcessor::kClassRecord));
}

// The attribute's text, or null when it is missing.
const wchar_t *Text(Element *command, const wchar_t *name, SSystem::SString &holder) {
  const SSystem::SString *text = command->FindAttrText(name);
  if (text == nullptr) return nullptr;
  // The pointer returned belongs to the caller's holder, so the holder has to live as long as the
  // text is used. That is why handlers declare one holder per attribute.
  holder = *text;
  return holder.GetWideCharArray();
}

// A present "cond" that is false stops the command; a missing one lets it go on. A condition
// that loaded a game or cleared the kernel (a native of the game's) stops it too: the thread is
// not the loaded game's, and what the command would make or move belongs to that game now.
bool CondAllows(NGLEpicFuncProcessor *core, NGLThread *thread, Element *command) {
  SSystem::SString text;
  const wchar_t *cond = Text(command, L"cond", text);
  return cond == nullptr || (core->EvaluateCondition(thread, command, cond, false) && !thread->IsRetired());
}

// Here a missing "cond" counts as false, the reverse of CondAllows: an "if" without one does not
// enter its block. False can also mean that the thread was retired, so a caller that would go on
// to another branch has to ask IsRetired first.
bool CondTrue(NGLEpicFuncProcessor *core, NGLThread *thread, Element *command) {
  SSystem::SString text;
  const wchar_t *cond = Text(command, L"cond", text);
  return cond != nullptr && core->EvaluateCondition(thread, command, cond, false) && !thread->IsRetired();
}

// Looks only in the module the thread is running, so the element has to come from there. Null
// means that there is no current module or no block for this element.
const NGLModule::CodeBlock *BlockOf(NGLThread *thread, Element *command) {
  const NGLModule::CodeBlock *current = thread->GetPosition().block;
  if (current == nullptr || current->module == nullptr) return nullptr;
  return current->module->FindBlock(command);
}

// Runs the element's children; at their end the thread comes back behind it.
int32_t EnterBlock(NGLThread *thread, Element *element) {
  const NGLModule::CodeBlock *block = BlockOf(thread, element);
  if (block == nullptr) return commandDone;
  // The way back is saved before SetPosition overwrites the current position. The block was looked
  // up earlier, so a failed lookup leaves the thread's position untouched.
  thread->PushPosition(1);
  thread->SetPosition(block, 0, 0);
  return commandMoved;
}

// Finds or makes the child in the thread's own state. The handlers keep nothing themselves, so
// this is where a wait finds its start again on the next run.
SSystem::SXMLDocument *LocalChild(NGLThread *thread, const wchar_t *tag) {
  return thread->GetLocalState().ProvideElement(SSystem::SXMLDocument::xmlTag, tag);
}

void RemoveLocalChild(NGLThread *thread, const wchar_t *tag) {
  NGLCode probe;
  probe.SetTag(tag);
  thread->RemoveLocalState(&probe);
}

// The ask runs every processor's hook, host callbacks among them: one that loads a game
// retires the thread, and the skip it grants is not consumed for the loaded game (the caller
// asks thread->IsRetired() and goes no further).
bool SkipGranted(NGLThread *thread, uint32_t kind) {
  NGLKernel *kernel = thread->GetKernel();
  // The cheap tests come first, so the processors' hooks run only for a kind this thread permits.
  // The second IsRetired has to follow IsSkipRequested, since it is that call which may retire the
  // thread.
  if (kernel == nullptr || thread->IsRetired() || !thread->IsSkippable(static_cast<int32_t>(kind)) ||
      !kernel->IsSkipRequested(static_cast<int32_t>(kind)) || thread->IsRetired()) {
    return false;
  }
  kernel->ConsumeSkipRequest(static_cast<int32_t>(kind));
  return true;
}

// Decides the language of an "eval": without a Sorvath machine it is Calmeth. With one, Sorvath is
// taken when the thread's value has kind 1 or the kernel's default value has any kind but -1.
bool UsesSorvath(NGLThread *thread, NGLKernel &kernel) {
  return kernel.GetSorvathMachine() != nullptr &&
         (thread->GetValue().GetKind() == 1 || kernel.GetDefaultValue().GetKind() != -1);
}

// With "file" the label is looked for in that file, without it through JumpToLabel. A jump that
// fails is traced and the thread goes on behind the command: file "a" and label "b" give "failed
// to .jump: a#b".
int32_t CommandJump(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  NGLEpicCoreProcessor *core = Core(processor);
  if (!CondAllows(core, thread, command)) return commandDone;
  SSystem::SString labelText, fileText;
  const wchar_t *label = Text(command, L"label", labelText);
  const wchar_t *file = Text(command, L"file", fileText);
  if (file != nullptr) {
    if (thread->Jump(file, label, 0) == 0) return commandMoved;
  } else if (label != nullptr) {
    if (thread->JumpToLabel(label, 0) == 0) return commandMoved;
  }
  if (NGLKernel *kernel = core->GetKernel()) {
    std::wstring message = L"failed to .jump: ";
    message += file != nullptr ? file : L"";
    message += L"#";
    message += label != nullptr ? label : L"";
    message += L"\n";
    kernel->Trace(message.c_str());
  }
  return commandDone;
}

int32_t CommandCall(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  NGLEpicCoreProcessor *core = Core(processor);
  if (command->attributes.GetLength() == 0 || !CondAllows(core, thread, command)) return commandDone;
  SSystem::SString labelText, fileText;
  const wchar_t *label = Text(command, L"label", labelText);
  const wchar_t *file = Text(command, L"file", fileText);
  if (file == nullptr && label == nullptr) return commandDone;
  // Saved before the jump, so that a later "return" lands behind this command. If the jump fails,
  // the entry is popped again; left on the stack, it would be taken for the way back of a call
  // that never happened.
  if (thread->PushPosition(1) != 0) return commandDone;
  const int32_t failed = file != nullptr ? thread->Jump(file, label, NGLThread::controlCalled)
                                         : thread->JumpToLabel(label, NGLThread::controlCalled);
  if (failed != 0) thread->PopPosition();
  return commandMoved;
}

int32_t CommandReturn(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  if (!CondAllows(Core(processor), thread, command)) return commandDone;
  // Unwinds to the nearest position marked as a call or as the start of a thread, passing the
  // blocks and loops entered since. A "return" inside an "if" inside a called label thus leaves
  // the whole call.
  thread->ReturnTo(NGLThread::controlCalled | NGLThread::controlThread);
  return commandMoved;
}

// Handles the whole chain in one run. The thread is advanced onto each following "elseif" or
// "else" before its block is entered, so the position EnterBlock saves is behind the branch taken.
// Any other element ends the chain and is left for the next run, hence commandMoved.
int32_t CommandIf(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  NGLEpicCoreProcessor *core = Core(processor);
  if (CondTrue(core, thread, command)) return EnterBlock(thread, command);
  if (thread->IsRetired()) return commandDone;
  thread->Advance();
  // Bounded by the chain's length: each turn moves past one element.
  for (Element *next = thread->GetCurrentElement(); next != nullptr; next = thread->GetCurrentElement()) {
    if (SSystem::IsXmlTag(next, L"elseif")) {
      if (CondTrue(core, thread, next)) return EnterBlock(thread, next);
      if (thread->IsRetired()) return commandDone;
      thread->Advance();
      continue;
    }
    if (SSystem::IsXmlTag(next, L"else")) return EnterBlock(thread, next);
    return commandMoved;
  }
  return commandMoved;
}

// Serves "elseif" and "else" when the thread comes back from a branch that was taken: the rest of
// the chain is then met as plain commands and has to be passed without entering it.
int32_t CommandNothing(NGLEpicFuncProcessor *, NGLThread *, Element *) { return commandDone; }

int32_t CommandWhile(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  if (!CondAllows(Core(processor), thread, command)) return commandDone;
  const NGLModule::CodeBlock *current = thread->GetPosition().block;
  if (current == nullptr || current->module == nullptr) return commandDone;
  const NGLModule::CodeBlock *block = current->module->FindBlock(command);
  if (block == nullptr) return commandMoved;
  // Pushed with 0, not 1 as in EnterBlock: at the end of the block the thread comes back to the
  // "while" itself, and its condition is tested again. Without a "cond" the loop runs until
  // something inside leaves it.
  thread->PushPosition(0);
  thread->SetPosition(block, 0, NGLThread::controlLoop);
  return commandMoved;
}

int32_t CommandBreak(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  if (!CondAllows(Core(processor), thread, command)) return commandDone;
  // The loop's saved position is the "while" element, so Advance is needed to get behind it.
  // Without that step the condition would be tested again, which is what "continue" does.
  thread->ReturnTo(NGLThread::controlLoop);
  thread->Advance();
  return commandMoved;
}

int32_t CommandContinue(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  if (!CondAllows(Core(processor), thread, command)) return commandDone;
  thread->ReturnTo(NGLThread::controlLoop);
  return commandMoved;
}

int32_t CommandThread(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  NGLEpicCoreProcessor *core = Core(processor);
  NGLKernel *kernel = core->GetKernel();
  if (kernel == nullptr || !CondAllows(core, thread, command)) return commandDone;
  SSystem::SString labelText, fileText, nameText;
  const wchar_t *label = Text(command, L"label", labelText);
  const wchar_t *file = Text(command, L"file", fileText);
  const wchar_t *name = Text(command, L"name", nameText);
  if (file != nullptr) {
    // A new thread starts with every skip kind prohibited, here and for the block form below,
    // until it runs "permit_skip" itself.
    if (NGLThread *made = kernel->CreateThread(file, label, thread->GetValue(), name)) made->ProhibitSkipMask(0xFFFFFFFFu);
    return commandDone;
  }
  // Without "file" the element's own children are the new thread's body, and a label has no
  // effect. The starting thread does not enter them; it goes on behind the element.
  const NGLModule::CodeBlock *block = BlockOf(thread, command);
  if (block == nullptr) return commandDone;
  // The block lies in a module of the starting thread's table: the new thread counts its use there.
  auto *made = new NGLThread(thread->GetModuleManager(), thread->GetValue());
  if (name != nullptr) made->SetName(SSystem::SString(name));
  made->SetKernel(kernel, &kernel->GetScriptContext());
  // The controlThread mark on this first position is what a "return" outside any call unwinds to.
  made->SetPosition(block, 0, NGLThread::controlThread);
  made->ProhibitSkipMask(0xFFFFFFFFu);
  kernel->AddThread(made);
  return commandDone;
}

// Does not read "cond". A missing name, or one that no thread bears, is passed over silently.
int32_t CommandTerminate(NGLEpicFuncProcessor *processor, NGLThread *, Element *command) {
  NGLKernel *kernel = Core(processor)->GetKernel();
  SSystem::SString nameText;
  const wchar_t *name = Text(command, L"name", nameText);
  if (kernel == nullptr || name == nullptr) return commandDone;
  if (NGLThread *found = kernel->FindThreadByName(name)) kernel->RetireThread(found);
  return commandDone;
}

int32_t CommandEval(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  NGLKernel *kernel = Core(processor)->GetKernel();
  const SSystem::SString *source = command->FindAttrText(L"src");
  if (kernel == nullptr || source == nullptr) return commandDone;
  if (UsesSorvath(thread, *kernel)) {
    Sorvath::LInstantEvaluator *evaluator = thread->GetStatementEvaluator(source);
    if (evaluator == nullptr || !evaluator->function) return commandDone;
    Sorvath::LTaskObj *task = thread->GetTask();
    if (task == nullptr) return commandDone;
    bool finished = false;
    // A statement is started only when the thread is at rest. If it does not finish, commandWait
    // brings the thread back to this same element, and the next run skips the start and lets the
    // task proceed, so the statement is not begun twice.
    if (thread->IsAtRest()) finished = evaluator->RunOnTask(task, SorvathSelf(thread->GetValue(), *kernel));
    if (!finished) finished = Sorvath::LInstantEvaluator::ProceedOnTask(task, 1);
    if (!finished) return commandWait;
    kernel->ReportException(task->m_record.m_pException.Get());
    return commandDone;
  }
  SSystem::SString text(*source);
  Calmeth::CMScript *script = KeptCalmethScript(*kernel, command, text.GetWideCharArray());
  // The Calmeth form runs within this one call and never makes the thread wait. Its exception has
  // to be reported here, while the context is at hand.
  kernel->RunCalmeth([&](Calmeth::CMContext &ctx) {
    Calmeth::CMCodeStream stream(script);
    ctx.ExecuteScript(stream, CalmethSelf(thread->GetValue(), *kernel));
    if (ctx.GetPendingException() != nullptr) ctx.ReportPendingException(kernel->GetCalmethTracer());
  });
  return commandDone;
}

int32_t CommandFwait(NGLEpicFuncProcessor *, NGLThread *thread, Element *) {
  // Advancing before the wait makes the next run begin behind this command. Without it the thread
  // would meet "fwait" again each time and never get on.
  thread->Advance();
  return commandWait;
}

int32_t CommandWait(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  SSystem::SString timeText;
  const wchar_t *time = Text(command, L"time", timeText);
  if (time == nullptr) return commandDone;
  SSystem::SXMLDocument *wait = LocalChild(thread, L"wait");
  // Only the first run evaluates "time": at tick 1000 a time of 500 stores 1500, and later runs
  // compare against that until tick 1500 ends the wait. Every way out removes the child; one left
  // behind would make the next "wait" end on the old tick.
  if (wait->FindAttribute(L"timeout_tick") == nullptr) {
    const int64_t length = Core(processor)->EvaluateInteger(thread, time, 0);
    wait->SetAttrInteger(L"timeout_tick", NGLTickAdd(thread->GetTick(), length));
  }
  if (SkipGranted(thread, kSkipTime) || thread->IsRetired()) {
    RemoveLocalChild(thread, L"wait");
    return commandDone;
  }
  if (thread->GetTick() < wait->GetAttrInteger(L"timeout_tick", 0)) return commandWait;
  RemoveLocalChild(thread, L"wait");
  return commandDone;
}

int32_t CommandWaitFor(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  NGLEpicCoreProcessor *core = Core(processor);
  SSystem::SString timeoutText;
  const wchar_t *timeout = Text(command, L"timeout", timeoutText);
  // An empty "timeout" counts as none. The wait then ends only through its condition, a granted
  // event skip or the thread being retired.
  const bool limited = timeout != nullptr && *timeout != 0;
  SSystem::SXMLDocument *wait = LocalChild(thread, L"wait");
  if (wait->FindAttribute(L"start_tick") == nullptr) {
    wait->SetAttrInteger(L"start_tick", thread->GetTick());
    if (limited) wait->SetAttrInteger(L"timeout", core->EvaluateInteger(thread, timeout, 0));
  }
  if (SkipGranted(thread, kSkipEvent) || thread->IsRetired()) {
    RemoveLocalChild(thread, L"wait");
    return commandDone;
  }
  // The time limit is tested before the condition, so a wait that has run out ends without
  // evaluating "cond" once more.
  if (limited && NGLTickReached(thread->GetTick(), wait->GetAttrInteger(L"start_tick", 0),
                                wait->GetAttrInteger(L"timeout", 0))) {
    RemoveLocalChild(thread, L"wait");
    return commandDone;
  }
  if (!CondTrue(core, thread, command)) return commandWait;
  RemoveLocalChild(thread, L"wait");
  return commandDone;
}

int32_t CommandStartTimer(NGLEpicFuncProcessor *, NGLThread *thread, Element *) {
  // Marks the tick from which "wait_timer" measures. Starting again overwrites the earlier mark.
  LocalChild(thread, L"timer")->SetAttrInteger(L"start_tick", thread->GetTick());
  return commandDone;
}

int32_t CommandWaitTimer(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  SSystem::SString timeText;
  const wchar_t *time = Text(command, L"time", timeText);
  if (time == nullptr) return commandDone;
  SSystem::SXMLDocument *timer = LocalChild(thread, L"timer");
  if (timer->FindAttribute(L"timeout") == nullptr) {
    timer->SetAttrInteger(L"timeout", Core(processor)->EvaluateInteger(thread, time, 0));
  }
  const int64_t end = NGLTickAdd(timer->GetAttrInteger(L"start_tick", 0), timer->GetAttrInteger(L"timeout", 0));
  // Time spent since "start_timer" counts: started at tick 1000 with a time of 300, a thread
  // arriving at 1100 waits until 1300, and one arriving at 1400 goes straight on. The tick is
  // compared first, so a timer that has run out does not use up a skip request.
  if (thread->GetTick() < end && !SkipGranted(thread, kSkipTime) && !thread->IsRetired()) return commandWait;
  // Only the length is dropped. The start tick stays, so a following "wait_timer" can measure a
  // longer time from the same start.
  timer->RemoveAttribute(L"timeout");
  return commandDone;
}

int32_t CommandPermitSkip(NGLEpicFuncProcessor *, NGLThread *thread, Element *command) {
  thread->PermitSkipMask(ReadSkipFlags(command, L"flags"));
  return commandDone;
}

int32_t CommandProhibitSkip(NGLEpicFuncProcessor *, NGLThread *thread, Element *command) {
  thread->ProhibitSkipMask(ReadSkipFlags(command, L"flags"));
  return commandDone;
}

int32_t CommandDisInterrupt(NGLEpicFuncProcessor *, NGLThread *thread, Element *command) {
  // A missing "flag" reads as 1 and disables interrupts; "0" allows them again.
  thread->SetInterruptDisabled(command->GetAttrInteger(L"flag", 1) != 0);
  return commandDone;
}

int32_t CommandTrace(NGLEpicFuncProcessor *processor, NGLThread *thread, Element *command) {
  NGLKernel *kernel = Core(processor)->GetKernel();
  SSystem::SString text;
  const wchar_t *raw = Text(command, L"text", text);
  if (kernel == nullptr || raw == nullptr) return commandDone;
  SSystem::SString expanded = kernel->ExpandText(raw, thread->GetValue());
  if (thread->IsRetired()) return commandDone;  // a text of the game a load replaced
  kernel->Trace(expanded.GetWideCharArray());
  return commandDone;
}

NGLCommandNode kCoreCommands[] = {
    {L"jump", CommandJump, nullptr},
    {L"call", CommandCall, nullptr},
    {L"return", CommandReturn, nullptr},
    {L"if", CommandIf, nullptr},
    {L"elseif", CommandNothing, nullptr},
    {L"else", CommandNothing, nullptr},
    {L"while", CommandWhile, nullptr},
    {L"break", CommandBreak, nullptr},
    {L"continue", CommandContinue, nullptr},
    {L"thread", CommandThread, nullptr},
    {L"terminate", CommandTerminate, nullptr},
    {L"eval", CommandEval, nullptr},
    {L"fwait", CommandFwait, nullptr},
    {L"wait", CommandWait, nullptr},
    {L"wait_for", CommandWaitFor, nullptr},
    {L"start_timer", CommandStartTimer, nullptr},
    {L"wait_timer", CommandWaitTimer, nullptr},
    {L"permit_skip", CommandPermitSkip, nullptr},
    {L"prohibit_skip", CommandProhibitSkip, nullptr},
    {L"dis_interrupt", CommandDisInterrupt, nullptr},
    {L"trace", CommandTrace, nullptr},
    {L"nop", CommandNothing, nullptr},
};
// Set during static initialisation and read by the constructor, so no static object of another
// source file should create this processor.
const NGLCommandNode *const kCoreHead = LinkCommandNodes(kCoreCommands, std::size(kCoreCommands));

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(NGLEpicCoreProcessor, "SellundraGL::NGLEpicCoreProcessor", NGLEpicCoreProcessor::Create,
                              NGLEpicFuncProcessor)

namespace {
const MovenaGL::MGLClassRegistration kCoreRegistration(NGLEpicCoreProcessor::kClassRecord);
}  // namespace

NGLEpicCoreProcessor::NGLEpicCoreProcessor() : NGLEpicFuncProcessor(kCoreHead, L"core") {}

// Names may be joined with ',' or '|': "time|event" gives 0x01 | 0x08 = 0x09. A missing attribute
// gives 0.
uint32_t ReadSkipFlags(const SSystem::SXMLDocument *element, const wchar_t *attribute) {
  return static_cast<uint32_t>(element->GetAttrFlags(attribute, kSkipKinds, 0, L",|"));
}

}  // namespace SellundraGL
