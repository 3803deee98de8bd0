// Class information: naked layout of members, the virtual-table slot, inheritance of casts,
// members and functions, defining and overriding member functions, destructors, lookups,
// the cast table's order, built-in kinds, copying and parent cycles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace {

BVSTypeInfo* Int(std::int64_t range) { return new BVSTypeInfo(0, new BVSInteger(0, range)); }
BVSTypeInfo* Real() { return new BVSTypeInfo(0, new BVSReal()); }
BVSTypeInfo* Str() { return new BVSTypeInfo(0, new BVSString(L"")); }

std::wstring Text(const EWideString& s) { return std::wstring(s.GetText(), s.GetLength()); }

void Named(BVSClassInfo& c, const wchar_t* name, std::uint32_t flags = 0) {
  c.SetName(name);
  c.SetFullName(name);
  c.Flags = flags;
  c.BuildInheritance();
}

BVSPrototypeInfo Prototype(const wchar_t* owner, const wchar_t* name, std::uint32_t flags,
                           std::initializer_list<BVSTypeInfo*> arguments) {
  BVSPrototypeInfo p;
  p.Flags = flags;
  p.SetName(name);
  p.SetFullName((std::wstring(owner) + L"::" + name).c_str());
  for (BVSTypeInfo* a : arguments) p.AddArgument(a, nullptr);
  return p;
}

TEST(ClassInfo, MemberLayout) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int64_t first, second;
    std::int32_t offset0, offset1, size;
  } cases[] = {
      {"structure", BVSClassInfo::kStructure, BVSInteger::kUInt8, BVSInteger::kFull, 0, 1, 9},
      {"class", 0, BVSInteger::kUInt8, BVSInteger::kFull, 0, 8, 16},
      {"union", BVSClassInfo::kUnion | BVSClassInfo::kNakedClass, BVSInteger::kInt16, BVSInteger::kFull, 0, 0, 8},
  };
  for (const Case& c : cases) {
    BVSClassInfo info;
    Named(info, L"C", c.flags);
    info.AddMemberVariable(L"a", Int(c.first));
    info.AddMemberVariable(L"b", Int(c.second));
    EXPECT_EQ(info.MemberOffsets.GetAt(0), c.offset0) << c.name;
    EXPECT_EQ(info.MemberOffsets.GetAt(1), c.offset1) << c.name;
    EXPECT_EQ(info.InstanceSize, c.size) << c.name;
  }
  // An object member is an 8-byte reference and loses the naked bit.
  BVSClassInfo naked;
  Named(naked, L"N", BVSClassInfo::kNakedClass);
  naked.AddMemberVariable(L"i", Int(BVSInteger::kInt32));
  naked.AddMemberVariable(L"s", Str());
  EXPECT_EQ(naked.ObjectMemberCount, 1);
  EXPECT_EQ(naked.InstanceSize, 16);
  EXPECT_NE(naked.MemberTypes.GetAt(0)->Flags & BVSTypeInfo::kNaked, 0u);
  EXPECT_EQ(naked.MemberTypes.GetAt(1)->Flags & BVSTypeInfo::kNaked, 0u);
}

TEST(ClassInfo, VirtualSlot) {
  // No parents: the slot comes with EnsureVirtualSlot, once.
  BVSClassInfo c;
  Named(c, L"C");
  c.AddMemberVariable(L"x", Int(BVSInteger::kInt32));
  ASSERT_EQ(c.DefineMemberFunction(Prototype(L"C", L"Draw", BVSPrototypeInfo::kVirtual, {})), nullptr);
  EXPECT_EQ(c.InstanceSize, 4);
  c.EnsureVirtualSlot();
  EXPECT_EQ(c.MemberOffsets.GetAt(0), 8);
  EXPECT_EQ(c.InstanceSize, 12);
  c.EnsureVirtualSlot();
  EXPECT_EQ(c.InstanceSize, 12);
  // A child of it gets the slot through inheritance, before the parent's members.
  BVSClassInfo d;
  d.SetName(L"D");
  d.SetFullName(L"D");
  d.AddParentClass(new BVSClassInfo::ParentClass{0, &c});
  d.BuildInheritance();
  EXPECT_EQ(d.VirtualSlotDecided, 1);
  EXPECT_EQ(d.MemberOffsets.GetAt(0), 8);
  ASSERT_NE(d.FindCastInfo(L"C"), nullptr);
  EXPECT_EQ(d.MemberFunctions.GetLength(), 1u);
  EXPECT_EQ(d.MemberFunctions.GetAt(0)->Cast, d.FindCastInfo(L"C"));
}

