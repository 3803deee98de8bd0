#include "rxs2/core/rxs_engine.h"

#include "rxs2/core/rxs_call_stack_trace.h"

#include <atomic>
#include <mutex>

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

}  // namespace RXS
