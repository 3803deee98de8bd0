// Pointer objects: a typed position in a shared byte buffer with a window of bytes it may
// touch. Every access is checked against the window; the buffer tells its pointers when its
// storage moves, so the cached address stays current and a shrunk buffer shrinks the window.
// A pointer other threads read is pointed elsewhere by publishing a whole new window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "sorvath/objects/l_object.h"
#include "sorvath/objects/l_spin_lock.h"
#include "sorvath/vm/l_array_buffer.h"

namespace Sorvath {

class LContext;
class LValue;

// A window field that the thread moving a buffer writes while another thread that shares the
// pointer reads it: atomic, so a read gives the value before or after. The address is stored
// with release and read with acquire, so that the bytes moved into new storage come with it.
template <class T, std::memory_order kLoad, std::memory_order kStore>
class LWindowField {
 public:
  LWindowField(T value = T()) : m_value(value) {}  // NOLINT: reads and writes as a T
  LWindowField(const LWindowField &other) : m_value(static_cast<T>(other)) {}
  [[gnu::always_inline]] LWindowField &operator=(T value) {
    m_value.store(value, kStore);
    return *this;
  }
  LWindowField &operator=(const LWindowField &other) { return *this = static_cast<T>(other); }
  [[gnu::always_inline]] operator T() const { return m_value.load(kLoad); }  // NOLINT

 private:
  std::atomic<T> m_value;
};

// Where a pointer stands: the buffer, its address and size as of its last move, the position,
// and the window's bounds. A move only lowers the upper bound: a reader pairing an address with
// an upper bound from before or after a move stays within bytes that live (see
// LArrayBufStorage's kept storage).
struct LPointerWindow {
  // n bytes at byte index q lie inside the window.
  bool CanAccess(uint64_t q, uint64_t n) const {
    return m_pData != nullptr && q >= m_iLower && n <= m_iUpper && q <= m_iUpper - n;
  }
  // The address of n bytes at byte index q, null outside the window (unsigned: an index that
  // wrapped around lies below it or past its end). Each window field is read once.
  [[gnu::always_inline]] uint8_t *AddressIn(uint64_t q, uint64_t n) const {
    const uint64_t upper = m_iUpper;
    uint8_t *const data = m_pData;
    if (data == nullptr || q < m_iLower || n > upper || q > upper - n) return nullptr;
    return data + q;
  }

  std::shared_ptr<LArrayBuffer> m_spBuffer;
  LWindowField<uint8_t *, std::memory_order_acquire, std::memory_order_release> m_pData = nullptr;
  LWindowField<uint64_t, std::memory_order_relaxed, std::memory_order_relaxed> m_nBufSize = 0;
  uint64_t m_iPos = 0;
  uint64_t m_iLower = 0;
  LWindowField<uint64_t, std::memory_order_relaxed, std::memory_order_relaxed> m_iUpper = 0;
};

// The window fields of the object itself are the pointer's until it is pointed elsewhere while
// other threads may read it: from then on each re-pointing publishes a whole new window, which
// readers take through Window(), so that none pairs one buffer's address with another's bounds.
// The object's own fields then stay as they were but for a null address, so that a fast path
// reading them directly (the register form's) finds no window and goes the way that takes
// Window(). Windows left behind (and the buffers they hold) stay until the pointer ends, as a
// reader may still be in one. Code that makes a pointer may set its fields directly before
// sharing it.
class LPointerObj : public LObject, public LBufferLink, public LPointerWindow {
 public:
  explicit LPointerObj(LClass *cls);
  ~LPointerObj() override;

  // Points at offset in the buffer, the window reaching `bytes` further (within the buffer).
  void SetPointer(std::shared_ptr<LArrayBuffer> buffer, uint64_t offset, uint64_t bytes);
  // Points where the other pointer stands, with its window.
  void AssignPointer(const LPointerObj &other);
  void OnBufferReallocated(LArrayBuffer &buffer) override;