TEST(ClassInfo, DefiningMemberFunctions) {
  BVSClassInfo c;
  Named(c, L"Sprite");
  ASSERT_EQ(c.DefineMemberFunction(Prototype(L"Sprite", L"f", 0, {Int(BVSInteger::kFull)})), nullptr);
  ASSERT_EQ(c.DefineMemberFunction(Prototype(L"Sprite", L"f", 0, {Real()})), nullptr);
  ASSERT_EQ(c.DefineMemberFunction(Prototype(L"Sprite", L"f", 0, {Str()})), nullptr);
  EXPECT_EQ(Text(c.MemberFunctions.GetAt(0)->FullName), L"Sprite::f");
  EXPECT_EQ(Text(c.MemberFunctions.GetAt(1)->FullName), L"Sprite::f@1");
  EXPECT_EQ(Text(c.MemberFunctions.GetAt(2)->FullName), L"Sprite::f@2");
  EXPECT_STREQ(c.DefineMemberFunction(Prototype(L"Sprite", L"f", 0, {Real()})),
               "既に定義された関数を再定義しようとしています。");
  ASSERT_EQ(c.DefineMemberFunction(Prototype(L"Sprite", L"~Sprite", 0, {})), nullptr);
  EXPECT_EQ(Text(c.MemberFunctions.GetAt(3)->Name), L"~Sprite");

  BVSClassInfo naked;
  Named(naked, L"Pixel", BVSClassInfo::kNakedClass);
  ASSERT_EQ(naked.DefineMemberFunction(Prototype(L"Pixel", L"~Pixel", 0, {})), nullptr);
  EXPECT_EQ(Text(naked.MemberFunctions.GetAt(0)->Name), L"<destructor>");
  EXPECT_NE(naked.FindOwnMemberFunction(Prototype(L"Pixel", L"~Pixel", 0, {})), nullptr);
  ASSERT_TRUE(naked.CollectDestructors(&naked));
  EXPECT_EQ(naked.DestructorList.GetLength(), 1u);

  // Overriding a virtual function replaces the inherited entry; a different result fails.
  BVSClassInfo base;
  Named(base, L"Base");
  BVSPrototypeInfo draw = Prototype(L"Base", L"Draw", BVSPrototypeInfo::kVirtual, {Int(BVSInteger::kInt32)});
  ASSERT_EQ(base.DefineMemberFunction(draw), nullptr);
  BVSClassInfo derived;
  derived.SetName(L"Derived");
  derived.SetFullName(L"Derived");
  derived.AddParentClass(new BVSClassInfo::ParentClass{0, &base});
  derived.BuildInheritance();
  BVSPrototypeInfo over = Prototype(L"Derived", L"Draw", 0, {Int(BVSInteger::kInt32)});
  ASSERT_EQ(derived.DefineMemberFunction(over), nullptr);
  ASSERT_EQ(derived.MemberFunctions.GetLength(), 1u);
  EXPECT_EQ(Text(derived.MemberFunctions.GetAt(0)->DefiningClass), L"Derived");
  EXPECT_NE(derived.MemberFunctions.GetAt(0)->Flags & BVSPrototypeInfo::kVirtual, 0u);
  BVSClassInfo other;
  other.SetName(L"Other");
  other.SetFullName(L"Other");
  other.AddParentClass(new BVSClassInfo::ParentClass{0, &base});
  other.BuildInheritance();
  BVSPrototypeInfo wrongResult = Prototype(L"Other", L"Draw", 0, {Int(BVSInteger::kInt32)});
  wrongResult.ResultType.SetTypeObject(new BVSReal());
  EXPECT_STREQ(other.DefineMemberFunction(wrongResult), "オーバーライド関数の返り値が一致していません。");
}

