// The game script's associative array: owned elements under wide-string keys, kept in key
// order (bvs_hash_entries.h: keyed access and insertion stay cheap). A string subscript
// reaches an element by key (making the entry when it is missing), an integer subscript by
// position in key order. A template makes the hash typed, as for arrays. Every place of the
// list holds an entry: a saved stream that would break that order is refused.
#pragma once

#include <cstdint>

#include "lindrel/runtime/containers/bvs_hash_entries.h"
#include "lindrel/runtime/objects/bvs_object.h"

using BVSWStrTagArray = BVSHashEntries;

class BVSHash : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSHash)

 public:
  static constexpr uint32_t kMemberCount = 9;
  // Longest saved key, in UTF-16 units.
  static constexpr uint32_t kMaxSavedKeyUnits = 0x800000;

  BVSHash();
  ~BVSHash() override;

  BVSWStrTagArray &Entries() { return entries_; }
  uint32_t GetCount() const { return entries_.GetLength(); }
  BVSObject *GetTemplate() const { return template_; }
  // Takes ownership; the old template is deleted.
  void SetTemplate(BVSObject *elementTemplate);
  // Gives the template up without deleting it.
  BVSObject *TakeTemplate() {
    BVSObject *t = template_;
    template_ = nullptr;
    return t;
  }

  // Stores element under key, deleting an element that was there; the position, or -1 when
  // storage could not be had (element deleted then).
  int32_t SetAt(const wchar_t *key, BVSObject *element);
  // The key's element (null when absent or without element); its position when present.
  BVSObject *Find(const wchar_t *key, int32_t *position = nullptr) const;
  // Takes the key's element out and removes the entry; null (entry kept) when it has none.
  BVSObject *DetachByKey(const wchar_t *key);
  // Adds copies of source's entries that have elements (keys present get the new element).
  void CopyFrom(BVSHash *source);
  void SetIntegerAt(const wchar_t *key, int32_t value);
  void SetStringAt(const wchar_t *key, const wchar_t *text);
  // Element-wise assignment through the template.
  const char *AssignElements(BVSContextServices *context, BVSHash *source);
  // Deletes every entry with its element.
  void DeleteEntries();

  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code,
                              BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  // ResolveElementName and GetElementAt in one: the key's element (its entry made when absent,
  // a typed hash's element made from the template), found once by its key instead of again by
  // the position in between. With no element, *element is null and *elementIndex the entry's
  // position; the failure is ResolveElementName's.
  const char *ResolveKeyedElement(BVSObject **element, int32_t *elementIndex, const wchar_t *name);
  BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *SizeOf(int64_t *size) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  void Recycle(BVSContextServices *context) override;
  void *QueryInterface(const wchar_t *id) override;

 private:
  const char *Load(BSLFileObject *file, BVSContextServices *context);

  BVSWStrTagArray entries_;
  BVSObject *template_ = nullptr;
  struct {
    BVSHash *owner;
    void *functions[6];
  } interface_ = {};
};

namespace BVSHashInterface {
void Fill(void **functions);
}  // namespace BVSHashInterface
