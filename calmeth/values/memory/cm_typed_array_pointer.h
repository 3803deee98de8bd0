// A window of a buffer seen as elements of one type: a byte offset and a byte length. Indexing
// gives number references; arithmetic gives new windows over the same bytes.
#pragma once

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMArrayBuffer;

class CMTypedArrayPointer : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMTypedArrayPointer)

 public:
  CMTypedArrayPointer(CMClass *cls, uint32_t type);
  ~CMTypedArrayPointer() override;

  // Takes over the caller's reference of buffer. A length below 0 runs to the buffer's end;
  // an offset at or past the end attaches an empty window.
  void AttachBuffer(CMArrayBuffer *buffer, uint32_t type, uint64_t offset, int64_t length);
  CMArrayBuffer *GetBuffer() const { return buffer_; }
  uint32_t GetElementType() const { return type_; }
  uint64_t GetElementSize() const { return elementSize_; }
  uint64_t GetOffset() const { return offset_; }
  // The bytes of the window that the buffer shows now: a view emptied or cut under the window
  // gives only what is left of it.
  uint64_t GetByteLength() const;

  const wchar_t *GetScriptClassName() override;
  bool IsObject() override;
  bool GetBoolean() override;
  bool ToText(SSystem::SString &out) override;
  bool Equals(CMObject *other) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  CMObject *GetElement(CMContext *ctx, int32_t index) override;
  CMObject *SetElement(CMContext *ctx, int32_t index, CMObject *value) override;
  uint32_t GetElementCount() override;
  uint32_t GetLength() override;
  CMObject *Increment(CMContext *ctx) override;
  CMObject *Decrement(CMContext *ctx) override;
  CMObject *Add(CMContext *ctx, CMObject *other) override;
  CMObject *Subtract(CMContext *ctx, CMObject *other) override;
  CMObject *Equal(CMContext *ctx, CMObject *other) override;
  CMObject *NotEqual(CMContext *ctx, CMObject *other) override;
  CMObject *Assign(CMContext *ctx, CMObject *value) override;

 protected:
  CMTypedArrayPointer(CMClass *cls, uint32_t type, int32_t kind, uint64_t elementSize);
  // The text name of the element type (structures: their class's name).
  virtual SSystem::SString ElementTypeText();
  // A new pointer of this kind over the buffer (one more reference added here).
  virtual CMObject *NewWindow(CMContext *ctx, uint64_t offset, int64_t length);
  void SetElementSize(uint64_t size) { elementSize_ = size; }
  // Whether element index of the window lies inside what the buffer shows now.
  bool BufferCovers(uint64_t index) const;

  CMArrayBuffer *buffer_ = nullptr;
  uint32_t type_;
  uint64_t elementSize_;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
};

}  // namespace Calmeth