// Overriding an inherited function: only virtual ones are replaced, a static prototype is
// refused, and the calling modes are reconciled (naked classes only) or refused.
TEST(ClassInfo, OverridesReconcileTheirCallingModes) {
  constexpr std::uint32_t kVirtual = BVSPrototypeInfo::kVirtual, kNaked = BVSPrototypeInfo::kNakedCall;
  struct Row {
    const char* name;
    std::uint32_t classFlags, inherited, prototype;
    const char* message;
    std::uint32_t entries, modeBits;  // entries after the definition; its flags & 0xE8
    bool foundAsDefined;
  } rows[] = {
      {"object over object", 0, kVirtual, 0, nullptr, 1, 0x08, true},
      {"non-virtual kept beside", 0, 0, 0, nullptr, 2, 0x00, true},
      {"static refused", 0, kVirtual, BVSPrototypeInfo::kStatic, "static 関数で仮想関数をオーバーライドしようとしています",
       1, 0, false},
      {"naked class, object over naked", BVSClassInfo::kNakedClass, kVirtual | kNaked, 0, nullptr, 1, 0xA8, false},
      {"object class, object over naked", 0, kVirtual | kNaked, 0,
       "object クラスで naked モード関数を object 関数でオーバーライドしようとしています", 1, 0, false},
      {"naked class, naked over object", BVSClassInfo::kNakedClass, kVirtual, kNaked, nullptr, 1, 0x48, false},
      {"object class, naked over object", 0, kVirtual, kNaked,
       "object クラスで object モード関数を naked 関数でオーバーライドしようとしています", 1, 0, false},
  };
  for (const Row& row : rows) {
    BVSClassInfo base;
    Named(base, L"Base");
    ASSERT_EQ(base.DefineMemberFunction(Prototype(L"Base", L"Draw", row.inherited, {Int(BVSInteger::kInt32)})), nullptr)
        << row.name;
    BVSClassInfo derived;
    derived.SetName(L"Derived");
    derived.SetFullName(L"Derived");
    derived.Flags = row.classFlags;
    derived.AddParentClass(new BVSClassInfo::ParentClass{0, &base});
    derived.BuildInheritance();
    const BVSPrototypeInfo over = Prototype(L"Derived", L"Draw", row.prototype, {Int(BVSInteger::kInt32)});
    const char* message = derived.DefineMemberFunction(over);
    if (row.message != nullptr) {
      EXPECT_STREQ(message, row.message) << row.name;
      EXPECT_EQ(Text(derived.MemberFunctions.GetAt(0)->DefiningClass), L"Base") << row.name << ": left as it was";
      continue;
    }
    ASSERT_EQ(message, nullptr) << row.name;
    ASSERT_EQ(derived.MemberFunctions.GetLength(), row.entries) << row.name;
    const BVSClassInfo::MemberFunction* own = derived.MemberFunctions.GetAt(row.entries - 1);
    EXPECT_EQ(Text(own->DefiningClass), L"Derived") << row.name;
    EXPECT_EQ(own->Flags & 0xE8u, row.modeBits) << row.name;
    if (row.entries == 2) {
      EXPECT_EQ(Text(derived.MemberFunctions.GetAt(0)->DefiningClass), L"Base") << row.name;
    }
    // An entry whose calling mode changed is no longer found with the prototype it came from.
    EXPECT_EQ(derived.FindOwnMemberFunction(over) != nullptr, row.foundAsDefined) << row.name;
  }
}

// Inheriting: a private member stays out of reach below (0x300), and a parent with virtual
// functions over a first parent without them gets the slot before that parent's members.
TEST(ClassInfo, InheritedAccessAndTheSlotBeforeAPlainFirstParent) {
  BVSClassInfo plain;
  Named(plain, L"Plain");
  plain.AddMemberVariable(L"g", new BVSTypeInfo(0x200, new BVSInteger(0, BVSInteger::kInt32)));
  BVSClassInfo shape;
  shape.SetName(L"Shape");
  shape.SetFullName(L"Shape");
  shape.AddParentClass(new BVSClassInfo::ParentClass{0, &plain});
  shape.BuildInheritance();
  shape.AddMemberVariable(L"a", Int(BVSInteger::kInt32));
  ASSERT_EQ(shape.DefineMemberFunction(Prototype(L"Shape", L"Draw", BVSPrototypeInfo::kVirtual, {})), nullptr);
  BVSClassInfo circle;
  circle.SetName(L"Circle");
  circle.SetFullName(L"Circle");
  circle.AddParentClass(new BVSClassInfo::ParentClass{0, &shape});
  circle.BuildInheritance();
  ASSERT_EQ(circle.MemberTypes.GetLength(), 2u);
  EXPECT_EQ(circle.MemberTypes.GetAt(0)->Flags & 0x300u, 0x300u);
  EXPECT_EQ(circle.VirtualSlotDecided, 1);
  EXPECT_EQ(circle.MemberOffsets.GetAt(0), 8);
  EXPECT_EQ(circle.MemberOffsets.GetAt(1), 12);
  ASSERT_NE(circle.FindCastInfo(L"Plain"), nullptr);
  EXPECT_EQ(circle.FindCastInfo(L"Plain")->Offset, 8);
}

