// The compiled description of a game-script class: names and attribute bits, direct parents,
// the cast table (how an instance is seen as each ancestor), member variables with their types
// and naked placement, member functions (inherited entries first), and the destructor and
// friend lists derived from them. Definition (inheritance, layout, member functions) and the
// member-function lookups live in class_definition.cpp and class_lookup.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/e_num_array.h"
#include "base/e_obj_array.h"
#include "base/e_tag_sort_array.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "lindrel/runtime/types/bvs_prototype_info.h"

class BVSClassInfo : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSClassInfo)

 public:
  static constexpr std::uint32_t kNative = 0x80000000;
  static constexpr std::uint32_t kStructure = 0x20000000;
  static constexpr std::uint32_t kEnumeration = 0x10000000;
  static constexpr std::uint32_t kNakedClass = 0x08000000;
  static constexpr std::uint32_t kUnion = 0x04000000;
  static constexpr std::uint32_t kNamespace = 0x02000000;
  static constexpr std::uint32_t kNoStructure = 0x00000004;
  // Inheritance paths deeper than this are treated as cycles and cut.
  static constexpr std::uint32_t kMaxAncestry = 256;

  struct ParentClass {
    std::uint32_t Access = 0;
    BVSClassInfo* Class = nullptr;  // not owned
  };

  struct CastInfo {
    std::uint64_t ObjectIndex = 0;
    std::int32_t MemberBase = 0;
    std::int32_t MemberCount = -1;
    std::int32_t FunctionBase = 0;
    std::int32_t Access = 0;
    BVSClassInfo* Class = nullptr;  // not owned
    std::int32_t Offset = 0;
  };

  class MemberFunction : public BVSPrototypeInfo {
   public:
    MemberFunction() = default;
    // The prototype and the block from Kind on; Cast is looked up again by the caller.
    MemberFunction(const MemberFunction& other);

    EWideString DefiningClass;
    CastInfo* Cast = nullptr;
    std::int32_t Kind = 0;
    std::uint64_t ObjectIndex = 0;
    std::int32_t MemberBase = 0;
    std::int32_t MemberCount = 0;
    std::int32_t FunctionBase = 0;
    std::int32_t ExtraWord1 = 0;
    std::uint64_t FunctionEntry = 0;
    std::uint8_t RuntimeWords[12] = {};
    std::int32_t ExtraWord2 = 0;
    std::int32_t ExtraWord3 = 0;
    std::int32_t ExtraWord4 = 0;
  };

  // What entry i of a class's member-function table holds without handing out a pointer to
  // it: the entry whose prototype, names, defining class, kind and words it has, and the
  // class's own flags and placement (the entry's Cast is the source class's).
  struct PlacedFunction {
    const MemberFunction* Entry = nullptr;
    std::uint32_t Flags = 0;
    std::uint64_t ObjectIndex = 0;
    std::int32_t MemberBase = 0;
    std::int32_t MemberCount = 0;
    std::int32_t FunctionBase = 0;

    // A copy of the entry with these flags and placement; its Cast is the caller's to set.
    MemberFunction* NewCopy() const;
  };

  // The member functions, inherited entries first (member_function_table.cpp). A class built
  // from parents whose entries no one holds by pointer reads its inherited part through them
  // until one of its entries is asked for by pointer or changed: then the entries are copied
  // in, equal to what copying them while the class was built gave. Parents that hand out or
  // change their entries copy their readers' parts in first.
  class MemberFunctionTable {
   public:
    explicit MemberFunctionTable(BVSClassInfo& owner) : owner_(&owner) {}
    MemberFunctionTable(const MemberFunctionTable&) = delete;
    MemberFunctionTable& operator=(const MemberFunctionTable&) = delete;
    ~MemberFunctionTable();

    std::uint32_t GetLength() const { return Inherited() + entries_.GetLength(); }
    // By pointer: the table is this class's own from here on.
    MemberFunction* GetAt(std::uint32_t i) const { return Whole().GetAt(i); }
    MemberFunction* operator[](std::uint32_t i) const { return GetAt(i); }
    MemberFunction** begin() const { return Whole().begin(); }
    MemberFunction** end() const { return Whole().end(); }
    // Takes the entry and deletes the one it replaces (an override).
    void Replace(std::uint32_t i, MemberFunction* entry);
    // Takes the entry; the one it replaces is the caller's.
    void SetAt(std::uint32_t i, MemberFunction* entry) { Whole().SetAt(i, entry); }
    void Add(MemberFunction* entry) { entries_.Add(entry); }
    void RemoveAll();

    PlacedFunction PlacedAt(std::uint32_t i) const {
      const MemberFunction* e;
      if (i < Inherited()) {
        const Seen& s = seen_[i];
        if (s.Run != kOverride) {
          const Run& r = runs_[s.Run];
          return {s.Record, s.Flags, 0, r.MemberBase, r.MemberCount, r.FunctionBase};
        }
        e = s.Record;
      } else {
        e = entries_.GetAt(i - Inherited());
      }
      if (e == nullptr) return {};
      return {e, e->Flags, e->ObjectIndex, e->MemberBase, e->MemberCount, e->FunctionBase};
    }
    // The entry PlacedAt names (null for a null entry).
    const MemberFunction* Peek(std::uint32_t i) const {
      return i < Inherited() ? seen_[i].Record : entries_.GetAt(i - Inherited());
    }
    // Whether some entries are read through a parent.
    bool ReadsThroughParents() const { return inherited_ != 0; }
    // Whether entry i is the class's own record (not read through a parent).
    bool HoldsOwn(std::uint32_t i) const { return i >= Inherited() || seen_[i].Run == kOverride; }
    // Calls f(index, record, flags) for the entries in order while it answers true (f leaves
    // the table as it is); false when it stopped.
    template <class F>
    bool EachRecord(F&& f) const {
      std::uint32_t i = 0;
      for (const Seen& s : seen_) {
        if (!f(i++, s.Record, s.Flags)) return false;
      }
      for (const MemberFunction* e : entries_) {
        if (!f(i++, e, e != nullptr ? e->Flags : 0u)) return false;
      }
      return true;
    }
    // The place of an entry asked for by pointer, or -1.
    std::int32_t IndexOf(const BVSPrototypeInfo* entry) const;

    // For BuildInheritance: parent `from`'s entries, read through it, as this class's next
    // ones; false (nothing changed) when they must be copied.
    bool ShareParent(BVSClassInfo& from, std::uint32_t access, std::int32_t memberBase, std::int32_t memberCount,
                     std::int32_t functionBase);

   private:
    struct Run {
      BVSClassInfo* From;  // not owned
      std::int32_t MemberBase, MemberCount, FunctionBase;
    };
    // An inherited entry: the record an ancestor holds and this class's flags for it, or
    // (Run kOverride) the class's own entry that overrides it, held in overrides_.
    static constexpr std::uint32_t kOverride = 0xFFFFFFFFu;
    struct Seen {
      const MemberFunction* Record;
      std::uint32_t Flags;
      std::uint32_t Run;
    };
    std::uint32_t Inherited() const { return inherited_; }
    EObjArray<MemberFunction>& Whole() const {
      if (inherited_ != 0 || !handedOut_.load(std::memory_order_relaxed)) HandOut();
      return entries_;
    }
    void HandOut() const;
    void CopyIn() const;
    void LetReadersCopyIn() const;
    void DropRuns() const;

    BVSClassInfo* owner_;
    mutable EObjArray<MemberFunction> entries_;  // own entries; all of them once copied in
    mutable std::vector<Run> runs_;
    mutable std::vector<Seen> seen_;
    mutable std::uint32_t inherited_ = 0;  // seen_'s length
    mutable EObjArray<MemberFunction> overrides_;
    // Set on the first hand-out, which a running image's threads may make at once (its tables
    // hold all their entries: nothing else is written then).
    mutable std::atomic<bool> handedOut_{false};
    mutable std::vector<BVSClassInfo*> readers_;  // classes reading entries through this one
  };

  BVSClassInfo() = default;
  BVSClassInfo(const BVSClassInfo& other);
  BVSClassInfo& operator=(const BVSClassInfo& other);
  ~BVSClassInfo() override;

  void SetName(const wchar_t* name) { Name = name != nullptr ? name : L""; }
  void SetFullName(const wchar_t* name) { FullName = name != nullptr ? name : L""; }
  // Takes the entry.
  void AddParentClass(ParentClass* entry) { ParentClasses.Add(entry); }

  // Cast table: sorted by full name; an equal name is inserted before the existing one.
  CastInfo* FindCastInfo(const wchar_t* name, std::int32_t* index = nullptr) const;
  std::int32_t AddCastInfo(const wchar_t* name, CastInfo* entry);

  bool IsSameClass(const BVSClassInfo& other) const;
  // Built-in value kind named by FullName (ASCII case ignored): Reference 1, Array 2, Hash 3,
  // Integer 4, Real 5, String 6, Pointer 8; else 0.
  std::int32_t GetPrimitiveKind() const;
  void AddFriendClass(const wchar_t* name);
  bool IsFriendClass(const wchar_t* name) const;
  // Namespaces only: drops members, functions, layout and destructors.
  void ClearMembers();

  bool IsIntegerClass() const { return IsEnumerationOf(L"Integer"); }
  bool IsRealClass() const { return IsEnumerationOf(L"Real"); }
  bool IsNaked() const { return (Flags & kNakedClass) != 0; }
  bool IsNativeClass() const { return (Flags & kNative) != 0; }

  // ---- user conversions (class_conversions.cpp)
  // An object of this class converts to the parameter's type (a cast target of that name,
  // or a conversion operator named after the type).
  bool HasConversionTo(const BVSTypeInfo& parameter) const;
  // One of the "operator :=" functions takes the argument exactly.
  bool HasAssignmentFrom(BVSObject* argument) const;
  // This enumeration holds a constant equal to the argument's value.
  bool HasConstantValue(BVSObject* argument) const;

  // ---- definition (class_definition.cpp)
  // Flags of an entry inherited through a path of the given access.
  static std::uint32_t InheritAccess(std::uint32_t flags, std::uint32_t access);
  void BuildInheritance();
  std::int32_t AddMemberVariable(const wchar_t* name, BVSTypeInfo* type);
  const char* DefineMemberFunction(const BVSPrototypeInfo& prototype);
  // The same for a prototype its caller drops next: a new entry takes its records when that
  // gives what a copy would (BVSPrototypeInfo::CopiesAsItIs), leaving it empty.
  const char* DefineMemberFunctionTaking(BVSPrototypeInfo& prototype);
  MemberFunction* FindOwnMemberFunction(const BVSPrototypeInfo& prototype) const;
  // Appends the destructors found for `target` (called with the class itself); false when
  // the parents make a class its own ancestor.
  bool CollectDestructors(BVSClassInfo* target);
  void EnsureVirtualSlot();
  void InsertLayoutGap(std::int32_t at, std::int32_t size);
  std::int32_t CountVirtualFunctions(std::int32_t n) const;
  // Whether following parents from this class comes back to it.
  bool HasParentCycle() const;

  // ---- lookups (class_lookup.cpp)
  std::int32_t MatchMemberFunctions(EPtrObjArray<MemberFunction>& candidates, const wchar_t* name,
                                    const EObjArray<BVSTypeInfo>& arguments, std::uint32_t mode,
                                    std::uint32_t options, const wchar_t* definingClass) const;
  std::int32_t SearchMemberFunctions(EPtrObjArray<MemberFunction>& candidates, const wchar_t* name,
                                     const EObjArray<BVSTypeInfo>& arguments, std::uint32_t mode,
                                     std::uint32_t options, bool ownOnly, const BVSClassInfo* k,
                                     std::uint32_t depth = 0) const;
  std::int32_t FindMemberFunctions(EPtrObjArray<MemberFunction>& candidates, const wchar_t* name,
                                   const EObjArray<BVSTypeInfo>& arguments, std::uint32_t mode,
                                   bool ownOnly, std::uint32_t options, bool naked) const;

  // Operators by the compiler's row codes; result as FindMemberFunctions. A special row
  // without an operator answers 0 at once.
  std::int32_t FindUnaryOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                 const EObjArray<BVSTypeInfo>& arguments, bool naked) const;
  std::int32_t FindSpecialOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                   const EObjArray<BVSTypeInfo>& arguments, bool naked) const;
  std::int32_t FindBinaryOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                  const EObjArray<BVSTypeInfo>& arguments, bool naked) const;
  std::int32_t FindAssignmentOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                      const EObjArray<BVSTypeInfo>& arguments, bool naked,
                                      std::uint32_t options) const;
  std::int32_t FindComparisonOperator(EPtrObjArray<MemberFunction>& candidates, std::int32_t row,
                                      const EObjArray<BVSTypeInfo>& arguments, bool naked) const;
  // Whether objects of this naked class need a constructor or destructor call.
  bool NeedsConstructorCall(bool skipOwn, std::uint32_t depth = 0) const;
  bool NeedsDestructorCall(bool byDefault, std::uint32_t depth = 0) const;

  // "既に定義された関数を再定義しようとしています。" and the other definition messages.
  static const char kNoOwnCast[];
  static const char kRedefinition[];
  static const char kOverrideResult[];
  static const char kOverrideStatic[];
  static const char kNakedOverriddenByObject[];
  static const char kObjectOverriddenByNaked[];

  std::int32_t DefinitionState = 0;
  std::uint32_t Flags = 0;
  EWideString Name;
  EWideString FullName;
  EObjArray<ParentClass> ParentClasses;
  EWStrTagArray<CastInfo> CastTable;
  EObjArray<BVSTypeInfo> MemberTypes;
  BVSStrBufTagArray MemberNames;
  ENumArray<int> MemberOffsets;
  std::int32_t InstanceSize = 0;
  std::int32_t ObjectMemberCount = 0;
  std::uint8_t VirtualSlotDecided = 0;
  MemberFunctionTable MemberFunctions{*this};
  BVSStrBufTagArray MemberFunctionNames;
  EPtrObjArray<MemberFunction> DestructorList;
  EObjArray<EWideString> FriendClasses;
  std::uint32_t InitialImageAddress = 0;

 private:
  bool IsEnumerationOf(const wchar_t* parentName) const;
  const char* DefineMemberFunction(const BVSPrototypeInfo& prototype, BVSPrototypeInfo* takeable);
  std::int32_t FindOperator(EPtrObjArray<MemberFunction>& candidates, const wchar_t* text,
                            const EObjArray<BVSTypeInfo>& arguments, bool naked,
                            std::uint32_t options) const;
};
