#include "base/e_stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/heap_block.h"

BSL_IMPLEMENT_RUNTIME_CLASS(EStreamBuffer, "EStreamBuffer", BSLObject)

std::uint8_t* EStreamBuffer::Block::Reserve(std::uint32_t n) {
  const std::uint64_t needed = std::uint64_t{count} + n;
  if (capacity < needed) {
    const std::uint64_t rounded = (needed + kBlockStep - 1) / kBlockStep * kBlockStep;
    if (rounded > 0xFFFFFFFFull) return nullptr;
    auto* fresh = static_cast<std::uint8_t*>(BSLHeap::Allocate(static_cast<std::size_t>(rounded)));
    if (fresh == nullptr) return nullptr;
    if (count != 0) std::memcpy(fresh, data + readOffset, count);
    BSLHeap::Free(data);
    data = fresh;
    capacity = static_cast<std::uint32_t>(rounded);
    readOffset = 0;
  } else if (readOffset != 0) {
    std::memmove(data, data + readOffset, count);
    readOffset = 0;
  }
  return data + count;
}

void EStreamBuffer::Block::FreeData() {
  BSLHeap::Free(data);
  data = nullptr;
  capacity = count = readOffset = 0;
}

EStreamBuffer::~EStreamBuffer() {
  while (head_ != nullptr) {
    Block* next = head_->next;
    head_->FreeData();
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
  total_ = 0;
}

EStreamBuffer::Block* EStreamBuffer::TailWithRoom(std::uint32_t n, std::uint8_t** room) {
  *room = nullptr;
  if (tail_ != nullptr && tail_->capacity - tail_->count >= n) {
    *room = tail_->Reserve(n);
    return *room ? tail_ : nullptr;
  }
  Block* block = new (std::nothrow) Block;
  if (block == nullptr) return nullptr;
  *room = block->Reserve(n);
  if (*room == nullptr) {
    delete block;
    return nullptr;
  }
  if (tail_ != nullptr) {
    tail_->next = block;
  } else {
    head_ = block;
  }
  tail_ = block;
  return block;
}

std::uint8_t* EStreamBuffer::PutBuffer(std::uint32_t n) {
  std::uint8_t* room = nullptr;
  TailWithRoom(n, &room);
  return room;
}

void EStreamBuffer::CommitBuffer(std::uint32_t n) {
  if (tail_ == nullptr) return;
  const std::uint32_t room = tail_->capacity - tail_->readOffset - tail_->count;
  n = std::min(n, room);
  n = std::min<std::uint32_t>(n, 0xFFFFFFFFu - total_);
  tail_->count += n;
  total_ += n;
}

std::uint32_t EStreamBuffer::Write(const void* src, std::uint32_t n) {
  if (n == 0 || src == nullptr) return 0;
  if (n > 0xFFFFFFFFu - total_) return 0;  // the total is a 32-bit count
  std::uint8_t* room = nullptr;
  Block* block = TailWithRoom(n, &room);
  if (block == nullptr) return 0;
  std::memcpy(room, src, n);
  block->count += n;
  total_ += n;
  return n;
}

std::uint32_t EStreamBuffer::Read(void* dst, std::uint32_t n) {
  if (n == 0) return 0;
  auto* out = static_cast<std::uint8_t*>(dst);
  std::uint32_t done = 0;
  while (done < n && head_ != nullptr) {
    const std::uint32_t take = std::min(n - done, head_->count);
    if (take != 0) {
      if (out != nullptr) std::memcpy(out + done, head_->data + head_->readOffset, take);
      head_->readOffset += take;
      head_->count -= take;
      total_ -= take;
      done += take;
    }
    if (head_->count == 0) {
      Block* next = head_->next;
      head_->FreeData();
      delete head_;
      head_ = next;
      if (head_ == nullptr) tail_ = nullptr;
    }
  }
  return done;
}

const std::uint8_t* EStreamBuffer::GetContiguousBuffer(std::uint32_t n, std::uint32_t* size) {
  if (size != nullptr) *size = 0;
  if (head_ == nullptr || total_ == 0) return nullptr;
  const std::uint32_t m = (n != 0 && total_ >= n) ? n : total_;
  if (head_->count >= m) {
    if (size != nullptr) *size = m;
    return head_->data + head_->readOffset;
  }
  Block* block = new (std::nothrow) Block;
  if (block == nullptr) return nullptr;
  std::uint8_t* room = block->Reserve(m);
  if (room == nullptr) {
    delete block;
    return nullptr;
  }
  const std::uint32_t got = Read(room, m);
  total_ += got;
  block->count = got;
  block->next = head_;
  head_ = block;
  if (tail_ == nullptr) tail_ = block;
  if (size != nullptr) *size = std::min(m, block->count);
  return block->data + block->readOffset;
}
