// The root of every script-visible Sorvath object: its class, an atomic reference count and
// the two monitor words, and the operations through which the machine reads and writes any
// object without knowing its concrete class.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "sorvath/objects/object.h"
#include "sorvath/objects/object_sharing.h"
#include "sorvath/types/l_type.h"

namespace Sorvath {

class LArrayBuffer;
class LAwaitingNotification;
class LClass;
class LContext;
struct LMonitorOwner;
struct LMonitorWaiter;
class LString;
class LObject;
class LStringObj;
class SorvathHeap;

// The two monitor words, kept for an object from its first monitor use in a table of the
// monitor mutex: most objects never take their monitor.
struct LMonitorWords {
  void *m_pOwner = nullptr;
  void *m_pWaiting = nullptr;
};

// The class model's release notification (runs a class's finaliser); installed by the class
// model when it starts, null until then.
using OnReleaseObjectFn = void (*)(LClass *cls, LObject *object);
extern std::atomic<OnReleaseObjectFn> g_pfnOnReleaseObject;

class LObject : public Object {
 public:
  explicit LObject(LClass *cls = nullptr);
  ~LObject() override;

  LObject(const LObject &) = delete;
  LObject &operator=(const LObject &) = delete;

  LClass *GetClass() const { return m_pClass; }
  // A class's prototype, cloned from its base's, becomes an object of the derived class.
  void SetClass(LClass *cls) { m_pClass = cls; }
  int32_t GetRefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

