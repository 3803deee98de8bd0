// The game script's String: a wide text that is at the same time a token stream with a read
// position, and, on demand, a UTF-16 image of the text that naked code and natives read and
// write through the memory operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/source/bvs_source_stream.h"

class BVSString : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSString)

 public:
  explicit BVSString(const wchar_t *text = nullptr);
  ~BVSString() override;

  BVSSourceStream &Stream() { return stream_; }
  const BVSSourceStream &Stream() const { return stream_; }
  const wchar_t *GetText() const { return stream_.GetText(); }
  uint32_t GetLength() const { return stream_.GetLength(); }
  int32_t GetReserveHint() const { return reserveHint_; }

  // Longest text a repetition may build: a script's `s * n` must not take the process down
  // with one allocation of many gigabytes.
  static constexpr uint32_t kMaxRepeatedUnits = 1u << 26;
  // What a script sees when a text would pass the string length limit: "メモリが不足しています。".
  static const char kOutOfMemory[];
  // True when a text of `units` characters stays within the script string length limit; a
  // text that would pass it is noted in the log. Every operation that grows a text asks
  // before it builds the text.
  static bool FitsLengthLimit(uint64_t units);

  // Appends another String's text (`this + other`, other not this one), the read position
  // kept: null, or kOutOfMemory when the text would pass the length limit or memory.
  const char *AppendText(const BVSString &other);
  // Replaces the text by count repetitions (reversed first when count is negative). False,
  // with the text unchanged, when the result would pass kMaxRepeatedUnits or memory.
  bool Repeat(int32_t count);
  // Makes the UTF-16 image current; false when the text has no UTF-16 form.
  bool MakeImageCurrent();
  uint8_t *ImageData() { return image_; }
  size_t ImageSize() const { return imageSize_; }
  uint64_t ImageUnits() const { return imageUnits_; }
  bool IsBufferLocked() const { return bufferLocked_; }
  // LockBuffer / UnlockBuffer of naked code.
  bool LockImage(int32_t capacity);
  bool UnlockImage(int32_t length);

  BVSMovena2::SegmentDescriptor *GetMemoryBlock(BVSMovena2::SegmentDescriptor &descriptor) override;
  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  // The order of two texts as Compare finds it: -1, 0 or 1, unit by unit as signed values.
  static int32_t Order(const BVSString &a, const BVSString &b);
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *ToBoolean(int32_t *truth) override;
  const char *SizeOf(int64_t *size) override;
  const char *ToInteger(int64_t *value) override;
  const char *ToReal(double *value) override;
  const char *ToString(EWideString *text) override;
  void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) override;
  void UnlockMemory(int32_t byteOffset, int32_t byteLength, void *address, bool forWrite) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  void Recycle(BVSContextServices *) override { RecycleText(); }
  // What Recycle does, in line for the releases that know the object is a String.
  void RecycleText() {
    const uint32_t position = stream_.GetPosition();
    stream_.ParkBuffer();
    stream_.SetPosition(position);
    // Most Strings never had an image: nothing to let go of.
    if (imageSource_.GetRawText() != nullptr || imageSource_.GetCapacity() != 0 || imageSource_.GetLength() != 0) {
      imageSource_.ReleaseBuffer();
    }
    imageSize_ = 0;
    imageUnits_ = 0;
    bufferLocked_ = false;
  }
  void *QueryInterface(const wchar_t *id) override;

  // The storage a saved reserve hint may grow a String to (characters).
  static constexpr int32_t kReserveHintCap = 1 << 20;

 private:
  bool ResizeImage(size_t bytes);
  // Replaces the text by decoded UTF-16 units; false when memory is short.
  bool TakeUnits(const uint8_t *bytes, uint64_t units);

  uint8_t *image_ = nullptr;
  size_t imageSize_ = 0;
  size_t imageCapacity_ = 0;
  EWideString imageSource_;
  uint64_t imageUnits_ = 0;
  bool bufferLocked_ = false;
  BVSSourceStream stream_;
  int32_t reserveHint_ = -1;
  struct {
    BVSString *owner;
    void *functions[3];
  } interface_ = {};
};

// A new String for a member result or a pool: from the context's String pool, or new.
BVSString *CreateString(BVSContextServices *context, const wchar_t *text);
