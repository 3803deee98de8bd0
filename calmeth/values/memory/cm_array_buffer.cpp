#include "calmeth/values/memory/cm_array_buffer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "calmeth/values/object/cm_value_lock.h"
#include "system/memory/script_heap.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMArrayBuffer, "Calmeth::CMArrayBuffer", CMObject)

CMArrayBuffer::~CMArrayBuffer() { FreeBlock(); }

void CMArrayBuffer::FreeBlock() {
  if (block_ != nullptr) SSystem::RefundScriptHeap(capacity_);
  for (uint8_t *old : retired_) delete[] old;
  retired_.clear();
  SSystem::RefundScriptHeap(retiredBytes_);
  retiredBytes_ = 0;
  delete[] block_;
  block_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

bool CMArrayBuffer::Resize(uint32_t n) {
  CMValueLock lock;
  if (length_ < n) {
    if (capacity_ < n) {
      uint64_t capacity = (uint64_t{capacity_} + capacity_ / 2 + 7) & ~uint64_t{7};
      if (capacity < n) capacity = (uint64_t{n} + 7) & ~uint64_t{7};
      if (capacity > UINT32_MAX) capacity = UINT32_MAX;
      // The whole block counts against the script heap; a refused growth changes nothing.
      if (!SSystem::ChargeScriptHeap(capacity - capacity_, SSystem::ScriptLanguage::kCalmeth)) return false;
      auto *grown = new uint8_t[capacity];
      if (length_ != 0) std::memcpy(grown, block_, length_);
      if (block_ != nullptr) {
        retired_.push_back(block_);
        retiredBytes_ += capacity_;
      }
      block_ = grown;
      capacity_ = static_cast<uint32_t>(capacity);
    }
    std::memset(block_ + length_, 0, n - length_);
    length_ = n;
  }
  view_ = block_;
  viewLength_ = n;
  return true;
}

void CMArrayBuffer::Borrow(uint8_t *address, uint64_t length) {
  FreeBlock();
  view_ = address;
  viewLength_ = address != nullptr ? length : 0;
}

const wchar_t *CMArrayBuffer::GetScriptClassName() { return L"ArrayBuffer"; }

bool CMArrayBuffer::ToText(SSystem::SString &out) {
  char text[64];
  std::snprintf(text, sizeof text, "buffer:{#%016" PRIX64 ",%" PRIu64 "bytes}",
                static_cast<uint64_t>(reinterpret_cast<uintptr_t>(view_)), viewLength_);
  out = SSystem::SString(text);
  return true;
}

void CMArrayBuffer::ResetForReuse(CMContext *ctx) {
  FreeBlock();
  view_ = nullptr;
  viewLength_ = 0;
  CMObject::ResetForReuse(ctx);
}

CMObject *CMArrayBuffer::CloneDeep(CMContext *) {
  CMValueLock lock;
  auto *copy = new CMArrayBuffer(GetClassField());
  if (length_ != 0) {
    SSystem::ForceChargeScriptHeap(capacity_);
    copy->block_ = new uint8_t[capacity_];
    std::memcpy(copy->block_, block_, length_);
    copy->length_ = length_;
    copy->capacity_ = capacity_;
  }
  if (view_ == block_) {
    copy->view_ = copy->block_;
    copy->viewLength_ = copy->length_;
  } else {
    copy->view_ = view_;
    copy->viewLength_ = viewLength_;
  }
  return copy;
}

}  // namespace Calmeth
