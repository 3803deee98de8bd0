#include "lindrel/runtime/buffers/bvs_buffer.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <utility>

#include "base/bsl_file_object.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/setup/member_names.h"
#include "system/memory/script_heap.h"
#include "lindrel/runtime/setup/script_runtime.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSBuffer, "BVSBuffer", BVSObject)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSReadOnlyBuffer, "BVSReadOnlyBuffer", BVSBuffer)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSCodeBuffer, "BVSCodeBuffer", BVSReadOnlyBuffer)

namespace {

// n rounded up to 16, or 0 when that passes the int32 range.
uint64_t RoundedCapacity(uint64_t n) {
  const uint64_t rounded = (n + 15) & ~uint64_t{15};
  return rounded > INT32_MAX ? 0 : rounded;
}

// Storage of a new capacity keeping the first bytes and zeroing the rest; null when it
// cannot be had (old storage untouched).
uint8_t *Reallocated(uint8_t *old, uint64_t oldCapacity, uint64_t capacity) {
  auto *fresh = static_cast<uint8_t *>(std::realloc(old, capacity));
  if (fresh == nullptr) return nullptr;
  if (capacity > oldCapacity) std::memset(fresh + oldCapacity, 0, capacity - oldCapacity);
  return fresh;
}


}  // namespace

BVSBuffer::BVSBuffer() : BVSObject(BVSKind::kBuffer) {}
BVSBuffer::~BVSBuffer() { BVSBuffer::Free(); }

bool BVSBuffer::SetCapacity(uint64_t capacity) {
  const uint64_t old = static_cast<uint64_t>(capacity_);
  if (capacity == old) return true;
  if (capacity == 0) {
    std::free(data_);
    SSystem::RefundScriptHeap(old);
    data_ = nullptr;
    capacity_ = 0;
    return true;
  }
  // Storage counts against the script heap: a growth past it fails like one the heap refuses.
  if (capacity > old && !SSystem::ChargeScriptHeap(capacity - old, SSystem::ScriptLanguage::kLindrel)) {
    return false;
  }
  uint8_t *fresh = Reallocated(data_, old, capacity);
  if (fresh == nullptr) {
    if (capacity > old) SSystem::RefundScriptHeap(capacity - old);
    return false;
  }
  if (capacity < old) SSystem::RefundScriptHeap(old - capacity);
  data_ = fresh;
  capacity_ = static_cast<int32_t>(capacity);
  return true;
}

int32_t BVSBuffer::Resize(uint32_t length, int32_t base) {
  // The new storage is had before the old goes: a size that cannot be had changes nothing.
  const uint64_t capacity = RoundedCapacity(length);
  if (capacity == 0 && length != 0) return 1;
  uint8_t *fresh = nullptr;
  if (capacity != 0) {
    if (!SSystem::ChargeScriptHeap(capacity, SSystem::ScriptLanguage::kLindrel)) return 1;
    fresh = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(capacity), 1));
    if (fresh == nullptr) {
      SSystem::RefundScriptHeap(capacity);
      return 1;
    }
  }
  Free();
  data_ = fresh;
  capacity_ = static_cast<int32_t>(capacity);
  length_ = static_cast<int32_t>(length);
  base_ = base;
  return 0;
}

int32_t BVSBuffer::Grow(uint32_t length, int32_t base) {
  if (static_cast<uint64_t>(capacity_) < length) {
    const uint64_t capacity = RoundedCapacity(length);
    if (capacity == 0 || !SetCapacity(capacity)) return 1;
  }
  length_ = static_cast<int32_t>(length);
  base_ = base;
  return 0;
}

int32_t BVSBuffer::Reserve(uint32_t n) {
  if (n < static_cast<uint32_t>(length_)) return 0;
  const uint64_t capacity = RoundedCapacity(n);
  if (capacity == 0 && n != 0) return 1;
  return SetCapacity(capacity) ? 0 : 1;
}