  void AddRef() {
    if (LObjectSharing::BeginPlain()) {
      m_nRefCount.store(m_nRefCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      LObjectSharing::EndPlain();
      return;
    }
    m_nRefCount.fetch_add(1, std::memory_order_relaxed);
  }
  // AddRef inside a plain step the caller has open (LObjectSharing::BeginPlain gave true).
  void AddRefInPlainStep() { m_nRefCount.store(m_nRefCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  // ReleaseShared inside a plain step the caller has open: false, and nothing dropped, when this
  // one may be the last.
  bool ReleaseSharedInPlainStep() {
    const int32_t count = m_nRefCount.load(std::memory_order_relaxed);
    if (count <= 1) return false;
    m_nRefCount.store(count - 1, std::memory_order_relaxed);
    return true;
  }
  // A reference unless the object is already on its way out (its count at zero).
  bool TryAddRef();
  // Drops the reference *holder holds (the holder keeps its pointer). The last one finalises
  // the object once and deletes it, unless the finaliser kept a reference: then the release
  // that drops that one deletes it.
  static void ReleaseRef(LObject *const *holder);
  // Drops a reference that another holder outlives: false, and nothing dropped, when this one
  // may be the last (a release that could finalise is left to ReleaseRef).
  bool ReleaseShared() {
    if (LObjectSharing::BeginPlain()) {
      const int32_t count = m_nRefCount.load(std::memory_order_relaxed);
      if (count > 1) m_nRefCount.store(count - 1, std::memory_order_relaxed);
      LObjectSharing::EndPlain();
      return count > 1;
    }
    int32_t count = m_nRefCount.load(std::memory_order_relaxed);
    while (count > 1) {
      if (m_nRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
        return true;
      }
    }
    return false;
  }

  virtual uint64_t GetElementCount();
  virtual LObject *GetElementAt(uint64_t index);
  virtual LObject *GetElementAs(const char32_t *name);
  virtual int64_t FindElementAs(const char32_t *name);
  virtual const char32_t *GetElementNameAt(LString &name, uint64_t index);
  // The declared type of an element: by default the object type of the element's class.
  virtual LType GetElementTypeAt(uint64_t index);
  virtual LType GetElementTypeAs(const char32_t *name);
  virtual LObject *SetElementAt(uint64_t index, LObject *object);
  virtual LObject *SetElementAs(const char32_t *name, LObject *object);
  virtual void SetElementTypeAt(uint64_t index, const LType &type);
  virtual void SetElementTypeAs(const char32_t *name, const LType &type);
  virtual LObject *GetBufferPointer();
  virtual bool AsInteger(int64_t &value);
  virtual bool AsDouble(double &value);
  virtual bool ToString(LString &text);
  virtual bool ToExpression(LString &text, uint64_t flags);
  // The object as an instance of the target: itself when its class already is one, else a
  // pointer, text or number object made from it, else null.
  virtual LObject *CastClassTo(LClass *target);
  // Whether CastClassTo gives the object itself, counted, and does nothing else: a class that
  // casts otherwise says no.
  virtual bool CastsToItself(LClass *target);
  // The object as a text (a String or a string buffer), or null: the text natives' test of
  // their operands, without a type look-up each.
  virtual LStringObj *AsTextObject() { return nullptr; }
  virtual LObject *Clone();
  virtual LObject *Duplicate();
  virtual void OnRelease() noexcept;
  virtual void Dispose();

  // Typed access to elements, for native code: element objects first, then the primitive
  // memory the object exposes (a pointer's array by index, the data members of its class by
  // name). Nothing overrides them. Out-of-window memory raises PointerOutOfBoundsException and
  // reads as 0.
  int64_t GetIntegerAt(uint64_t index, int64_t defaultValue);
  double GetDoubleAt(uint64_t index, double defaultValue);
  LString GetStringAt(uint64_t index, const char32_t *defaultText);
  void *GetPointerAt(uint64_t index, uint64_t bytes);
  std::shared_ptr<Object> GetNativeObjectAt(uint64_t index);
  int64_t GetIntegerAs(const char32_t *name, int64_t defaultValue);
  double GetDoubleAs(const char32_t *name, double defaultValue);
  LString GetStringAs(const char32_t *name, const char32_t *defaultText);
  void *GetPointerAs(const char32_t *name, uint64_t bytes);
  std::shared_ptr<Object> GetNativeObjectAs(const char32_t *name);
  void SetIntegerAt(uint64_t index, int64_t value);
  void SetDoubleAt(uint64_t index, double value);
  void SetStringAt(uint64_t index, const LString &text);
  void SetIntegerAs(const char32_t *name, int64_t value);
  void SetDoubleAs(const char32_t *name, double value);
  void SetStringAs(const char32_t *name, const LString &text);
  void SetPointerAs(const char32_t *name, const std::shared_ptr<LArrayBuffer> &buffer);

  // The monitor: taken by a context (re-entries count up), or a place in its queue.
  static bool TryEnterMonitor(LObject *object, LMonitorOwner &owner, LContext *context);
  // One poll of at most msec milliseconds (negative: until free) for the monitor.
  static bool WaitEnterMonitor(LObject *object, LMonitorOwner &owner, LContext *context,
                               int64_t msec);
  // Releases the monitor the context owns and starts waiting for a notification; empty after
  // raising IllegalMonitorStateException when the context does not own it.
  static std::shared_ptr<LAwaitingNotification> BeginWaitNotification(LObject *object,
                                                                      LContext *context,
                                                                      int64_t timeout);
  // The end of a synchronized block of the context.
  static void LeaveMonitor(LObject *object, LContext *context, bool acquired);
  static void method_getClass(LContext &context);
  static void method_toString(LContext &context);
  static void method_notify(LContext &context);
  static void method_notifyAll(LContext &context);
  static void method_wait0(LContext &context);
  static void method_wait1(LContext &context);

  static std::mutex s_mtxMonitor;

 protected:
  // Charges the running machine's heap total for bytes more that this object holds (none when
  // no machine runs). Past the total nothing is charged, OutOfMemoryException is raised in the
  // running context (at the script's place, once the native returns) and the answer is false.
  // What was charged goes back with the object.
  bool ChargeHeap(uint64_t bytes);
  // ChargeHeap for an object made just now that no other thread reaches yet: its account and
  // count are set without locked steps.
  bool ChargeHeapFresh(uint64_t bytes);
  // Gives back bytes of what ChargeHeap charged that the object no longer holds (at most what
  // it charged), so that the account counts what it holds.
  void GiveBackHeap(uint64_t bytes);
  // Charges `count` objects made just now, none charged yet, `bytesOf` each, as ChargeHeap one
  // after another would where the total has room for them all (`total` their sum): one step of
  // the account instead of one for each. False, charging nothing, where it has not; the caller
  // then charges them one by one, so that a refusal comes where it came.
  static bool ChargeHeapTogether(LObject *const *objects, size_t count, uint64_t total,
                                 uint64_t (*bytesOf)(const LObject *));
  // The account this object charged, null while it charged none.
  SorvathHeap *ChargedHeap() const { return m_pHeap.load(std::memory_order_acquire); }

  LClass *m_pClass;
  std::atomic<int32_t> m_nRefCount;

 private:
  // Takes one from the count, as the last release's fetch_sub: the count before.
  int32_t DropCount() {
    if (LObjectSharing::BeginPlain()) {
      const int32_t count = m_nRefCount.load(std::memory_order_relaxed);
      m_nRefCount.store(count - 1, std::memory_order_relaxed);
      LObjectSharing::EndPlain();
      return count;
    }
    return m_nRefCount.fetch_sub(1, std::memory_order_acq_rel);
  }

  // Beside the count, in what would be padding.
  std::atomic<bool> m_bFinalised{false};
  // Set under the monitor mutex once the table holds words for the object.
  bool m_bHasMonitorWords = false;

 protected:
  // Under the monitor mutex: the monitor words, made on first use.
  LMonitorWords &MonitorWords();

 private:
  friend class LAwaitingNotification;
  friend void DestroyEntryWaiter(LMonitorWaiter *node);
  // Under the monitor mutex: take one node out of the list, or every node of a kind.
  static void UnlinkWaiter(LObject *object, LMonitorWaiter *node);
  static void SweepWaiters(LObject *object, int32_t kind);
  static void LinkWaiter(LObject *object, LMonitorWaiter *node);

  // A container two machine threads hold is grown, and so charged, by both at once: the account
  // is set once and the bytes are counted with atomic steps, so that what goes back with the
  // object is what was charged.
  std::atomic<SorvathHeap *> m_pHeap{nullptr};
  std::atomic<uint64_t> m_nHeapBytes{0};
};

}  // namespace Sorvath
