/*
 * Keeps the list of links to tell of a move, guarded by one spin lock, with a count that lets an
 * unfollowed buffer skip the lock.
 */
#include "sorvath/vm/l_array_buffer.h"

#include <thread>

namespace Sorvath {

LArrayBuffer::~LArrayBuffer() = default;

void LArrayBuffer::Lock() {
  while (m_nLock.exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
}

void LArrayBuffer::Link(LBufferLink *link) {
  link->m_pNextLink = m_pFirstLink;
  m_pFirstLink = link;
  m_nLinks.fetch_add(1, std::memory_order_release);
}

void LArrayBuffer::AttachLink(LBufferLink *link) {
  Lock();
  Link(link);
  Unlock();
}

void LArrayBuffer::DetachLink(LBufferLink *link) {
  Lock();
  for (LBufferLink **at = &m_pFirstLink; *at != nullptr; at = &(*at)->m_pNextLink) {
    if (*at == link) {
      *at = link->m_pNextLink;
      link->m_pNextLink = nullptr;
      m_nLinks.fetch_sub(1, std::memory_order_release);
      break;
    }
  }
  Unlock();
}

void LArrayBuffer::DetachLinkLeavingReaders(LBufferLink *link) {
  DetachLink(link);
  // Detaching a sole link takes the count from 1 to 0; this makes it 1 again, so HasLinks stays
  // true.
  m_nLinks.fetch_add(1, std::memory_order_release);  // never taken back
}

void LArrayBuffer::NotifyReallocated() {
  if (m_nLinks.load(std::memory_order_acquire) == 0) return;
  Lock();
  for (LBufferLink *link = m_pFirstLink; link != nullptr; link = link->m_pNextLink) {
    // Runs under the lock: a callback that attaches or detaches on this buffer would spin forever.
    link->OnBufferReallocated(*this);
  }
  Unlock();
}

}  // namespace Sorvath