// A definition whose caller drops the prototype lets the entry take its records: the entry is
// what a copy gives and the prototype ends empty. One that a copy would change (a constant
// argument without its default is given one, a shared type object becomes the entry's own)
// is copied, and stays as it was.
TEST(ClassInfo, ADroppedPrototypeIsTakenOnlyWhenACopyWouldEqualIt) {
  const BVSTypeInfo owner(0, new BVSInteger(0, BVSInteger::kInt16));
  const struct {
    const char* what;
    std::function<void(BVSPrototypeInfo&)> shape;
    bool taken;
  } rows[] = {
      {"plain", [](BVSPrototypeInfo&) {}, true},
      {"with a default", [](BVSPrototypeInfo& p) {
         p.DefaultValues.Add(nullptr);
         p.DefaultValues.Add(new BVSInteger(3, BVSInteger::kFull));
       }, true},
      {"constant without its default", [](BVSPrototypeInfo& p) {
         p.ArgumentTypes.GetAt(1)->Flags |= BVSTypeInfo::kConstant;
         p.DefaultValues.Add(nullptr);
         p.DefaultValues.Add(nullptr);
       }, false},
      {"shared result type", [&owner](BVSPrototypeInfo& p) { p.ResultType.ShareFrom(owner); }, false},
  };
  for (const auto& row : rows) {
    const auto make = [&row] {
      BVSPrototypeInfo p = Prototype(L"C", L"f", 0, {Int(BVSInteger::kFull), Int(BVSInteger::kInt16)});
      p.SetResultType(BVSTypeInfo(0, new BVSReal()));
      row.shape(p);
      return p;
    };
    BVSClassInfo taking, copying;
    Named(taking, L"C");
    Named(copying, L"C");
    BVSPrototypeInfo dropped = make();
    const BVSPrototypeInfo kept = make();
    ASSERT_EQ(copying.DefineMemberFunction(kept), nullptr) << row.what;
    ASSERT_EQ(taking.DefineMemberFunctionTaking(dropped), nullptr) << row.what;
    const BVSClassInfo::MemberFunction* got = taking.MemberFunctions.GetAt(0);
    const BVSClassInfo::MemberFunction* want = copying.MemberFunctions.GetAt(0);
    ASSERT_NE(got, nullptr) << row.what;
    EWideString gotText, wantText;
    got->GetDeclarationText(gotText);
    want->GetDeclarationText(wantText);
    EXPECT_EQ(Text(gotText), Text(wantText)) << row.what;
    EXPECT_EQ(Text(got->FullName), Text(want->FullName)) << row.what;
    EXPECT_EQ(got->Flags, want->Flags) << row.what;
    EXPECT_FALSE(got->ResultType.IsTypeObjectShared()) << row.what;
    ASSERT_EQ(got->ArgumentTypes.GetLength(), 2u) << row.what;
    for (std::uint32_t i = 0; i < 2; ++i) EXPECT_EQ(got->ArgumentTypes.GetAt(i)->Flags, want->ArgumentTypes.GetAt(i)->Flags);
    ASSERT_EQ(got->DefaultValues.GetLength(), want->DefaultValues.GetLength()) << row.what;
    for (std::uint32_t i = 0; i < want->DefaultValues.GetLength(); ++i) {
      const auto* a = static_cast<const BVSInteger*>(got->DefaultValues.GetAt(i));
      const auto* b = static_cast<const BVSInteger*>(want->DefaultValues.GetAt(i));
      ASSERT_EQ(a == nullptr, b == nullptr) << row.what << " default " << i;
      if (b != nullptr) {
        EXPECT_EQ(a->GetValue(), b->GetValue()) << row.what;
      }
    }
    EXPECT_EQ(dropped.ArgumentTypes.GetLength() == 0, row.taken) << row.what;
    EXPECT_EQ(dropped.Name.GetLength() == 0, row.taken) << row.what;
  }
}

TEST(ClassInfo, Lookups) {
  EObjArray<BVSTypeInfo> realArgument;
  realArgument.Add(Real());
  EObjArray<BVSTypeInfo> int32Argument;
  int32Argument.Add(Int(BVSInteger::kInt32));

  BVSClassInfo c;
  Named(c, L"C");
  c.DefineMemberFunction(Prototype(L"C", L"f", 0, {Real()}));
  c.DefineMemberFunction(Prototype(L"C", L"f", 0, {Int(BVSInteger::kFull)}));
  EPtrObjArray<BVSClassInfo::MemberFunction> list;
  // Real: exact for f(Real), lossy for f(Integer): only the first.
  EXPECT_EQ(c.FindMemberFunctions(list, L"f", realArgument, 0, false, 0, false), 1);
  ASSERT_EQ(list.GetLength(), 1u);
  EXPECT_EQ(Text(list.GetAt(0)->FullName), L"C::f");
  // int32: a standard conversion to both: ambiguous in a script class, accepted in a native one.
  list.RemoveAll();
  EXPECT_EQ(c.FindMemberFunctions(list, L"f", int32Argument, 0, false, 0, false), 0);
  EXPECT_EQ(list.GetLength(), 2u);
  c.Flags |= BVSClassInfo::kNative;
  list.RemoveAll();
  EXPECT_EQ(c.FindMemberFunctions(list, L"f", int32Argument, 0, false, 0, false), 1);
  c.Flags &= ~BVSClassInfo::kNative;

  // An own definition stops the search before the parents, even at a worse cost.
  BVSClassInfo parent;
  Named(parent, L"P");
  parent.DefineMemberFunction(Prototype(L"P", L"g", 0, {Real()}));
  BVSClassInfo child;
  child.SetName(L"K");
  child.SetFullName(L"K");
  child.AddParentClass(new BVSClassInfo::ParentClass{0, &parent});
  child.BuildInheritance();
  child.DefineMemberFunction(Prototype(L"K", L"g", 0, {Int(BVSInteger::kFull)}));
  list.RemoveAll();
  EXPECT_EQ(child.FindMemberFunctions(list, L"g", realArgument, 0, false, 0, false), 1);
  ASSERT_EQ(list.GetLength(), 1u);
  EXPECT_EQ(Text(list.GetAt(0)->DefiningClass), L"K");
  list.RemoveAll();
  EXPECT_EQ(child.FindMemberFunctions(list, L"missing", realArgument, 0, false, 0, false), 0);
  EXPECT_EQ(list.GetLength(), 0u);
}

