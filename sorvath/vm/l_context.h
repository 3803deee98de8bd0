// An execution context: one line of execution with its own value stack, the value register
// natives give their results in, and the exceptions raised in it. It runs compiled words in
// slices; other threads only post requests to it. The thread-local current context is the one
// whose code runs on the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/object.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_code_buffer.h"

namespace Sorvath {

class LArrayBuffer;
class LFunctionObj;
class LGlobalBaseCache;
class LPointerObj;
struct LPointerWindow;
class LStackBuffer;
class LVirtualMachine;
struct RegisterOp;
struct LMonitorWaiter;

class LContext : public Object {
 public:
  // Whether BinaryOperator runs the operator function in line (the long and double rows).
  static bool IsInlinedOperator(uint64_t function);
  using Word = LCodeBuffer::Word;

  // The state a call from native code interrupts, restored when the call ends.
  struct SavedState {
    int32_t m_nState = 0;
    int64_t sp = 0, ap = 0, fp = 0, lp = 0, tp = -1, op = -1;
    int64_t m_ip = -1;
    LValue m_valResult;
    LObjPtr m_pThrowing;
    LObjPtr m_pCaught;
    LCodeBuffer *m_pCodeBuf = nullptr;
    std::function<bool(int64_t)> m_fnWaitPredicate;
    // The loop entry the call interrupted keeps its own throw flag (its jump budget is its own).
    bool m_bRaised = false;
  };

  struct CallRecord {
    uint8_t m_bDone = 0;
    SavedState m_saved;
    LValue m_valResult;
    LObjPtr m_pException;
    // Clones of default argument values, alive until the call ends.
    std::vector<LValue> m_vecDefaults;
  };

  struct CallResult {
    LValue m_valResult;
    LObjPtr m_pException;
    // Where an exception that keeps no place of its own (a thrown String) was first thrown.
    LCodeBuffer *m_pThrownCode = nullptr;
    uint64_t m_iThrownPos = 0;
  };

  LContext(LVirtualMachine *vm, uint64_t slots);
  ~LContext() override;
  LContext(const LContext &) = delete;
  LContext &operator=(const LContext &) = delete;

  // Runs for about msec milliseconds of the machine clock (negative: until the context stops
  // running) and gives the state afterwards.
  int32_t Run(int64_t msec);
  // Enters the waiting state; Run polls the predicate with its budget once per slice.
  void BeginWaiting(std::function<bool(int64_t)> predicate);
  // Posts a request from another thread: 1 ends the slice, 3 aborts.
  void PostRequest(int32_t request);
  // Whether an abort is posted: natives that copy or build much look between their chunks.
  bool AbortPosted() const { return m_nRequest.load(std::memory_order_acquire) == 3; }

  // Raises an exception of the class of that name (the default exception class for none).
  void ThrowException(const char32_t *message, const char32_t *className);
  // The exception object the machine throws, made past a full heap total (uncharged there).
  LObjPtr NewException(const char32_t *className, const char32_t *message);
  static void ThrowExceptionInCurrent(const char32_t *message, const char32_t *className);
  // Raises an existing object (the reference is taken over).
  void RaiseException(LObjPtr exception);
  // Throws the object on top of the stack (its reference moves into the throw).
  void ThrowFromStack();
  void LeaveTry();
  void ThrowNullPointer();
  void ThrowIndexOutOfBounds();
  void ThrowAlignmentMismatch();

  // The raw address of `bytes` bytes at `offset` from the position of the pointer in slot s;
  // null after throwing (or silently for a null slot without the null check).
  uint8_t *GetPointerAddress(uint64_t slot, uint64_t offset, uint64_t bytes, bool nullCheck);
  LPointerObj *NewPointerObj(const std::shared_ptr<LArrayBuffer> &buffer);
  LPointerObj *NewPointerObjOnMemory(const void *address, uint64_t bytes);

  // Calls from native code into scripts.
  bool BeginCall(CallRecord &record, LFunctionObj *function, const LValue *args, uint64_t argc);
  void EndCall(CallRecord &record);
  CallResult SyncCallFunction(LFunctionObj *function, const LValue *args, uint64_t argc);
  void CallFunctionObject(LFunctionObj *function);

  // The value register as a long, a boolean, a double or an object (one reference, null for
  // the empty object value).
  void SetResultInteger(int64_t value);
  void SetResultBoolean(bool value);
  void SetResultDouble(double value);
  void SetResultObject(LObject *object);

  // The stack: slot words by index and the stack primitives.
  uint64_t *Slots() const;
  void Push(uint64_t word);
  void Pop(int64_t n);
  // Releases the object pairs at or above k, newest first.
  void UnwindTo(int64_t k);
  // UnwindTo(k) where every object linked at or above k has another holder, so that no release
  // finalises; false when one may not, the links from it on left linked.
  bool UnwindSharedTo(int64_t k);
  // Takes the object pair at `pair` out of the hold chain wherever it lies in it and releases
  // its object (a pointer, whose release runs no script code).
  void UnlinkPair(int64_t pair);

