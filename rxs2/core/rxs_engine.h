// One RXS2 engine: the global object with the built-in classes, the conditional-compiling
// variables, the live script blocks, the expression cache and the register frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_hash_table.h"

namespace RXS {

class tRXSCallStackTrace;
class tRXSScriptBlock;
class tRXSScriptCache;

// Where an engine prints lines (attached by the host).
class iRXSConsole {
 public:
  virtual ~iRXSConsole() = default;
  virtual void PrintLine(const char16_t *text) = 0;
  // The engine's own reports (compile diagnostics, the fault report with its registers): on
  // the program's console unless the host keeps them apart.
  virtual void PrintDiagnostic(const char16_t *text) { PrintLine(text); }
};

// The bytecode machine's register frames, in segments of 1,024 values. There is no compaction:
// a frame lets go of every reference its registers hold as it is released, so a segment's free
// part never keeps a value alive and nothing is left for a compaction to clear.
class tRXSRegisterFrameStack {
 public:
  struct Segment {
    tRXSVariant *Values;
    int32_t Used;
    int32_t Capacity;
  };
  ~tRXSRegisterFrameStack();
  int32_t SegmentCount() const { return int32_t(segments_.size()); }
  // The segment in use last when it has room for n more values and the stack is not being torn
  // down; null otherwise. The top is kept as a pointer: a call takes its frame from it.
  Segment *TopWithRoom(int32_t n) {
    Segment *s = top_;
    return s && s->Used + n <= s->Capacity ? s : nullptr;
  }
  // The next segment (allocated on first use) goes into use with its first n values taken.
  Segment &PushSegment(int32_t n);
  // The last n values of the top segment given back; a segment left empty goes out of use.
  void Release(int32_t n) {
    top_->Used -= n;
    if (top_->Used == 0) {
      --inUse_;
      top_ = inUse_ > 0 ? &segments_[size_t(inUse_ - 1)] : nullptr;
    }
  }
  // Set while the stack is torn down: frames then come from the heap.
  bool Busy() const { return busy_; }

 private:
  std::vector<Segment> segments_;
  // Every segment in use was made by PushSegment first, so inUse_ never passes their count;
  // top_ is the last of them, null for none or while the stack is torn down.
  Segment *top_ = nullptr;
  int32_t inUse_ = 0;
  bool busy_ = false;
};

class tRXS {
 public:
  static constexpr int32_t kVersion = 17170444;  // 1.6.12

  tRXS();
  virtual ~tRXS();
  tRXS(const tRXS &) = delete;
  tRXS &operator=(const tRXS &) = delete;

  void AddRef() { ++refCount_; }
  void Release();
  void Shutdown();

  void SetConditionalVariable(const tRXSString &name, int32_t value);
  int32_t GetConditionalVariable(const tRXSString &name);
  void WriteConsoleRepeated(const char16_t *text, int32_t n);

  tRXSCustomObject *GetGlobal() const { return global_; }
  // The owner's teardown takes the global object and the cache away first.
  tRXSCustomObject *TakeGlobal() {
    tRXSCustomObject *g = global_;
    global_ = nullptr;
    return g;
  }
  tRXSScriptCache *GetScriptCache() const { return cache_; }
  // The cache deleted; once the owner has taken the global object too, the engine's objects
  // still alive are invalidated as at its end (EndLiveObjects, no finalizer run).
  void DeleteScriptCache();
  // The end of the engine's objects, for an owner's teardown between clearing the global
  // object's members and letting it go: every object the engine made that is still alive and
  // not invalidated (the global object aside) is invalidated once, script finalizers called
  // while the engine can run them, so that objects holding one another in rings are freed by
  // their counts. The first error a finalizer raised is raised when all are done. Shutdown
  // and DeleteScriptCache (the global object taken) do the same without finalizers, and
  // without any script code run, for the objects still left.
  void InvalidateLiveObjects();
  // The objects the engine made that are still alive (the global object and the classes too).
  const tRXSObjectRegistry &LiveObjects() const { return objects_; }
  tRXSObjectRegistry *Objects() { return &objects_; }
  iRXSConsole *GetConsole() const { return console_; }
  void SetConsole(iRXSConsole *console) { console_ = console; }
  tRXSRegisterFrameStack *GetFrameStack() const { return frames_; }
  int32_t RefCount() const { return refCount_; }
  // The call-stack trace list: none until asked for (it costs every call a record).
  void EnableCallStackTrace();
  tRXSCallStackTrace *CallStackTrace() const { return callStack_.get(); }

  // Asked from any thread; the machine sees it at backward jumps and calls and stops the run
  // with eRXSSilent.
  void RequestScriptStop() { attention_.fetch_or(kStopAsked, std::memory_order_relaxed); }
  void ClearScriptStop() { attention_.fetch_and(uint8_t(~kStopAsked), std::memory_order_relaxed); }
  bool ScriptStopRequested() const { return (attention_.load(std::memory_order_relaxed) & kStopAsked) != 0; }
  // A stop asked for or calls traced: a call the machine's loop would run itself then takes its
  // full entry, which sees both. One load and compare for the two.
  bool CallsNeedTheirEntry() const { return attention_.load(std::memory_order_relaxed) != 0; }
  // Script calls open now (the machine's RunAsFunction).
  int32_t CallNesting = 0;

  void AddBlock(tRXSScriptBlock *block) { blocks_.push_back(block); }
  void RemoveBlock(tRXSScriptBlock *block);
  const std::vector<tRXSScriptBlock *> &Blocks() const { return blocks_; }

 private:
  // The first error of a finalizer; finalizers run only with `runFinalizers` and while the
  // global object and the frames are there.
  std::exception_ptr EndLiveObjects(bool runFinalizers);
  void DropScriptCache();

  // First, so that it goes last: objects the other members let go of leave it as they go.
  tRXSObjectRegistry objects_;
  bool endingObjects_ = false;
  int32_t refCount_ = 1;
  tRXSOrderedHashTable<int32_t, 64> *conditions_ = nullptr;
  std::vector<tRXSScriptBlock *> blocks_;
  iRXSConsole *console_ = nullptr;
  tRXSCustomObject *global_ = nullptr;
  tRXSScriptCache *cache_ = nullptr;
  tRXSRegisterFrameStack *frames_ = nullptr;
  std::unique_ptr<tRXSCallStackTrace> callStack_;
  bool joined_ = false;
  // kStopAsked and kCallsTraced: the two written by their own atomic steps, as a stop comes
  // from any thread.
  static constexpr uint8_t kStopAsked = 1, kCallsTraced = 2;
  std::atomic<uint8_t> attention_{0};
};

// Engines alive in the process.
int32_t LiveEngineCount();
// The lexer's reserved words, shared by every engine; null while none is alive.
tRXSCustomObject *ReservedWordObject();
bool ReservedWordsRegistered();
void SetReservedWordsRegistered(bool registered);

}  // namespace RXS