// Const and static calls, the cost of a const entry in a plain call, the other calling mode
// tried when one finds nothing, and a function met through two parents counted once.
TEST(ClassInfo, LookupsFollowTheCallingModeAndKeepEachFunctionOnce) {
  EObjArray<BVSTypeInfo> int32Argument;
  int32Argument.Add(Int(BVSInteger::kInt32));
  BVSClassInfo c;
  Named(c, L"C");
  c.DefineMemberFunction(Prototype(L"C", L"plain", 0, {Int(BVSInteger::kFull)}));
  c.DefineMemberFunction(Prototype(L"C", L"fixed", BVSPrototypeInfo::kConst, {Int(BVSInteger::kFull)}));
  c.DefineMemberFunction(Prototype(L"C", L"shared", BVSPrototypeInfo::kStatic, {Int(BVSInteger::kFull)}));
  // Two standard conversions tie; the const one costs a point more in a plain call.
  c.DefineMemberFunction(Prototype(L"C", L"f", BVSPrototypeInfo::kConst, {Real()}));
  c.DefineMemberFunction(Prototype(L"C", L"f", 0, {Int(BVSInteger::kFull)}));
  c.DefineMemberFunction(Prototype(L"C", L"bare", BVSPrototypeInfo::kNakedCall, {Int(BVSInteger::kFull)}));
  c.DefineMemberFunction(Prototype(L"C", L"twin", 0, {Int(BVSInteger::kFull)}));
  c.DefineMemberFunction(Prototype(L"C", L"twin", BVSPrototypeInfo::kNakedCall, {Real()}));
  struct Row {
    const wchar_t* name;
    std::uint32_t mode;
    bool naked;
    std::int32_t result;
    std::vector<std::wstring> found;
  } rows[] = {
      {L"plain", 0x1, false, 0, {}},
      {L"fixed", 0x1, false, 1, {L"C::fixed"}},
      {L"shared", 0x1, false, 1, {L"C::shared"}},
      {L"fixed", 0x2, false, 0, {}},
      {L"shared", 0x2, false, 1, {L"C::shared"}},
      {L"f", 0, false, 1, {L"C::f@1"}},
      {L"bare", 0, false, 1, {L"C::bare"}},
      {L"plain", 0, true, 1, {L"C::plain"}},
      {L"twin", 0, false, 1, {L"C::twin"}},
      {L"twin", 0, true, 1, {L"C::twin@1"}},
  };
  for (const Row& row : rows) {
    EPtrObjArray<BVSClassInfo::MemberFunction> list;
    EXPECT_EQ(c.FindMemberFunctions(list, row.name, int32Argument, row.mode, false, 0, row.naked), row.result)
        << Text(EWideString(row.name)) << " " << row.mode;
    std::vector<std::wstring> found;
    for (const BVSClassInfo::MemberFunction* f : list) found.push_back(Text(f->FullName));
    EXPECT_EQ(found, row.found) << Text(EWideString(row.name)) << " " << row.mode;
  }

  // A diamond: D reaches A::m through B and through C.
  BVSClassInfo a, b, cc, d;
  Named(a, L"A");
  a.DefineMemberFunction(Prototype(L"A", L"m", 0, {Int(BVSInteger::kFull)}));
  for (auto [derived, name] : {std::pair{&b, L"B"}, std::pair{&cc, L"C2"}}) {
    derived->SetName(name);
    derived->SetFullName(name);
    derived->AddParentClass(new BVSClassInfo::ParentClass{0, &a});
    derived->BuildInheritance();
  }
  d.SetName(L"D");
  d.SetFullName(L"D");
  d.AddParentClass(new BVSClassInfo::ParentClass{0, &b});
  d.AddParentClass(new BVSClassInfo::ParentClass{0, &cc});
  d.BuildInheritance();
  EPtrObjArray<BVSClassInfo::MemberFunction> list;
  EXPECT_EQ(d.FindMemberFunctions(list, L"m", int32Argument, 0, false, 0, false), 1);
  EXPECT_EQ(list.GetLength(), 1u);
}