  static thread_local LContext *t_pCurrent;

  // Per-word load, slot-to-storage and store functions by type kind; a slot of kind float holds
  // float bits, every other kind its 64-bit slot form.
  static constexpr int kKinds = 23;
  using LoadValueFn = uint64_t (*)(const void *address);
  using SlotToStorageFn = uint64_t (*)(const uint64_t *slot);
  using StoreValueFn = void (*)(void *address, const uint64_t *slot);
  static const uint8_t s_nPrimitiveSize[kKinds];
  static const LoadValueFn s_pfnLoadValue[kKinds];
  static const SlotToStorageFn s_pfnSlotToStorage[kKinds];
  static const StoreValueFn s_pfnStoreValue[kKinds];

  LVirtualMachine *m_pVM;
  LCodeBuffer *m_pCodeBuf = nullptr;
  std::shared_ptr<LStackBuffer> m_spStack;
  int64_t m_ip = -1;
  uint64_t m_nOperatorData = 0;
  LValue m_valResult;
  LObjPtr m_pThrowing;
  LObjPtr m_pNullException;
  LObjPtr m_pCaught;
  std::unique_ptr<LMonitorWaiter, void (*)(LMonitorWaiter *)> m_pEntryWaiter{nullptr, nullptr};
  int32_t m_nState = 0;
  std::function<bool(int64_t)> m_fnWaitPredicate;
  std::atomic<bool> m_bBreak{false};
  bool m_bRaised = false;
  // Written under m_mtxState, read without it between slices and by natives on other threads.
  std::atomic<int32_t> m_nRequest{0};
  LObjPtr m_pPosted;
  std::recursive_mutex m_mtxRun;
  std::mutex m_mtxState;
  // Native-side calls open on this context, against the nesting limit.
  uint32_t m_nCallDepth = 0;
  // The last thrown object that keeps no place of its own, by identity only, and where it was
  // first thrown: a rethrow of the same object keeps the place.
  const LObject *m_pPlainThrown = nullptr;
  LCodeBuffer *m_pPlainThrownCode = nullptr;
  uint64_t m_iPlainThrownPos = 0;
  // Asked by SyncCallFunction between its slices; true aborts the call as request 3 does.
  std::function<bool()> m_fnStop;
  // Run when the context's script ends on the thread that ran it (a script thread's run, an
  // engine call), else when the context is destroyed, newest first: what a native left held
  // for the script (a hold of the engine's system lock, of an item's lock) is given back there.
  std::vector<std::function<void()>> m_vecAtEnd;
  // Runs and clears the end actions now, on the calling thread.
  void GiveBackHolds();
  // This context's number, never given to another in the process: tables that outlive a context
  // key by it, since a later context may be made at a dead one's address.
  uint64_t RunId() const { return m_nRunId; }
  // Whether raw addresses [address, address + bytes) lie inside one buffer window a frame of
  // this context fetched.
  bool InPinnedWindow(uintptr_t address, uint64_t bytes) const;

 private:
  const uint64_t m_nRunId;
  // A buffer a raw-address word resolved into: it neither moves nor shrinks while the frame
  // that took the address lives, and raw accesses must fall inside one of these windows.
  // Pins go with their frames, newest first, so the pins' frames never decrease from the first:
  // a pin of the frame or of one below it lasts at least as long as the frame, and covers it
  // (a function called with its caller's array pins nothing of its own).
  struct Pin {
    int64_t frame;
    std::shared_ptr<LArrayBuffer> buffer;
    uintptr_t first;
    uintptr_t end;
    bool Covers(int64_t inFrame, const LArrayBuffer *inBuffer, uintptr_t inFirst, uintptr_t inEnd) const {
      return frame <= inFrame && buffer.get() == inBuffer && first == inFirst && end == inEnd;
    }
  };