void BVSBuffer::Free() {
  if (data_ != nullptr) SSystem::RefundScriptHeap(static_cast<uint64_t>(capacity_));
  std::free(data_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

int32_t BVSBuffer::AppendBytes(const void *bytes, int32_t n) {
  if (n <= 0 || AppendInRoom(bytes, static_cast<uint32_t>(n))) return 0;
  const uint64_t end = uint64_t{static_cast<uint32_t>(length_)} + static_cast<uint32_t>(n);
  if (end > static_cast<uint64_t>(capacity_)) {
    const uint64_t grown = uint64_t{static_cast<uint32_t>(capacity_)} + capacity_ / 4;
    const uint64_t wanted = grown > end ? grown : end;
    if (wanted > INT32_MAX - 15 || Reserve(static_cast<uint32_t>(wanted)) != 0) return 1;
  }
  // Code is appended an opcode or an operand at a time: copies of those sizes are inlined.
  uint8_t *to = data_ + length_;
  switch (n) {
    case 1: *to = *static_cast<const uint8_t *>(bytes); break;
    case 2: std::memcpy(to, bytes, 2); break;
    case 4: std::memcpy(to, bytes, 4); break;
    case 8: std::memcpy(to, bytes, 8); break;
    default: std::memcpy(to, bytes, static_cast<size_t>(n)); break;
  }
  length_ = static_cast<int32_t>(end);
  return 0;
}

BVSMovena2::SegmentDescriptor *BVSBuffer::GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) {
  descriptor.base = base_;
  descriptor.length = static_cast<uint32_t>(length_);
  descriptor.host = data_;
  return &descriptor;
}

void *BVSBuffer::GetBufferPointer(int32_t) { return nullptr; }

const wchar_t *BVSBuffer::GetTypeName() const { return L"Buffer"; }
const wchar_t *BVSBuffer::GetValueTypeName() { return L"Buffer"; }

BVSObject *BVSBuffer::IsTypeOf(const wchar_t *name) {
  return name != nullptr && std::wcscmp(name, L"Buffer") == 0 ? this : nullptr;
}

BVSObject *BVSBuffer::Duplicate() {
  auto *copy = new (std::nothrow) BVSBuffer();
  if (copy == nullptr) return nullptr;
  copy->SetClassInfo(GetClassInfo());
  if (copy->Resize(static_cast<uint32_t>(length_), 0) != 0) {
    delete copy;
    return nullptr;
  }
  if (length_ > 0) std::memcpy(copy->data_, data_, static_cast<size_t>(length_));
  return copy;
}

const char *BVSBuffer::Assign(BVSContextServices *context, BVSObject *source) {
  BVSObject *object = FollowReferences(source);
  auto *from = object != nullptr
                   ? static_cast<BVSBuffer *>(object->DynamicCast(BSL_RUNTIME_CLASS(BVSBuffer)))
                   : nullptr;
  if (from == nullptr) return "Buffer への不正な代入です";
  if (from != this) {
    SetClassInfo(from->GetClassInfo());
    if (Resize(static_cast<uint32_t>(from->length_), 0) == 0 && from->length_ > 0) {
      std::memcpy(data_, from->data_, static_cast<size_t>(from->length_));
    }
  }
  if (context != nullptr && source != this) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSBuffer::UnaryOperation(BVSContextServices *, uint32_t) {
  return "Buffer の定義されていない単項演算子です";
}
const char *BVSBuffer::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return "Buffer の定義されていない演算子です";
}
const char *BVSBuffer::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return "Buffer の定義されていない比較演算子です";
}

const char *BVSBuffer::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                             const wchar_t *name) {
  return BVSRuntime::ResolveMember(BVSRuntime::MemberTable::kBuffer, name, functionIndex);
}

const char *BVSBuffer::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                            ObjectList &arguments) {
  if (static_cast<uint32_t>(functionIndex) >= kMemberCount) return BVSMessage::kInvalidMember;
  const uint32_t wanted = functionIndex == 1 ? 1 : 2;
  if (arguments.count != wanted) return BVSMessage::kArgumentCount;
  int32_t size = 0;
  if (wanted == 2) {
    if (const char *m = ReadIntegerArgument(arguments.items[1], &size)) return m;
  }
  int64_t result = 0;
  switch (functionIndex) {
    case 0: result = Resize(static_cast<uint32_t>(size), 0); break;
    case 1: Free(); break;
    // A size the storage cannot take leaves the buffer as it was and says so, as CreateBuffer does.
    default: result = Grow(static_cast<uint32_t>(size), 0); break;
  }
  context->PushObject(BVSInteger::Create(context, result, BVSInteger::kFull));
  return nullptr;
}

const char *BVSBuffer::SizeOf(int64_t *size) {
  *size = length_;
  return nullptr;
}

void *BVSBuffer::LockMemory(int32_t byteOffset, int32_t byteLength, bool) {
  // In 64 bits: neither offset - base nor k + size can wrap.
  const int64_t k = int64_t{byteOffset} - base_;
  if (k < 0 || byteLength < 0 || k + byteLength > length_ || data_ == nullptr) return nullptr;
  return data_ + k;
}

