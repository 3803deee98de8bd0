// The script value of a class instance or of a record built at run time: an array whose
// elements are the members, with a type name, the class information when there is one, and
// member names. With class information the structure is static and its names are the class's;
// without, it is dynamic, keeps its own names and can gain members. A dynamic structure may
// hand what it cannot answer to its member "parent".
#pragma once

#include <cstdint>

#include "script/runtime/containers/bvs_array.h"
#include "script/runtime/source/bvs_str_tag_array.h"

class BVSClassInfo;

class BVSStructure : public BVSArray {
  BSL_DECLARE_RUNTIME_CLASS(BVSStructure)

 public:
  // A dynamic structure named typeName (borrowed: the creator keeps it alive).
  explicit BVSStructure(const wchar_t *typeName = nullptr);
  // A static structure of the class: its full name, a bound of its member count. The members
  // themselves are added by the caller (one per member variable).
  explicit BVSStructure(BVSClassInfo *classInfo);
  ~BVSStructure() override;

  bool IsStatic() const { return GetClassInfo() != nullptr; }
  void SetTypeName(const wchar_t *typeName) { typeName_ = typeName; }
  // The class's member names for a static structure, else the structure's own.
  const BVSStrTagArray &GetNameTable() const;
  // Appends or replaces the member of that name (taken on success). Refused for a static
  // structure (the member stays the caller's).
  const char *AddMember(const wchar_t *name, BVSObject *member);
  // The member of that name, or null.
  BVSObject *FindMember(const wchar_t *name) const;

  const wchar_t *GetTypeName() const override;
  const wchar_t *GetValueTypeName() override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value) override;

  static const char kUndefinedMember[];  // "未定義のメンバ変数を参照しています。"
  static const char kStaticClass[];      // "静的クラスに対して動的にメンバを構築しようとしています。"

 private:
  // The member "parent" of a dynamic structure, or null.
  BVSObject *Parent() const;

  const wchar_t *typeName_ = nullptr;
  BVSStrBufTagArray names_;
};