  bool HandleRequest();
  void RunInstructions();
  void ExecuteWords(const Word *words, uint64_t count);
  // Goes on in the code a call or return switched to; false (and the slice ends) when the run
  // loop must look at it first.
  bool SwitchWords(const Word *&words, uint64_t &count, const uint32_t *&entries);
  // Runs the code's register form from m_ip: 0 when it may not start there (the words run the
  // word), else 1 with the place, the code and the stack written back for the words.
  int RunRegisterCode(int64_t &budget);
  // A native's twin called by the register form on the words where they lie (context_register.cpp).
  int CalledInPlace(LStackBuffer &stack, const LFunctionObj &function, const RegisterOp &op, int64_t fp,
                    int &resultKind);
  // A method that reads a member of its receiver and returns it (or an operator of it), done by
  // the register form where the call's words lie (context_register.cpp): 0 where the call is to
  // make the frame, else the value register holds the result, and 1 where the run goes on behind
  // the call, 2 where the words do.
  int GetterInPlace(LStackBuffer &stack, const LFunctionObj &function, const RegisterOp &op, int64_t fp,
                    int &resultKind);
  // A return of the register form that lets go of what may be an object's last hold, as the
  // words' LoadResult and pops let go of it (context_register.cpp): the value register made the
  // result (`object` counted, `toObject`; else plain), or the frame's links let go of down to
  // `top`. True where nothing ran meanwhile and the form may go on; else the words go on at the
  // result's word, which finds its value where it reads it.
  bool ResultMadeAtReturn(const RegisterOp &op, int64_t fp, bool toObject);
  bool FrameLetGoOfAtReturn(const RegisterOp &op, int64_t fp, int64_t top);
  // Enters a function object; true when its script code is to run next, false after a native
  // ran or the call threw.
  bool EnterFunctionObject(LFunctionObj *function);
  // Throws an exception object (null stands for the null exception) through the try records.
  void ThrowObject(LObjPtr exception);
  void ThrowNew(const char32_t *className, const char32_t *message);
  void ReleasePinsFrom(int64_t frame);
  // A return in the register form: a frame's only pin is kept pinned (parked) instead of let
  // go of, for the next pin of the same window in the same run (a function called in a loop
  // with its caller's array); the others are let go of.
  void ParkPinsFrom(int64_t frame);
  // Lets go of the parked pin: before anything but the form's own operations may see the buffer
  // (a native, the words), and when the form's run ends. In line where none is parked.
  void UnparkPin() {
    if (m_parkedPin.buffer) LetGoOfParkedPin();
  }
  void LetGoOfParkedPin();
  void PinWindow(uint64_t slot, uint8_t *address, uint64_t bytes);
  // The same for a pointer the caller has found plain; a repeat of the last pin costs a compare.
  void PinPointerWindow(const LPointerWindow &window);
  // Pins the stack while this frame holds a raw address into its window of `bytes` at `first`.
  void PinFrameWindow(uint8_t *first, uint64_t bytes);
  void GrowStack(uint64_t words);
  void RestoreResult(int32_t kind, uint64_t word);
  // Pops the try record at t: the stack, the frame base and the record chain as it left them.
  void LeaveTryRecord(int64_t t);

  // Operand access that raises IndexOutOfBoundsException for slots outside the stack.
  uint64_t &T(uint8_t k) const;
  uint64_t &L(int64_t i) const;
  uint8_t *Address(uint64_t slot, uint64_t offset, uint64_t bytes, uint8_t alignment);
  uint8_t *RawAddress(uint64_t word, int64_t offset, uint8_t kind);

  void instruction_EnterFunction(const Word &w);
  void instruction_LeaveFunction(const Word &w);
  void instruction_EnterTry(const Word &w);
  void instruction_EndFinally(const Word &w);
  void instruction_AbandonFinally(const Word &w);
  void instruction_PopTry(const Word &w);
  void instruction_Synchronize(const Word &w);
  void instruction_Return(const Word &w);
  void instruction_LoadResult(const Word &w);
  // True when the call entered script code: the words to run are now the callee's.
  bool instruction_CallVirtual(const Word &w);
  bool instruction_CallIndirect(const Word &w);
  void instruction_PushResult(const Word &w);
  void instruction_PointerAddress(const Word &w, uint64_t slot, uint64_t offset);
  void instruction_NewLocalPointer(const Word &w);
  void instruction_AllocBuffer(const Word &w);
  void instruction_CloneObject(const Word &w);
  void instruction_ObjectToNumber(const Word &w);
  void instruction_CastObject(const Word &w);
  void instruction_ExchangeLocal(const Word &w);
  void instruction_BinaryOperator(const Word &w);
  // BinaryOperator of an operator the words do not run in line (its function called).
  void instruction_OperatorCall(const Word &w);
  bool JoinIntoTemporary(const Word &w, bool integer);
  void instruction_SetElement(const Word &w, bool byName);
  void instruction_GetElement(const Word &w, int how);
  // GetElement (how 0) of a plain Array, a plain Map or a script class's object by its index,
  // or GetElementAs (how 1) of a plain Map or such an object by a String, where the word's pop
  // lets go of nothing: the read runs no script code and raises nothing, so the pop and the
  // push are done in place. False, and nothing done, for anything else.
  bool GetPlainElementInPlace(const Word &w, int how);
  // GetElement by an index of a read that keeps its operands (it pops nothing).
  bool GetPlainElementKeptInPlace(const Word &w);
  // The same for the reads the short way leaves: by a key, a read that keeps its operands, a
  // container read for the first time, a read off the home thread.
  bool GetPlainElementOutOfLine(const Word &w, int how);

  std::vector<Pin> m_vecPins;
  // The buffer of the last pin let go of, kept (unpinned) so that a function called in a loop
  // pins its caller's array again without taking and dropping a reference to it each time.
  std::shared_ptr<LArrayBuffer> m_spLastUnpinned;
  // The pin ParkPinsFrom kept, still counted in its buffer; no buffer when none is.
  Pin m_parkedPin{};
  // The global pointers the register form reaches elements through; made at its first use.
  std::unique_ptr<LGlobalBaseCache> m_upGlobalBases;
};

// Makes class finalisers run on the thread's context; installed with the machine's hooks.
void InstallContextHooks();

}  // namespace Sorvath