  // The window as one whole: read every field an access needs from the one answer.
  [[gnu::always_inline]] const LPointerWindow &Window() const {
    const LPointerWindow *published = m_pPublished.load(std::memory_order_acquire);
    if (published == nullptr) [[likely]] return *this;
    return *published;
  }
  bool CanAccess(uint64_t q, uint64_t n) const { return AddressIn(q, n) != nullptr; }
  // The address of n bytes at byte index q, null outside the window. A reader that took the
  // object's own window just as the first published one replaced it finds the address there
  // cleared (for the fast paths that read the object's fields): it looks again through the
  // published window, so a read racing the re-pointing gives one window's bytes, never none.
  [[gnu::always_inline]] uint8_t *AddressIn(uint64_t q, uint64_t n) const {
    const LPointerWindow *window = &Window();
    uint8_t *at = window->AddressIn(q, n);
    if (at == nullptr && window == this && m_pPublished.load(std::memory_order_acquire) != nullptr) [[unlikely]] {
      at = Window().AddressIn(q, n);
    }
    return at;
  }
  // The address of n bytes at offset past the position, null outside the window (as AddressIn).
  [[gnu::always_inline]] uint8_t *AddressPastPosition(uint64_t offset, uint64_t n) const {
    const LPointerWindow *window = &Window();
    uint8_t *at = window->AddressIn(window->m_iPos + offset, n);
    if (at == nullptr && window == this && m_pPublished.load(std::memory_order_acquire) != nullptr) [[unlikely]] {
      const LPointerWindow &published = Window();
      at = published.AddressIn(published.m_iPos + offset, n);
    }
    return at;
  }
  // The position's address when it lies within the window (an end included), else 0.
  uint64_t PositionAddress() const {
    const LPointerWindow *window = &Window();
    uint8_t *data = window->m_pData;
    // As AddressIn: the object's own window cleared under the reader by the first publishing.
    if (data == nullptr && window == this && m_pPublished.load(std::memory_order_acquire) != nullptr) {
      window = &Window();
      data = window->m_pData;
    }
    const uint64_t pos = window->m_iPos;
    if (data == nullptr || pos < window->m_iLower || pos > window->m_iUpper) return 0;
    return reinterpret_cast<uint64_t>(data) + pos;
  }
  // The buffer the pointer stands in now (a new reference).
  std::shared_ptr<LArrayBuffer> Buffer() const { return Window().m_spBuffer; }

  // Loads of a primitive kind at a byte offset from the position; outside the window they raise
  // PointerOutOfBoundsException and give 0.
  int64_t LoadIntegerAt(uint64_t offset, int kind);
  double LoadDoubleAt(uint64_t offset, int kind);
  // Converts the value to the type and writes it at the offset; false when it cannot.
  bool StoreValueAs(uint64_t offset, const LType &type, const LValue &value);
  // Moves bytes from the source's position to the destination's; false (nothing copied) for a
  // negative count or a range outside either window.
  static bool CopyBytes(LPointerObj &destination, const LPointerObj &source, int64_t bytes);

  // "copy" (bytes from argument 1 into this pointer) and "copyTo" (from this into argument 1).
  static void method_copy(LContext &context);
  static void method_copyTo(LContext &context);

  // The type pointed to, from the pointer's class.
  LType GetElementType() const;

  uint64_t GetElementCount() override;
  LObject *GetBufferPointer() override;
  bool AsInteger(int64_t &value) override;
  bool AsDouble(double &value) override;
  bool ToString(LString &text) override;
  bool ToExpression(LString &text, uint64_t flags) override;
  LObject *CastClassTo(LClass *target) override;
  bool CastsToItself(LClass *) override { return false; }
  LObject *Clone() override;
  LObject *Duplicate() override;

 private:
  struct Published;
  // Stands at pos in the buffer, bounded below by lower and above by upper and the buffer's end.
  void PointAt(const std::shared_ptr<LArrayBuffer> &buffer, uint64_t pos, uint64_t lower, uint64_t upper);
  bool StructureExpression(LString &text, bool compact, LClass *structure);
  bool DataArrayExpression(LString &text, bool compact, LClass *dataArray);

  // The latest published window (owning those before it), null while the fields are the window.
  std::atomic<LPointerWindow *> m_pPublished{nullptr};  // a Published
  // Taken by whoever points the object elsewhere (never while a buffer's link lock is held).
  LSpinLock m_lockPointing;
};

}  // namespace Sorvath
