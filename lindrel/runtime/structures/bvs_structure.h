// The script value of a class instance or of a record built at run time: an array whose
// elements are the members, with a type name, the class information when there is one, and
// member names. With class information the structure is static and its names are the class's;
// without, it is dynamic, keeps its own names and can gain members. A dynamic structure may
// hand what it cannot answer to its member "parent".
//
// The operations live by concern: members by name (structure_members.cpp), saving and the
// dump (structure_saving.cpp), member-function calls (structure_calls.cpp), assignment and
// operator hooks (structure_assignment.cpp), release with destructors (structure_release.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "base/e_wide_string.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "lindrel/runtime/structures/bvs_structure_interface.h"

class BVSClassInfo;

class BVSStructure : public BVSArray, public BVSStructureInterface {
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
  // The member "parent" of a dynamic structure, or null.
  BVSObject *Parent() const;

  // ---- members by name (structure_members.cpp)
  BVSObject *GetStructureObject() override { return this; }
  int32_t GetMemberInteger(const wchar_t *name, int32_t defaultValue) override;
  double GetMemberReal(const wchar_t *name, double defaultValue) override;
  void SetMemberInteger(const wchar_t *name, int32_t value) override;
  void SetMemberReal(const wchar_t *name, double value) override;
  // A member's text: a string's own, a number's decimal form, else the default (null: empty).
  EWideString GetMemberText(const wchar_t *name, const wchar_t *defaultText);
  void SetMemberText(const wchar_t *name, const wchar_t *text);

  const wchar_t *GetTypeName() const override;
  const wchar_t *GetValueTypeName() override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *ResolveElementIndex(int32_t *elementIndex, int32_t subscript) override;
  const char *ResolveElementName(int32_t *elementIndex, const wchar_t *name) override;
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSObject *SetElementAt(int32_t elementIndex, BVSObject *value) override;
  const char *CastTo(CastResult *cast, const wchar_t *typeName) override;

  // ---- saving and the dump (structure_saving.cpp)
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;

  // ---- member-function calls (structure_calls.cpp): by name through the image (28), to a call
  // record by name (29) or index (30), and the entry of a call inside the running context (31)
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                const wchar_t *name) override;
  const char *GetMemberFunctionAt(BVSContextServices *context, MemberFunctionHandle *handle,
                                  int32_t functionIndex) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;

  // ---- assignment and operator hooks (structure_assignment.cpp)
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                      BVSObject *operand) override;
  // Assigns value to the member at index: numbers and texts by value (an integer through the
  // member's range), anything else through the member's own Assign. A null value, a missing
  // index or a null member change nothing.
  const char *AssignMemberAt(BVSContextServices *context, int32_t index, BVSObject *value);

  // ---- release (structure_release.cpp): a static structure's destructors run, then every
  // member goes back to the context
  void Recycle(BVSContextServices *context) override;
  // How an object a loop body's scope lets go would go, when it is not a quiet value, from one
  // look at it and its members: kLoud when letting it go could run script or leave something
  // referring to it (anything but a BVSStructure of a class: a destructor, a referrer, a member
  // other than a number or text nobody refers to);
  // kReleased when it goes quietly but holds something a new object of its class lacks (a
  // result, a plug-in block, a parent, names of its own, an element type); kKept when it may
  // be kept for the next object of its class, its members let go as a release lets them go
  // (EmptyCheckedForReuse) and its element list's storage kept; kKeptIntegers when all of its
  // members are Integers of Integer members nobody refers to, which stay for
  // ResetIntegerMembers. Without `reuse`, only whether it goes quietly: kLoud or kReleased.
  enum class QuietLeave : uint8_t { kLoud, kReleased, kKept, kKeptIntegers };
  static QuietLeave QuietLeaveOf(BVSObject *element, bool reuse);
  // Empties an object QuietLeaveOf found kKept (`integerMembers` false) or kKeptIntegers, with
  // nothing changed since, to be kept.
  void EmptyCheckedForReuse(BVSContextServices *context, bool integerMembers);
  // Whether EmptyCheckedForReuse kept the members; they are then given their type's value and
  // width, as a new object's members are made.
  bool KeptIntegerMembers() const;
  void ResetIntegerMembers();

  static const char kUndefinedMember[];  // "未定義のメンバ変数を参照しています。"
  static const char kStaticClass[];      // "静的クラスに対して動的にメンバを構築しようとしています。"
  static const char kSaveFailed[];       // "オブジェクトの保存に失敗しました。"
  static const char kLoadFailed[];       // "オブジェクトの読み込みに失敗しました。"
  static const char kDumpTooDeep[];
  static const char kNoAssignSource[];       // "代入元のオブジェクトが存在しません。"
  static const char kUndefinedAssignment[];  // "構造体への定義されていない代入操作です。"
  static const char kUndefinedOperation[];   // "構造体への定義されていない演算操作です。"
  static const char kUndefinedComparison[];  // "構造体への定義されていない比較操作です。"

 private:
  // A dynamic structure's new member (null: out of memory, nothing added); deleted when it
  // cannot be added.
  void AddNewMember(const wchar_t *name, BVSObject *member);
  // The class's member function at index as a call record.
  const char *ResolveClassMember(BVSContextServices *context, MemberFunctionHandle *handle,
                                 int32_t index);

  // A dynamic structure's own member names, made with its first member (most structures are
  // a class's, whose names are the class's: small enough then for the kept small blocks).
  BVSStrBufTagArray *OwnNames();

  const wchar_t *typeName_ = nullptr;
  std::unique_ptr<BVSStrBufTagArray> names_;
};
