#include "rxs2/core/rxs_engine.h"

#include "rxs2/core/rxs_call_stack_trace.h"

#include <atomic>
#include <mutex>

#include "rxs2/core/rxs_code_context.h"
#include "rxs2/core/rxs_global_string_map.h"
#include "rxs2/core/rxs_hooks.h"
#include "rxs2/core/rxs_native_class.h"
#include "rxs2/core/rxs_script_block.h"

namespace RXS {

namespace {

// Changed under the string map's mutex.
int32_t g_liveEngines = 0;
tRXSCustomObject *g_reservedWords = nullptr;
std::atomic<bool> g_reservedWordsRegistered{false};

constexpr int32_t kSegmentValues = 1024;

}  // namespace

int32_t LiveEngineCount() {
  std::lock_guard<std::mutex> lock(GlobalStringMapMutex());
  return g_liveEngines;
}

tRXSCustomObject *ReservedWordObject() {
  std::lock_guard<std::mutex> lock(GlobalStringMapMutex());
  return g_reservedWords;
}

bool ReservedWordsRegistered() { return g_reservedWordsRegistered.load(); }
void SetReservedWordsRegistered(bool registered) { g_reservedWordsRegistered.store(registered); }

tRXSRegisterFrameStack::~tRXSRegisterFrameStack() {
  busy_ = true;
  top_ = nullptr;
  for (Segment &s : segments_) {
    for (int32_t i = s.Capacity; i-- > 0;) s.Values[i].Clear();
    delete[] s.Values;
  }
  segments_.clear();
}

tRXSRegisterFrameStack::Segment &tRXSRegisterFrameStack::PushSegment(int32_t n) {
  if (size_t(inUse_) == segments_.size()) segments_.push_back({new tRXSVariant[kSegmentValues], 0, kSegmentValues});
  // A new segment may have moved the others: the top is found again.
  top_ = &segments_[size_t(inUse_++)];
  top_->Used = n;
  return *top_;
}

tRXS::tRXS() {
  frames_ = new tRXSRegisterFrameStack;
  // Made outside the lock: a new object interns its special names under the same mutex.
  tRXSCustomObject *words = nullptr;
  try {
    // Shared by every engine, and made while none is alive, so no code runs and it is nobody's.
    words = new tRXSCustomObject(3);
  } catch (...) {
    delete frames_;
    throw;
  }
  {
    std::lock_guard<std::mutex> lock(GlobalStringMapMutex());
    if (g_liveEngines == 0) {
      g_reservedWordsRegistered.store(false);
      g_reservedWords = words;
      words = nullptr;
    }
    ++g_liveEngines;
  }
  if (words) words->Release();
  AttachGlobalStringMap();
  joined_ = true;
  // The global object and the classes are this engine's.
  tRXSListingScope listing(&objects_);
  try {
    cache_ = new tRXSScriptCache(this, 64);
    conditions_ = new tRXSOrderedHashTable<int32_t, 64>;
    SetConditionalVariable(tRXSString(u"version"), kVersion);
    global_ = new tRXSCustomObject(7);
    static const char16_t *const kNames[kBuiltinClassCount] = {u"Array",           u"Dictionary", u"Date",  u"Math",
                                                              u"RandomGenerator", u"Exception",  u"RegExp"};
    tRXSVariant math;
    for (int i = 0; i < kBuiltinClassCount; ++i) {
      auto make = Hooks().CreateClass[i];
      if (!make) continue;
      iRXSDispatch2 *cls = make();
      // A class made for this engine alone (nobody else holds it) is used on its thread only.
      if (auto *native = dynamic_cast<tRXSNativeClass *>(cls); native && native->RefCount() == 1)
        native->KeepToOneThread();
      tRXSVariant value;
      value.SetObject(cls, nullptr);
      if (cls) cls->Release();
      if (i == kMathClass) math = value;
      iRXSDispatch2 *target = i == kRandomGeneratorClass ? math.Object() : global_;
      if (target) target->PropSet(MemberFlag::MemberEnsure, kNames[i], nullptr, &value, target);
    }
  } catch (...) {
    Shutdown();
    throw;
  }
}

tRXS::~tRXS() {
  Shutdown();
  // No code of this engine runs any more; what this thread makes now is nobody's.
  if (t_listingRegistry == &objects_) t_listingRegistry = nullptr;
}

void tRXS::EnableCallStackTrace() {
  if (!callStack_) callStack_ = std::make_unique<tRXSCallStackTrace>();
  attention_.fetch_or(kCallsTraced, std::memory_order_relaxed);
}

void tRXS::Release() {
  if (refCount_ <= 1) {
    delete this;
    return;
  }
  --refCount_;
}

void tRXS::DropScriptCache() {
  tRXSScriptCache *c = cache_;
  cache_ = nullptr;
  delete c;
}

void tRXS::DeleteScriptCache() {
  DropScriptCache();
  // The owner's teardown has taken the global object and now the cache: what is left alive
  // is held by rings alone (or by the host, which keeps an invalidated object).
  if (!global_) (void)EndLiveObjects(false);
}

void tRXS::Shutdown() {
  delete frames_;
  frames_ = nullptr;
  if (tRXSCustomObject *g = TakeGlobal()) g->Release();
  delete conditions_;
  conditions_ = nullptr;
  DropScriptCache();
  // Before the shared state goes: an object left may hold a RegExp of the library that ends
  // below. Errors have nowhere to go from here (a destructor may be running this).
  (void)EndLiveObjects(false);
  if (!joined_) return;
  joined_ = false;
  bool last = false;
  tRXSCustomObject *words = nullptr;
  {
    std::lock_guard<std::mutex> lock(GlobalStringMapMutex());
    if (--g_liveEngines == 0) {
      last = true;
      words = g_reservedWords;
      g_reservedWords = nullptr;
    }
  }
  if (words) words->Release();
  DetachGlobalStringMap();
  // Engines alive at once share the regular-expression library: only the last one ends it.
  if (last && Hooks().EndRegularExpressions) Hooks().EndRegularExpressions();
}

void tRXS::SetConditionalVariable(const tRXSString &name, int32_t value) {
  if (!conditions_) return;
  conditions_->Add(name.Record(), HashString(name.Record()), value);
}

int32_t tRXS::GetConditionalVariable(const tRXSString &name) {
  if (!conditions_) return 0;
  auto *e = conditions_->Find(name.Record(), HashString(name.Record()));
  return e ? e->Val : 0;
}

void tRXS::WriteConsoleRepeated(const char16_t *text, int32_t n) {
  if (!console_) return;
  std::u16string line;
  size_t len = TextLength(text);
  for (int32_t i = 0; i < n; ++i) {
    CheckStringLength(line.size() + len);
    line.append(text, len);
  }
  console_->PrintDiagnostic(line.c_str());
}

void tRXS::RemoveBlock(tRXSScriptBlock *block) {
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
    if (*it == block) {
      blocks_.erase(it);
      return;
    }
}

// The end of an engine's objects: those still alive when its owner has let go of the global
// object are held by rings (an instance holding itself, Arrays and Dictionaries holding their
// holders, functions bound to objects that hold them, classes holding their instances) or by
// the host. Each is invalidated once, which lets go of its members, elements and native parts,
// so the rings fall apart and every object goes by its count.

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
// may let go of the last count anyone else had). The objects the steps make meanwhile come at
// the end, which the walk reaches only `toTheEnd` (else it stops at the slots there were when it
// began). Answers whether it met any.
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
  // Most ends find nothing but the global object: no walk.
  if (objects_.LiveCount() <= (global_ && global_->Registry() == &objects_ ? 1u : 0u)) return error;
  endingObjects_ = true;
  objects_.Walking(true);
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
  objects_.Walking(false);
  endingObjects_ = false;
  return error;
}

}  // namespace RXS
