// A run of raw bytes that typed and structured pointers read and write: owned (a block the
// buffer allocated) or borrowed (a view of memory another object keeps alive).
#pragma once

#include <vector>

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMArrayBuffer : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMArrayBuffer)

 public:
  explicit CMArrayBuffer(CMClass *cls) : CMObject(kKindOther, cls) {}
  ~CMArrayBuffer() override;

  // Grows the owned block to at least n bytes (never shrinks; new bytes zero) and makes it the
  // view with length n; false, nothing changed, when the script heap cannot take it.
  bool Resize(uint32_t n);
  // Points the view at foreign memory; an owned block is freed first.
  void Borrow(uint8_t *address, uint64_t length);

  uint8_t *GetViewAddress() const { return view_; }
  uint64_t GetViewLength() const { return viewLength_; }
  uint32_t GetOwnedLength() const { return length_; }
  uint32_t GetCapacity() const { return capacity_; }
  bool IsOwned() const { return block_ != nullptr && view_ == block_; }

  const wchar_t *GetScriptClassName() override;
  bool ToText(SSystem::SString &out) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  void FreeBlock();

  uint8_t *block_ = nullptr;
  // Blocks a growth replaced, kept (and counted) until the buffer ends: a pointer of another
  // thread may still be reading or writing one.
  std::vector<uint8_t *> retired_;
  uint64_t retiredBytes_ = 0;
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
  uint8_t *view_ = nullptr;
  uint64_t viewLength_ = 0;
};

}  // namespace Calmeth