const char *BVSBuffer::Serialize(BSLFileObject *file, BVSContextServices *) {
  if (length_ < 0 || length_ > kMaxSavedLength || base_ < 0) return BVSRuntime::LegacyCodeMessage(3);
  const int32_t header[2] = {base_, length_};
  if (file->Write(header, 8) != 8) return BVSRuntime::LegacyCodeMessage(1);
  if (length_ > 0 && file->Write(data_, static_cast<uint64_t>(length_)) != static_cast<uint64_t>(length_)) {
    return BVSRuntime::LegacyCodeMessage(1);
  }
  return nullptr;
}

const char *BVSBuffer::Deserialize(BSLFileObject *file, BVSContextServices *) {
  int32_t header[2] = {};
  if (file->Read(header, 8) != 8) return BVSRuntime::LegacyCodeMessage(1);
  const int32_t base = header[0];
  const int32_t length = header[1];
  if (base < 0 || length < 0 || length > kMaxSavedLength || int64_t{base} + length > INT32_MAX) {
    return BVSRuntime::LegacyCodeMessage(3);
  }
  const uint64_t size = file->GetLength();
  const uint64_t position = file->GetPosition();
  if (size < position || size - position < static_cast<uint64_t>(length)) return BVSRuntime::LegacyCodeMessage(1);
  if (length == 0) {
    Free();
    base_ = base;
    return nullptr;
  }
  auto *bytes = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(length), 1));
  if (bytes == nullptr) return BVSRuntime::LegacyCodeMessage(1);
  if (file->Read(bytes, static_cast<uint64_t>(length)) != static_cast<uint64_t>(length) ||
      Resize(static_cast<uint32_t>(length), base) != 0) {
    std::free(bytes);
    return BVSRuntime::LegacyCodeMessage(1);
  }
  std::memcpy(data_, bytes, static_cast<size_t>(length));
  std::free(bytes);
  return nullptr;
}

const char *BVSBuffer::DumpObject(EStreamBuffer *out, uint32_t, BVSContextServices *) {
  const std::string text = std::to_string(length_) + " [bytes]";
  out->Write(text.data(), static_cast<uint32_t>(text.size()));
  return nullptr;
}

void BVSBuffer::Recycle(BVSContextServices *) { Free(); }

BVSReadOnlyBuffer::BVSReadOnlyBuffer() = default;
BVSReadOnlyBuffer::~BVSReadOnlyBuffer() = default;

void *BVSReadOnlyBuffer::LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) {
  return forWrite ? nullptr : BVSBuffer::LockMemory(byteOffset, byteLength, false);
}

BVSCodeBuffer::BVSCodeBuffer() = default;
BVSCodeBuffer::~BVSCodeBuffer() { BVSCodeBuffer::Free(); }

bool BVSCodeBuffer::CreateNativePointerImage() {
  if (image_ != nullptr || capacity_ == 0) return image_ != nullptr || capacity_ == 0;
  image_ = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(capacity_), 1));
  return image_ != nullptr;
}

bool BVSCodeBuffer::TakeStorage(BVSCodeBuffer &other) {
  if (&other == this || length_ != 0 || image_ != nullptr || other.image_ != nullptr) return false;
  // Each storage stays counted against the script heap as it was: only its owner changes.
  std::swap(data_, other.data_);
  std::swap(length_, other.length_);
  std::swap(capacity_, other.capacity_);
  return true;
}

void *BVSCodeBuffer::GetBufferPointer(int32_t) { return image_; }

void BVSCodeBuffer::Free() {
  std::free(image_);
  image_ = nullptr;
  BVSBuffer::Free();
}

bool BVSCodeBuffer::SetCapacity(uint64_t capacity) {
  if (image_ == nullptr) return BVSBuffer::SetCapacity(capacity);
  // The image follows the storage; both move or neither does.
  const auto old = static_cast<uint64_t>(capacity_);
  if (capacity == 0) {
    std::free(image_);
    image_ = nullptr;
    return BVSBuffer::SetCapacity(0);
  }
  uint8_t *image = Reallocated(image_, old, capacity);
  if (image == nullptr) return false;
  image_ = image;
  if (!BVSBuffer::SetCapacity(capacity)) {
    // Shrinking the image back cannot fail to keep its bytes; its size matches again.
    uint8_t *back = Reallocated(image_, capacity, old);
    if (back != nullptr) image_ = back;
    return false;
  }
  return true;
}
