// Member-function calls of structures in a context bound to an image: functions named after a
// dynamic structure's type, the class's member functions of static ones, native members
// reached through a receiver member, the entry of a call inside the running context, and the
// structures the context creates.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "context/context_fixture.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_buffer_structure.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_class_info.h"
#include "lindrel/runtime/types/bvs_type_info.h"
#include "support/log_capture.h"

namespace {

using context_test::ContextTest;
using runtime_test::LegacyAssembler;

// The record's object (read out of the packed record, never bound by reference).
BVSObject *ObjectOf(const MemberFunctionHandle &handle) { return handle.Object(); }

int64_t IntegerOf(BVSObject *object) {
  return object != nullptr && object->GetKind() == BVSKind::kInteger
             ? static_cast<BVSInteger *>(object)->GetValue()
             : -999;
}

BVSClassInfo::MemberFunction *AddMemberFunction(BVSClassInfo &c, const wchar_t *name,
                                                BVSClassInfo::CastInfo *cast, uint64_t entry) {
  auto *function = new BVSClassInfo::MemberFunction();
  function->Name = name;
  function->DefiningClass = c.FullName;
  function->Cast = cast;
  function->Kind = 1;
  function->MemberCount = -1;
  function->FunctionEntry = entry;
  c.MemberFunctions.Add(function);
  c.MemberFunctionNames.AddTag(name);
  return function;
}

// "main" at 0; T::draw and ::solo begin with a namespace entry, T::broken does not.
class StructureCalls : public ContextTest {
 protected:
  void SetUp() override {
    LegacyAssembler code;
    code.EnterNamespace(u"main").Return(1);
    code.Here("draw").EnterNamespace(u"T::draw").Return(1);
    code.Here("broken").Return(1);
    code.Here("initial").U8(0x11).U8(0x22).U8(0x33).U8(0x44);
    ASSERT_TRUE(LoadImage(code.Image({{u"main", "", 0x10},
                                      {u"T::draw", "draw", 0x10},
                                      {u"T::broken", "broken", 0x10},
                                      {u"::solo", "draw", 0x10}})));
    ASSERT_EQ(context.InitializeContext(&image, false), nullptr);
    draw = image.FindFunction(L"T::draw")->entry.address;
    broken = image.FindFunction(L"T::broken")->entry.address;
    initial = code.Position() - 4;
  }
  uint32_t draw = 0, broken = 0, initial = 0;
};

TEST_F(StructureCalls, DynamicStructuresCallTheirTypesFunctions) {
  BVSStructure t(L"T");
  int32_t address = -1;
  ASSERT_EQ(t.ResolveMemberFunction(&context, &address, L"draw"), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(address), draw);
  MemberFunctionHandle handle{};
  ASSERT_EQ(t.GetMemberFunction(&context, &handle, L"draw"), nullptr);
  EXPECT_EQ(handle.kind, 1u);
  EXPECT_EQ(ObjectOf(handle), &t);
  EXPECT_EQ(static_cast<uint32_t>(handle.functionIndex), draw);
  EXPECT_EQ(handle.memberCount, -1);
  ASSERT_EQ(t.GetMemberFunctionAt(&context, &handle, 12345), nullptr);  // any index
  EXPECT_EQ(handle.kind, 0u);
  EXPECT_EQ(handle.functionIndex, 12345);
  EXPECT_STREQ(t.ResolveMemberFunction(&context, &address, L"fill"),
               "構造体の定義されていない関数を呼び出しています。");
  EXPECT_STREQ(t.GetMemberFunction(&context, &handle, L"fill"),
               "構造体の定義されていない関数を呼び出しています。");

  // Without a type name the function is "::" and the member name.
  BVSStructure anonymous;
  ASSERT_EQ(anonymous.ResolveMemberFunction(&context, &address, L"solo"), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(address), draw);

  // A context without an image has no functions.
  BVSContext unbound;
  EXPECT_STREQ(t.ResolveMemberFunction(&unbound, &address, L"draw"), "実行イメージのない関数呼び出しです。");
  EXPECT_STREQ(t.GetMemberFunction(&unbound, &handle, L"draw"), "実行イメージのない関数呼び出しです。");
}

TEST_F(StructureCalls, ParentAnswersWithItsClassFunctions) {
  BVSClassInfo c;
  c.SetFullName(L"C");
  AddMemberFunction(c, L"spin", nullptr, 0x40);
  auto *parent = new BVSStructure(&c);
  BVSStructure child(L"T");
  child.AddMember(L"parent", parent);
  MemberFunctionHandle handle{};
  ASSERT_EQ(child.GetMemberFunction(&context, &handle, L"spin"), nullptr);
  EXPECT_EQ(ObjectOf(handle), parent);
  EXPECT_EQ(handle.kind, 1u);
  EXPECT_EQ(handle.functionIndex, 0x40);
  EXPECT_STREQ(parent->GetMemberFunction(&context, &handle, L"draw"),
               "定義されていないクラスのメンバ関数を呼び出しています。");
  EXPECT_STREQ(parent->GetMemberFunctionAt(&context, &handle, 1),
               "定義されていないクラスのメンバ関数を呼び出しています。");
}

TEST_F(StructureCalls, NativeMembersGoToTheReceiver) {
  BVSClassInfo native, c;
  native.SetFullName(L"Native");
  native.Flags = BVSClassInfo::kNative;
  c.SetFullName(L"C");
  auto *cast = new BVSClassInfo::CastInfo{0, 0, -1, 0, 0, &native, 0};
  c.AddCastInfo(L"Native", cast);
  AddMemberFunction(c, L"GetLength", cast, 0)->ObjectIndex = 0;
  AddMemberFunction(c, L"Bogus", cast, 0)->ObjectIndex = 0;
  AddMemberFunction(c, L"Lost", cast, 0)->ObjectIndex = 5;

  BVSString text(L"abc");
  auto *inner = new BVSReference(&text);
  auto *outer = new BVSReference();
  outer->SetReference(inner, &context);
  BVSStructure s(&c);
  s.Elements().Add(outer);
  s.Elements().Add(inner);

  MemberFunctionHandle handle{};
  ASSERT_EQ(s.GetMemberFunction(&context, &handle, L"GetLength"), nullptr);
  int32_t expected = -1;
  ASSERT_EQ(text.ResolveMemberFunction(&context, &expected, L"GetLength"), nullptr);
  EXPECT_EQ(handle.kind, 0u);
  EXPECT_EQ(ObjectOf(handle), &text);
  EXPECT_EQ(handle.functionIndex, expected);
  EXPECT_EQ(handle.memberCount, -1);

  LogCapture log;
  const char *message = s.GetMemberFunctionAt(&context, &handle, 1);
  int32_t unused = -1;
  EXPECT_STREQ(message, text.ResolveMemberFunction(&context, &unused, L"Bogus"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("LegacyLindrel: Unimplemented native member: C::Bogus (receiver String)"),
            std::string::npos);
  EXPECT_STREQ(s.GetMemberFunction(&context, &handle, L"Lost"), "Native member has no receiver");
}

TEST_F(StructureCalls, InvokeLeavesTheContextAtTheEntry) {
  BVSStructure t(L"T");
  context.objectStack.PushBlock(L"caller");
  context.ip = 77;
  BVSInteger target(9);
  auto *number = new BVSInteger(5);
  auto *reference = new BVSReference(&target);
  ObjectList arguments;
  arguments.Add(number);
  arguments.Add(reference);
  ASSERT_EQ(t.InvokeMemberFunction(&context, static_cast<int32_t>(draw), arguments), nullptr);
  EXPECT_EQ(context.ip, draw);
  ObjectList &stack = context.objectStack.Elements();
  ASSERT_GE(stack.count, 1u);
  EXPECT_EQ(IntegerOf(stack.items[stack.count - 1]), 77);
  EXPECT_NE(context.objectStack.GetBlock(0)->flags & BVSStack::EStackBlock::kFrameBegins, 0u);
  ObjectList &copied = context.arguments.Elements();
  ASSERT_EQ(copied.count, 2u);
  EXPECT_NE(copied.items[0], number);
  EXPECT_EQ(IntegerOf(copied.items[0]), 5);
  EXPECT_EQ(FollowReferences(copied.items[1]), &target);
  arguments.DeleteAll();

  // The context's own arguments stay as they are.
  BVSObject *first = copied.items[0];
  ASSERT_EQ(t.InvokeMemberFunction(&context, static_cast<int32_t>(draw), copied), nullptr);
  EXPECT_EQ(context.arguments.Elements().items[0], first);

  // An address that is no function entry: refused after the return address and the move.
  for (uint32_t bad : {broken, 0x7FFFFFFFu}) {
    const uint32_t depth = stack.count;
    context.ip = 55;
    EXPECT_STREQ(t.InvokeMemberFunction(&context, static_cast<int32_t>(bad), copied), "不正な関数エントリです。");
    EXPECT_EQ(context.ip, bad);
    EXPECT_EQ(stack.count, depth + 1);
    EXPECT_EQ(IntegerOf(stack.items[stack.count - 1]), 55);
  }

  // A naked-memory structure enters the same way and leaves the arguments alone.
  BVSClassInfo pack;
  pack.SetFullName(L"T");
  pack.Flags = BVSClassInfo::kNakedClass;
  BVSBufferStructure bytes(&pack);
  int32_t address = -1;
  ASSERT_EQ(bytes.ResolveMemberFunction(&context, &address, L"draw"), nullptr);
  EXPECT_EQ(static_cast<uint32_t>(address), draw);
  EXPECT_STREQ(bytes.ResolveMemberFunction(&context, &address, L"fill"),
               "構造体の定義されていない関数を呼び出しています。");
  EXPECT_STREQ(bytes.InvokeMemberFunction(&context, static_cast<int32_t>(broken), arguments),
               "不正な関数エントリです。");
}

TEST_F(StructureCalls, CreatedStructures) {
  // A naked class starts from its initial image in the code.
  BVSClassInfo pack;
  pack.SetFullName(L"Pack");
  pack.Flags = BVSClassInfo::kNakedClass;
  pack.InstanceSize = 4;
  pack.InitialImageAddress = initial;
  BVSStructureInterface *made = context.CreateStructure(&pack);
  ASSERT_NE(made, nullptr);
  std::unique_ptr<BVSObject> owner(made->GetStructureObject());
  auto *bytes = static_cast<BVSBufferStructure *>(owner.get());
  ASSERT_EQ(bytes->GetLength(), 4);
  EXPECT_EQ(std::memcmp(bytes->GetData(), "\x11\x22\x33\x44", 4), 0);
  // An initial image that would run past the code makes no instance.
  pack.InitialImageAddress = initial + 2;
  EXPECT_EQ(context.CreateStructure(&pack), nullptr);

  // A class holding itself as a member cannot be made, and says so without a crash.
  auto *self = new BVSClassInfo();
  self->SetFullName(L"Self");
  image.AddClassInfo(self);
  self->AddMemberVariable(L"again", new BVSTypeInfo(0, new BVSStructure(self)));
  EXPECT_EQ(context.CreateStructure(self), nullptr);
  BVSObject *out = nullptr;
  BVSStructure asType(self);
  EXPECT_NE(context.CreateObjectFromType(&out, &asType), nullptr);
  EXPECT_EQ(out, nullptr);

  // A name no class has gives an empty dynamic structure of that name.
  made = context.CreateStructureByName(L"Loose");
  ASSERT_NE(made, nullptr);
  std::unique_ptr<BVSObject> loose(made->GetStructureObject());
  EXPECT_EQ(std::wstring(loose->GetTypeName()), L"Loose");
  EXPECT_FALSE(static_cast<BVSStructure *>(loose.get())->IsStatic());
}

}  // namespace