// Members whose names share a start with the one asked for, and one whose name holds a zero:
// it is named by the text up to that zero.
TEST(ClassInfo, LookupsCompareWholeNames) {
  EObjArray<BVSTypeInfo> realArgument;
  realArgument.Add(Real());
  BVSClassInfo c;
  Named(c, L"C", BVSClassInfo::kNative);
  for (const wchar_t* name : {L"get", L"gets", L"ge", L"getx", L"Get"}) {
    c.DefineMemberFunction(Prototype(L"C", name, 0, {Real()}));
  }
  c.MemberFunctions.GetAt(3)->Name = EWideString::FromChars(L"get\0x", 5);
  struct Case {
    const wchar_t* name;
    std::vector<std::wstring> found;
  } cases[] = {{L"get", {L"C::get", L"C::getx"}}, {L"gets", {L"C::gets"}}, {L"ge", {L"C::ge"}},
               {L"g", {}}, {L"getsx", {}}, {L"GET", {}}, {L"", {}}};
  for (const Case& k : cases) {
    EPtrObjArray<BVSClassInfo::MemberFunction> list;
    c.FindMemberFunctions(list, k.name, realArgument, 0, false, 0, false);
    std::vector<std::wstring> found;
    for (const BVSClassInfo::MemberFunction* f : list) found.push_back(Text(f->FullName));
    EXPECT_EQ(found, k.found) << Text(EWideString(k.name));
  }
}

TEST(ClassInfo, CastTableKindsFriendsAndCopies) {
  BVSClassInfo c;
  Named(c, L"M");
  c.AddCastInfo(L"Z", new BVSClassInfo::CastInfo{1, 0, -1, 0, 0, nullptr, 0});
  c.AddCastInfo(L"A", new BVSClassInfo::CastInfo{2, 0, -1, 0, 0, nullptr, 0});
  const std::int32_t at = c.AddCastInfo(L"A", new BVSClassInfo::CastInfo{3, 0, -1, 0, 0, nullptr, 0});
  EXPECT_EQ(at, 0);  // an equal name goes in front
  EXPECT_EQ(c.CastTable.GetAt(0)->GetValue()->ObjectIndex, 3u);
  EXPECT_EQ(Text(c.CastTable.GetAt(2)->GetTag()), L"M");
  EXPECT_NE(c.FindCastInfo(L"Z"), nullptr);
  EXPECT_EQ(c.FindCastInfo(L"Q"), nullptr);

  struct KindCase {
    const wchar_t* name;
    std::int32_t kind;
  } kinds[] = {{L"Integer", 4}, {L"iNTEGER", 4}, {L"Integers", 0}, {L"Int", 0}, {L"", 0},
               {L"pointer", 8}, {L"Hash", 3}, {L"reference", 1}, {L"REAL", 5}, {L"Re", 0},
               {L"aRRAY", 2}, {L"strinG", 6}, {L"\u017Ftring", 0}, {L"Rea", 0}, {L"Pointer@", 0}};
  for (const KindCase& k : kinds) {
    BVSClassInfo info;
    info.SetFullName(k.name);
    EXPECT_EQ(info.GetPrimitiveKind(), k.kind) << Text(EWideString(k.name));
  }
  // A full name with a zero inside is compared as the text up to that zero.
  struct ZeroCase {
    const wchar_t* chars;
    std::uint32_t length;
    std::int32_t kind;
  } zeros[] = {{L"Integer\0x", 9, 4}, {L"sTRING\0", 7, 6}, {L"Int\0eger", 9, 0}, {L"Real\0ity", 8, 5}};
  for (const ZeroCase& z : zeros) {
    BVSClassInfo info;
    info.FullName = EWideString::FromChars(z.chars, z.length);
    EXPECT_EQ(info.GetPrimitiveKind(), z.kind) << Text(EWideString(z.chars));
  }

  c.AddFriendClass(L"F");
  c.AddFriendClass(L"F");
  EXPECT_EQ(c.FriendClasses.GetLength(), 1u);
  EXPECT_TRUE(c.IsFriendClass(L"F"));
  c.AddMemberVariable(L"x", Int(BVSInteger::kInt8));
  c.ClearMembers();  // not a namespace: nothing happens
  EXPECT_EQ(c.MemberTypes.GetLength(), 1u);

  // A copy's functions point into its own cast table; surplus functions go.
  c.DefineMemberFunction(Prototype(L"M", L"h", 0, {}));
  BVSClassInfo target;
  Named(target, L"T");
  target.DefineMemberFunction(Prototype(L"T", L"a", 0, {}));
  target.DefineMemberFunction(Prototype(L"T", L"b", 0, {}));
  target = c;
  ASSERT_EQ(target.MemberFunctions.GetLength(), 1u);
  EXPECT_EQ(target.MemberFunctions.GetAt(0)->Cast, target.FindCastInfo(L"M"));
  EXPECT_NE(target.MemberFunctions.GetAt(0)->Cast, c.FindCastInfo(L"M"));
  EXPECT_TRUE(target.IsSameClass(c));
  EXPECT_EQ(target.FriendClasses.GetLength(), 0u);
  target.MemberFunctions.GetAt(0)->Flags |= BVSPrototypeInfo::kConst;  // prototypes now differ
  EXPECT_FALSE(target.IsSameClass(c));
}

