/*
 * Takes a snapshot of a held game context for the state documents: its own position and state,
 * figures from its script image, and the positions of its script threads.
 */
#include "host/held_context_facts.h"

#include "host/game_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "system/thread/s_critical_section.h"

namespace PDRuxalTez {

namespace {
// Caps the listed positions but not the count: with 40 threads, thread_count is 40 and 32
// positions are kept.
constexpr std::size_t kKeptThreadPositions = 32;
}

// The cast is unchecked, so `held` must be a non-null pointer to a GameContext.
void ReadHeldContext(void *held, ScriptContextFacts &facts) {
  auto &context = *static_cast<GameContext *>(held);
  facts.instruction_position = context.ip;
  facts.execution_state = static_cast<std::uint32_t>(context.GetExecutionState());
  facts.stack_depth = static_cast<std::uint32_t>(context.objectStack.GetCount());
  facts.error_text = context.GetErrorText() != nullptr ? context.GetErrorText() : "";
  if (BVSExecutionImage *image = context.image) {
    facts.has_image = true;
    facts.image_size = image->GetCodeLength();
    facts.image_version = image->GetHeader().words[0];
    facts.entry_point = image->GetHeader().words[6];
    facts.class_count = static_cast<std::uint32_t>(image->GetClasses().GetLength());
    facts.string_count = static_cast<std::uint32_t>(image->GetConstantStrings().GetLength());
  }
  facts.module_count = 0;
  facts.thread_count = 0;
  facts.thread_positions.clear();
  SSystem::SCriticalSection *mutex = BVSRuntime::ThreadListMutex();
  // Held for the whole walk, because the list links are followed from thread to thread; without a
  // mutex the list is walked unlocked.
  if (mutex != nullptr) mutex->Lock();
  for (BVSThread *thread = context.threadList; thread != nullptr; thread = thread->GetNextInList()) {
    ++facts.thread_count;
    if (facts.thread_positions.size() >= kKeptThreadPositions) continue;
    // The position the thread published: it runs on while the game's own context is held.
    facts.thread_positions.push_back(thread->Position());
  }
  if (mutex != nullptr) mutex->Unlock();
}

}  // namespace PDRuxalTez
