// Blocks of raw bytes shared by a game script and its naked code: the script creates, resizes
// and frees them; naked code reaches the bytes through machine addresses, byte 0 lying at the
// offset `base`. A read-only buffer refuses naked writes; a code buffer holds machine code and
// may carry a parallel image of native routine pointers. Capacities are multiples of 16 and
// never beyond the 32-bit range; failed growth keeps the storage and the sizes.
#pragma once

#include <cstdint>
#include <cstring>

#include "lindrel/runtime/objects/bvs_object.h"

class BVSBuffer : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSBuffer)

 public:
  static constexpr uint32_t kMemberCount = 3;
  // Longest saved buffer.
  static constexpr int32_t kMaxSavedLength = 0x4000000;

  BVSBuffer();
  ~BVSBuffer() override;

  uint8_t *GetData() const { return data_; }
  int32_t GetLength() const { return length_; }
  int32_t GetBase() const { return base_; }
  int32_t GetCapacity() const { return capacity_; }

  // Frees, then new zero-filled storage for length bytes at base; 1 when it cannot be had
  // (the buffer is then unchanged), else 0.
  virtual int32_t Resize(uint32_t length, int32_t base);
  // Sets length and base, enlarging the storage (bytes kept, new part zeroed) when needed.
  // 1 when storage cannot be had: nothing changes then.
  virtual int32_t Grow(uint32_t length, int32_t base);
  // Capacity becomes n rounded up to 16 (nothing when n is below the length). 1 when storage
  // cannot be had: nothing changes then.
  virtual int32_t Reserve(uint32_t n);
  virtual void Free();
  // Length 0 with the storage kept, zeroed as new storage is: for a buffer filled again soon.
  void EmptyKeepingStorage() {
    if (data_ != nullptr) std::memset(data_, 0, static_cast<size_t>(capacity_));
    length_ = 0;
  }
  // Writes n bytes at the end, growing by at least a quarter; 1 when storage cannot be had
  // (nothing written), else 0.
  int32_t AppendBytes(const void *bytes, int32_t n);
  // Writes n bytes (n > 0) at the end when the storage already has room for them, as
  // AppendBytes would; false, with nothing written, when it has not. Code is written an
  // opcode or an operand at a time: this is the step for nearly all of it.
  bool AppendInRoom(const void *bytes, uint32_t n) {
    if (n == 0 || n > static_cast<uint32_t>(capacity_ - length_)) return false;
    uint8_t *to = data_ + length_;
    if (n >= 4 && n <= 8) {
      // Operands: two overlapping words instead of a call to memcpy.
      uint32_t head, tail;
      std::memcpy(&head, bytes, 4);
      std::memcpy(&tail, static_cast<const uint8_t *>(bytes) + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else {
      std::memcpy(to, bytes, n);
    }
    length_ += static_cast<int32_t>(n);
    return true;
  }

  // The n bytes (n > 0) past the end, now counted in the length, when the storage already
  // has room for them: the caller fills them. Null, with nothing changed, when it has not.
  uint8_t *ClaimInRoom(uint32_t n) {
    if (n == 0 || n > static_cast<uint32_t>(capacity_ - length_)) return nullptr;
    uint8_t *to = data_ + length_;
    length_ += static_cast<int32_t>(n);
    return to;
  }

  BVSMovena2::SegmentDescriptor *GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) override;
  void *GetBufferPointer(int32_t index) override;
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *SizeOf(int64_t *size) override;
  const wchar_t *GetValueTypeName() override;
  void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  void Recycle(BVSContextServices *context) override;

 protected:
  // Moves the storage to a new capacity (a multiple of 16), zeroing the new part; false when
  // it cannot be had (nothing changed).
  virtual bool SetCapacity(uint64_t capacity);

  uint8_t *data_ = nullptr;
  int32_t length_ = 0;
  int32_t base_ = 0;
  int32_t capacity_ = 0;
};

class BVSReadOnlyBuffer : public BVSBuffer {
  BSL_DECLARE_RUNTIME_CLASS(BVSReadOnlyBuffer)

 public:
  BVSReadOnlyBuffer();
  ~BVSReadOnlyBuffer() override;
  void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) override;
};

class BVSCodeBuffer : public BVSReadOnlyBuffer {
  BSL_DECLARE_RUNTIME_CLASS(BVSCodeBuffer)

 public:
  BVSCodeBuffer();
  ~BVSCodeBuffer() override;

  // A zero-filled image of the capacity, when none exists; false when it cannot be had.
  bool CreateNativePointerImage();
  uint8_t *GetNativePointerImage() const { return image_; }
  // Takes the other buffer's storage and length, giving it this one's, when this one holds no
  // bytes and neither has a native pointer image: code that joins an empty image moves
  // instead of being copied. The base stays. False, with nothing changed, otherwise.
  bool TakeStorage(BVSCodeBuffer &other);

  void *GetBufferPointer(int32_t index) override;
  void Free() override;

 protected:
  bool SetCapacity(uint64_t capacity) override;

 private:
  uint8_t *image_ = nullptr;
};