TEST(ClassInfo, ParentCycleIsFoundAndCut) {
  BVSClassInfo a, b;
  a.SetName(L"A");
  a.SetFullName(L"A");
  b.SetName(L"B");
  b.SetFullName(L"B");
  a.AddParentClass(new BVSClassInfo::ParentClass{0, &b});
  b.AddParentClass(new BVSClassInfo::ParentClass{0, &a});
  EXPECT_TRUE(a.HasParentCycle());
  a.BuildInheritance();  // terminates
  EXPECT_FALSE(a.CollectDestructors(&a));
  EPtrObjArray<BVSClassInfo::MemberFunction> list;
  EObjArray<BVSTypeInfo> none;
  EXPECT_EQ(a.FindMemberFunctions(list, L"x", none, 0, false, 0, false), 0);
  BVSClassInfo plain;
  Named(plain, L"P");
  EXPECT_FALSE(plain.HasParentCycle());
}

}  // namespace

namespace {

TEST(ClassInfo, OperatorsAndConstructionNeeds) {
  BVSClassInfo c;
  Named(c, L"V", BVSClassInfo::kNakedClass);
  c.AddMemberVariable(L"i", Int(BVSInteger::kInt32));
  EObjArray<BVSTypeInfo> one;
  one.Add(Int(BVSInteger::kFull));
  EPtrObjArray<BVSClassInfo::MemberFunction> list;
  EXPECT_EQ(c.FindBinaryOperator(list, 0, one, false), 0);
  ASSERT_EQ(c.DefineMemberFunction(Prototype(L"V", L"operator +", 0, {Int(BVSInteger::kFull)})), nullptr);
  EXPECT_EQ(c.FindBinaryOperator(list, 0, one, false), 1);
  list.RemoveAll();
  EXPECT_EQ(c.FindSpecialOperator(list, 0, one, false), 0);  // a row without operator
  EXPECT_EQ(c.FindAssignmentOperator(list, -1, one, false, 0), 0);

  // Only integers and no destructor: no calls needed. An own constructor is a need unless
  // left out; a String member needs its object made and released whatever the class defines.
  EXPECT_FALSE(c.NeedsConstructorCall(false));
  EXPECT_FALSE(c.NeedsDestructorCall(true));
  ASSERT_EQ(c.DefineMemberFunction(Prototype(L"V", L"V", 0, {})), nullptr);
  EXPECT_TRUE(c.NeedsConstructorCall(false));
  EXPECT_FALSE(c.NeedsConstructorCall(true));
  c.AddMemberVariable(L"s", Str());
  EXPECT_TRUE(c.NeedsDestructorCall(false));
  EXPECT_TRUE(c.NeedsConstructorCall(true));
  // A class that is not naked answers false and the default.
  BVSClassInfo object;
  Named(object, L"O");
  object.AddMemberVariable(L"s", Str());
  EXPECT_FALSE(object.NeedsConstructorCall(false));
  EXPECT_TRUE(object.NeedsDestructorCall(true));
  EXPECT_FALSE(object.NeedsDestructorCall(false));
}

// A constructor declared for naked calls is a need too; a class with nothing of its own needs
// what its parent needs; an enumeration on Integer needs no destructor whatever it holds.
TEST(ClassInfo, ConstructionNeedsComeFromNakedConstructorsParentsAndNotEnumerations) {
  BVSClassInfo made;
  Named(made, L"M", BVSClassInfo::kNakedClass);
  ASSERT_EQ(made.DefineMemberFunction(Prototype(L"M", L"M", BVSPrototypeInfo::kNakedCall, {})), nullptr);
  EXPECT_TRUE(made.NeedsConstructorCall(false));

  BVSClassInfo parent;
  Named(parent, L"P", BVSClassInfo::kNakedClass);
  ASSERT_EQ(parent.DefineMemberFunction(Prototype(L"P", L"P", 0, {})), nullptr);
  ASSERT_EQ(parent.DefineMemberFunction(Prototype(L"P", L"~P", 0, {})), nullptr);
  BVSClassInfo child;
  child.SetName(L"K");
  child.SetFullName(L"K");
  child.Flags = BVSClassInfo::kNakedClass;
  child.AddParentClass(new BVSClassInfo::ParentClass{0, &parent});
  child.BuildInheritance();
  EXPECT_TRUE(child.NeedsConstructorCall(true)) << "the parent's constructor";
  EXPECT_TRUE(child.NeedsDestructorCall(false)) << "the parent's destructor";
  // The parent is asked itself, not only what the child took over from it.
  BVSClassInfo holder;
  Named(holder, L"H", BVSClassInfo::kNakedClass);
  holder.AddMemberVariable(L"s", Str());
  BVSClassInfo bare;
  Named(bare, L"B", BVSClassInfo::kNakedClass);
  bare.AddParentClass(new BVSClassInfo::ParentClass{0, &holder});
  EXPECT_TRUE(bare.NeedsDestructorCall(false));

  BVSClassInfo integer;
  Named(integer, L"Integer");
  BVSClassInfo choice;
  choice.SetName(L"E");
  choice.SetFullName(L"E");
  choice.Flags = BVSClassInfo::kEnumeration | BVSClassInfo::kNakedClass;
  choice.AddParentClass(new BVSClassInfo::ParentClass{0, &integer});
  choice.BuildInheritance();
  choice.AddMemberVariable(L"s", Str());
  EXPECT_FALSE(choice.NeedsDestructorCall(true));
}

// Arrays held in place: the need of a member array is its element type's need.
TEST(ClassInfo, MemberArraysNeedWhatTheirElementsNeed) {
  const auto arrayOf = [](BVSObject* element, std::int32_t size) {
    auto* array = new BVSArray;
    array->SetDimensions(&size, 1, element);
    return new BVSTypeInfo(0, array);
  };
  BVSClassInfo part;
  Named(part, L"Part", BVSClassInfo::kNakedClass);
  ASSERT_EQ(part.DefineMemberFunction(Prototype(L"Part", L"Part", 0, {})), nullptr);
  ASSERT_EQ(part.DefineMemberFunction(Prototype(L"Part", L"~Part", 0, {})), nullptr);
  ASSERT_TRUE(part.NeedsConstructorCall(false));
  ASSERT_TRUE(part.NeedsDestructorCall(false));

  BVSClassInfo parts;
  Named(parts, L"Parts", BVSClassInfo::kNakedClass);
  parts.AddMemberVariable(L"arr", arrayOf(new BVSStructure(&part), 2));
  EXPECT_TRUE(parts.NeedsConstructorCall(false));
  EXPECT_TRUE(parts.NeedsDestructorCall(false));

  BVSClassInfo texts;
  Named(texts, L"Texts", BVSClassInfo::kNakedClass);
  auto* rows = new BVSArray;
  std::int32_t two = 2;
  rows->SetDimensions(&two, 1, new BVSString(L""));
  texts.AddMemberVariable(L"names", arrayOf(rows, 3));  // String[3][2]
  EXPECT_TRUE(texts.NeedsConstructorCall(false));
  EXPECT_TRUE(texts.NeedsDestructorCall(false));
  // The six handles are laid out in place: the next member starts after them.
  texts.AddMemberVariable(L"after", Int(BVSInteger::kFull));
  EXPECT_EQ(texts.MemberOffsets.GetAt(1), 48);
  EXPECT_EQ(texts.InstanceSize, 56);
}

}  // namespace

