// The byte buffer pointer objects point into, with the list of the pointers attached to it
// (guarded by a spin lock), so that a buffer whose storage moves can tell each to refresh.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sorvath/objects/object.h"

namespace Sorvath {

class LArrayBuffer;

// What a buffer's pointer list holds: pointer objects derive from it.
class LBufferLink {
 public:
  virtual ~LBufferLink() = default;
  // The buffer's storage moved: addresses taken from it must be taken again.
  virtual void OnBufferReallocated(LArrayBuffer &buffer) = 0;

 private:
  friend class LArrayBuffer;
  LBufferLink *m_pNextLink = nullptr;
};

class LArrayBuffer : public Object {
 public:
  LArrayBuffer() = default;
  LArrayBuffer(const LArrayBuffer &) = delete;
  LArrayBuffer &operator=(const LArrayBuffer &) = delete;
  ~LArrayBuffer() override;

  virtual uint8_t *GetBufferPointer() = 0;
  virtual size_t GetBufferBytes() const = 0;

  void AttachLink(LBufferLink *link);
  void DetachLink(LBufferLink *link);
  // Detaches a link whose window on these bytes another thread may still be reading: the buffer
  // counts as followed from then on, so that storage its moves leave behind is kept.
  void DetachLinkLeavingReaders(LBufferLink *link);

  // The link lock held for a scope: a link that reads the address and size under it and writes
  // them where it keeps them misses no move's notice in between. Not recursive.
  class LinkHold {
   public:
    explicit LinkHold(LArrayBuffer &buffer) : m_buffer(buffer) { m_buffer.Lock(); }
    ~LinkHold() { m_buffer.Unlock(); }
    LinkHold(const LinkHold &) = delete;
    LinkHold &operator=(const LinkHold &) = delete;
    // Attaches the link while the lock is held.
    void Attach(LBufferLink *link) { m_buffer.Link(link); }

   private:
    LArrayBuffer &m_buffer;
  };

  // A frame holding a raw address into the bytes pins them: while pinned they neither move nor
  // shrink, and a resize is refused.
  void Pin() { m_nPins.fetch_add(1, std::memory_order_relaxed); }
  void Unpin() { m_nPins.fetch_sub(1, std::memory_order_relaxed); }
  bool IsPinned() const { return m_nPins.load(std::memory_order_relaxed) != 0; }
  // Whether any pointer object is told of a move: most buffers have none.
  bool HasLinks() const { return m_nLinks.load(std::memory_order_acquire) != 0; }

 protected:
  // Tells every attached link, under the lock, that the storage moved.
  void NotifyReallocated();

 private:
  void Lock();
  void Unlock() { m_nLock.store(0, std::memory_order_release); }
  void Link(LBufferLink *link);

  LBufferLink *m_pFirstLink = nullptr;
  // The links attached, read without the lock: a buffer no pointer follows (the stack at most
  // returns) tells no one and takes no lock.
  std::atomic<uint32_t> m_nLinks{0};
  std::atomic<uint32_t> m_nLock{0};
  std::atomic<uint32_t> m_nPins{0};

 protected:
  // Storage left behind by a move is kept for the buffer's life (LArrayBufStorage).
  bool m_bKeepsMovedStorage = false;
};

}  // namespace Sorvath
