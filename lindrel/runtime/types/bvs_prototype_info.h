// The signature of a game-script function: flags, result type, names, argument types and
// names, default values and the declared exception types. The compiler builds prototypes and
// scores calls against them; a class's member-function entry and a function value hold one.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "base/e_obj_array.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/types/bvs_type_info.h"

class BVSPrototypeInfo : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSPrototypeInfo)

 public:
  static constexpr std::uint32_t kConst = 0x00000001;
  static constexpr std::uint32_t kStatic = 0x00000002;
  static constexpr std::uint32_t kAbstract = 0x00000004;
  static constexpr std::uint32_t kVirtual = 0x00000008;
  static constexpr std::uint32_t kInline = 0x00000010;
  static constexpr std::uint32_t kNakedCall = 0x00000020;
  static constexpr std::uint32_t kVariadic = 0x00001000;
  static constexpr std::uint32_t kMember = 0x00002000;
  static constexpr std::uint32_t kObjected = 0x00004000;
  static constexpr std::uint32_t kJitNative = 0x00008000;
  static constexpr std::uint32_t kNative = 0x80000000;

  BVSPrototypeInfo() = default;
  BVSPrototypeInfo(const BVSPrototypeInfo& other);
  BVSPrototypeInfo& operator=(const BVSPrototypeInfo& other) { return Assign(other); }
  ~BVSPrototypeInfo() override;

  // A deep copy; default values are rebuilt to the source's length (see the .cpp).
  BVSPrototypeInfo& Assign(const BVSPrototypeInfo& source);
  // Whether a copy would hold just what this one holds: no type object shared (a copy owns
  // duplicates) and no constant argument without its default (a copy rebuilds it).
  bool CopiesAsItIs() const;
  // Takes every field of `source`, which ends empty: for a source that CopiesAsItIs, what
  // Assign would give, without copying.
  void TakeFrom(BVSPrototypeInfo& source);
  void SetResultType(const BVSTypeInfo& type);
  void SetName(const wchar_t* name) { Name = name != nullptr ? name : L""; }
  void SetFullName(const wchar_t* name) { FullName = name != nullptr ? name : L""; }
  // Takes the descriptor; returns the argument's index.
  std::int32_t AddArgument(BVSTypeInfo* type, const wchar_t* name);

  // The part of FullName before the "::" that ends the scope (template arguments keep theirs).
  void GetScopeName(EWideString& out) const;
  // Score 0 to 4 of a call with these argument descriptors.
  std::int32_t MatchArguments(const EObjArray<BVSTypeInfo>& arguments, std::int32_t mode) const;
  // The same over BVSTypeInfo::GetConversionLevel: the level overload choice compares.
  std::int32_t GetMatchLevel(const EObjArray<BVSTypeInfo>& arguments, std::int32_t mode) const;
  bool IsSameArgumentList(const EObjArray<BVSTypeInfo>& other) const;
  // Whether two member-function prototypes differ: name, flags, result (naked and const bits,
  // type) or argument types; argument flags, names and defaults are not compared.
  bool DiffersFrom(const BVSPrototypeInfo& other) const;
  // The form used for naked calls.
  void MakeNaked();
  void GetArgumentText(EWideString& out) const;
  void GetDeclarationText(EWideString& out) const;

  std::uint32_t Flags = 0;
  BVSTypeInfo ResultType;
  EWideString Name;
  EWideString FullName;
  EObjArray<BVSTypeInfo> ArgumentTypes;
  EObjArray<EWideString> ArgumentNames;
  EObjArray<BVSObject> DefaultValues;
  EObjArray<EWideString> ThrowList;

 private:
  using ArgumentScore = std::int32_t (*)(const BVSTypeInfo&, const BVSTypeInfo&, std::int32_t);
  std::int32_t ScoreArguments(const EObjArray<BVSTypeInfo>& arguments, std::int32_t mode,
                              ArgumentScore score) const;
};
