// Engine locks a script keeps taken across natives (an item's instancing lock, a mesh buffer's
// lock). The lock itself is counted per thread; scripts count it per context: a context that
// did not take it cannot leave it, and whatever a context still holds when it ends is given
// back by the thread that took it (at once when the context ends there; else at that thread's
// next hold or release here, or when it exits: a script thread's context may end on the
// thread that joins it). Each hold keeps the script's reference to the engine object, so an owned object
// outlives the hold, and a plain one that died meanwhile is not touched again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sorvath/objects/object.h"

namespace SSystem {
class SCriticalSection;
}

namespace Sorvath {

class LContext;

// The section the held engine object locks now; null once it is gone.
using SectionOfHeld = SSystem::SCriticalSection *(*)(const std::shared_ptr<Object> &held);

// Takes the section for the context, waiting at most the milliseconds for other threads' holds
// to end, and counts it; false when it stayed taken elsewhere.
bool TryHoldSectionForContext(LContext &context, SSystem::SCriticalSection &section, std::shared_ptr<Object> held,
                              SectionOfHeld sectionOf, int64_t milliseconds);
// Leaves it once; false (nothing left) when the context holds it no more.
bool ReleaseSectionForContext(LContext &context, SSystem::SCriticalSection &section);
// How often the context holds the section.
int SectionHoldsOfContext(const LContext &context, const SSystem::SCriticalSection &section);
// Whether the calling thread keeps any section taken for a script, of an object that still lives.
bool ThisThreadHoldsScriptSections();
// Whether it keeps one of the engine object that the reference names (through any reference).
// That object cannot end meanwhile: an object whose locks scripts keep waits at its end until
// they are free.
bool ThisThreadHoldsLockOf(const std::shared_ptr<Object> &reference);

// How often other threads have given back a script's hold of a section so far (a release, a
// context's end): a waiter reads it before it tries the lock, and waits for it to move.
uint64_t ScriptHoldReleases();
// Waits, holding nothing, until the count has moved past seen or the milliseconds have passed
// on the script clock; at once for none left.
void WaitForScriptHoldRelease(uint64_t seen, int64_t milliseconds);

// Everything the calling thread keeps taken for scripts, let go for as long as it waits for the
// scene lock and taken back under that lock, in the order first taken. Meanwhile no other
// context can make them its own (its lock call waits on), so a hold comes back as it was. A
// lock of an object that ended meanwhile is not taken back; its holds hold nothing from then on.
class ScriptHoldsLapse {
 public:
  ScriptHoldsLapse();
  ~ScriptHoldsLapse();
  ScriptHoldsLapse(const ScriptHoldsLapse &) = delete;
  ScriptHoldsLapse &operator=(const ScriptHoldsLapse &) = delete;
  // Under the scene lock; never waits. False when a thread of the engine has taken one of them
  // meanwhile and keeps it: nothing is taken back then, and the caller lets the scene lock go,
  // calls WaitBeforeRetry and tries again.
  bool TakeBack();
  // Holding nothing.
  void WaitBeforeRetry();
  // No scene lock can be had (the running context is stopped, or there is no lock): the holds
  // let go are given up, so that nothing leaves them later, and their waiters go on.
  void GiveUp();

 private:
  struct LetGo {
    SSystem::SCriticalSection *section;
    int levels;
    std::shared_ptr<Object> held;
    SectionOfHeld sectionOf;
  };
  std::vector<LetGo> m_letGo;
};

}  // namespace Sorvath