namespace {

TEST(ClassInfo, NativeParentLivesInAMemberObject) {
  BVSClassInfo native;
  Named(native, L"Window");
  native.Flags |= BVSClassInfo::kNative;
  BVSClassInfo child;
  child.SetName(L"MyWindow");
  child.SetFullName(L"MyWindow");
  child.AddParentClass(new BVSClassInfo::ParentClass{0, &native});
  child.BuildInheritance();
  // 8 bytes and one object slot from the member, as much again from the inheritance step.
  EXPECT_EQ(child.InstanceSize, 16);
  EXPECT_EQ(child.ObjectMemberCount, 2);
  ASSERT_EQ(child.MemberTypes.GetLength(), 1u);
  EXPECT_EQ(Text(EWideString(child.MemberNames.GetAt(0))), L"Window");
  const BVSTypeInfo* member = child.MemberTypes.GetAt(0);
  EXPECT_EQ(member->GetInnermostClass(), &native);
  EXPECT_EQ(member->Flags & BVSTypeInfo::kNaked, 0u);

  // An instance answers for the native parent with that member's object.
  BVSStructure instance(&child);
  instance.Elements().Add(new BVSStructure(&native));
  EXPECT_EQ(instance.IsTypeOf(L"Window"), instance.Elements().items[0]);

  // A native class deriving from it copies nothing of it.
  BVSClassInfo nativeChild;
  Named(nativeChild, L"NativeChild");
  nativeChild.Flags |= BVSClassInfo::kNative;
  nativeChild.AddParentClass(new BVSClassInfo::ParentClass{0, &native});
  nativeChild.BuildInheritance();
  EXPECT_EQ(nativeChild.MemberTypes.GetLength(), 0u);
  EXPECT_EQ(nativeChild.ObjectMemberCount, 0);
}

}  // namespace
