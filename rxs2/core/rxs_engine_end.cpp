// The end of an engine's objects: those still alive when its owner has let go of the global
// object are held by rings (an instance holding itself, Arrays and Dictionaries holding their
// holders, functions bound to objects that hold them, classes holding their instances) or by
// the host. Each is invalidated once, which lets go of its members, elements and native parts,
// so the rings fall apart and every object goes by its count.
#include <exception>

#include "rxs2/core/rxs_code_context.h"
#include "rxs2/core/rxs_engine.h"
#include "rxs2/core/rxs_native_class.h"

namespace RXS {

namespace {

// Rounds of finalizers (each round calls those of the objects the round before made); then
// script code is refused, so that finalizers making new objects with finalizers cannot keep the
// end going for ever.
constexpr int kFinalizerRounds = 4;

// Code and classes are let go of after the plain objects.
bool IsCodeOrClass(tRXSCustomObject *o) {
  return dynamic_cast<tRXSCodeContextBase *>(o) || dynamic_cast<tRXSNativeClass *>(o);
}

// Objects invalidated already hold nothing; one whose finalizer runs now, or whose last release
// has begun, is on its way.
bool StillToEnd(const tRXSCustomObject *o) {
  return !o->IsInvalidated() && !o->IsBeingInvalidated() && !o->PreDestructionDone();
}

// Calls `step` on each object of the registry still to end but `kept`, held for the step (which
// may let go of the last count anyone else had). The objects the steps make meanwhile come in
// free slots, where the walk may meet them, or at the end, which it reaches only `toTheEnd`
// (else it stops at the slots there were when it began). Answers whether it met any.
template <typename Step>
bool ForEachToEnd(const tRXSObjectRegistry &objects, const tRXSCustomObject *kept, bool codeAndClasses,
                  bool toTheEnd, std::exception_ptr &error, Step step) {
  bool met = false;
  const size_t slots = objects.SlotCount();
  for (size_t slot = 0; slot < (toTheEnd ? objects.SlotCount() : slots); ++slot) {
    tRXSCustomObject *o = objects.At(slot);
    if (!o || o == kept || !StillToEnd(o) || (!codeAndClasses && IsCodeOrClass(o))) continue;
    met = true;
    o->AddRef();
    step(o);
    try {
      o->Release();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  return met;
}

}  // namespace

void tRXS::InvalidateLiveObjects() {
  if (std::exception_ptr error = EndLiveObjects(true)) std::rethrow_exception(error);
}

std::exception_ptr tRXS::EndLiveObjects(bool runFinalizers) {
  std::exception_ptr error;
  // A finalizer that ends the engine's objects again finds them being ended.
  if (endingObjects_) return error;
  endingObjects_ = true;
  bool stopAsked = false;
  // Finalizers first, every one while all objects are whole (they may read any of them); they
  // need the global object and the frames, without which no script code runs.
  if (runFinalizers && global_ && frames_) {
    for (int round = 0; round < kFinalizerRounds; ++round) {
      bool ran = false;
      ForEachToEnd(objects_, global_, true, false, error,
                   [&](tRXSCustomObject *o) { ran = o->RunFinalizerAtEngineEnd(error) || ran; });
      if (!ran) break;
    }
    if (!ScriptStopRequested()) {
      RequestScriptStop();
      stopAsked = true;
    }
  }
  // Then every object is invalidated, the plain ones before code and classes, until a walk
  // meets none: the objects the releases make invalidated too.
  for (;;) {
    const auto invalidate = [&](tRXSCustomObject *o) { o->InvalidateAtEngineEnd(error); };
    const bool plain = ForEachToEnd(objects_, global_, false, true, error, invalidate);
    const bool rest = ForEachToEnd(objects_, global_, true, true, error, invalidate);
    if (!plain && !rest) break;
  }
  if (stopAsked) ClearScriptStop();
  endingObjects_ = false;
  return error;
}

}  // namespace RXS
