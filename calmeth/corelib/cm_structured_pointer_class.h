// The class of a structure: the byte layout of one element (fields with offsets, sizes and
// element types), its size and alignment, and the structures it contains.
#pragma once

#include <vector>

#include "calmeth/corelib/cm_typed_array_pointer_class.h"

namespace Calmeth {

class CMArrayBuffer;

class CMStructuredPointerClass : public CMTypedArrayPointerClass {
  BSL_DECLARE_RUNTIME_CLASS(CMStructuredPointerClass)

 public:
  struct FieldEntry {
    SSystem::SString name;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    uint32_t elementType = 0;
    CMClass *fieldClass = nullptr;
    CMObject *initialValue = nullptr;  // counted
    const void *note = nullptr;
  };
  struct Base {
    CMStructuredPointerClass *cls;
    uint64_t offset;
  };

  // The enclosing object (a class whose body declares the structure) answers the names the
  // structure lacks, as it does for a nested class.
  CMStructuredPointerClass(CMClass *metaClass, const wchar_t *name, CMObject *enclosing = nullptr);
  ~CMStructuredPointerClass() override;

  void SetBaseStructure(CMContext *ctx, CMClass *base);
  void AddStructureInterface(CMContext *ctx, CMClass *cls);
  // Appends one field in declaration order; count 0 is one element, n an array of n. The
  // initial value is borrowed.
  void DeclareField(CMContext *ctx, const wchar_t *name, CMClass *fieldClass, uint32_t flags, uint32_t count,
                    CMObject *initialValue, const void *note);
  // The offset of inner inside outer: 0 for the same class, -1 when not contained.
  static int64_t GetBaseOffset(CMStructuredPointerClass *outer, CMStructuredPointerClass *inner);

  const FieldEntry *FindField(const wchar_t *name) const;
  // Field-table positions ordered by offset (the first met among equal offsets).
  std::vector<uint32_t> GetFieldsInLayoutOrder() const;
  // Writes an initial value into the default bytes: numbers by their type, a list into the
  // fields of a structure or the elements of a number array.
  void StoreInitialValue(CMContext *ctx, uint64_t offset, uint64_t size, uint32_t elementType, CMClass *cls,
                         CMObject *value, int32_t depth = 0);
  uint32_t GetFieldCount() const { return static_cast<uint32_t>(fields_.size()); }
  const FieldEntry &GetField(uint32_t i) const { return fields_[i]; }
  const std::vector<uint8_t> &GetDefaultBytes() const { return defaultBytes_; }
  uint64_t GetSize() const { return size_; }
  // A new buffer of n elements, each holding the default bytes; null (raised) when n is
  // negative or the bytes pass what one buffer holds.
  CMArrayBuffer *NewArrayBuffer(CMContext *ctx, int64_t n);

  uint64_t GetElementSize() override;
  uint64_t GetElementAlignment() override;
  const wchar_t *GetElementTypeName() override;
  void Initialize(CMContext *ctx) override;
  void DeclareMembers(CMContext *ctx) override;
  void FinishLayout(CMContext *ctx) override;
  CMObject *NewDefaultValue(CMContext *ctx) override;
  CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast) override;
  void WriteMemberDeclarations(CMContext *ctx, SSystem::SString &out) override;

  // The largest element a structure may describe: what one buffer holds.
  static constexpr uint64_t kMaxSize = UINT32_MAX;

 private:
  void InsertField(FieldEntry entry);

  std::vector<FieldEntry> fields_;
  std::vector<Base> bases_;
  std::vector<uint8_t> defaultBytes_;
  uint64_t size_ = 0;
  uint64_t maxFieldAlignment_ = 8;
  uint64_t alignment_ = 1;
};

}  // namespace Calmeth
