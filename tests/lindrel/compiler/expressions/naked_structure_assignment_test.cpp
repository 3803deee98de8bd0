// A naked structure assigned without an assignment operator of its own: the bytes of the class
// are copied with "memmove"; a class with virtual members is still copied, with a warning, and
// a structure that is not naked cannot be copied in naked mode.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/compiler/encoder/operand_location.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "tests/lindrel/compiler/expressions/objects_fixture.h"

using objectstest::AddClass;
using objectstest::AddMember;
using objectstest::Fixture;

namespace {

constexpr char kVirtualCopy[] =
    "仮想関数をメンバに持つ構造体のデフォルトの複製処理を行っています（構築関数の記述が推奨されます）";

// Two naked structure operands of `info`, held in the first two temporary registers.
struct Operands {
  Operands(Fixture& f, BVSClassInfo* info)
      : left(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(info))),
        right(BVSTypeInfo::kNaked, MakeTypeReference(new BVSStructure(info))) {
    OperandLocation::SetInRegister(left, f.c.AllocTempRegister());
    OperandLocation::SetInRegister(right, f.c.AllocTempRegister());
  }
  BVSTypeInfo left;
  BVSTypeInfo right;
};

}  // namespace

TEST(NakedStructureAssignment, CopiesTheClassSizeWithMemmove) {
  const struct {
    const char* name;
    std::uint32_t flags;
    bool virtualMember;
    const char* message;
    const char* warning;
  } rows[] = {
      {"plain", BVSClassInfo::kStructure | BVSClassInfo::kNakedClass, false, "", ""},
      {"virtual member", BVSClassInfo::kStructure | BVSClassInfo::kNakedClass, true, "", kVirtualCopy},
      {"not naked", BVSClassInfo::kStructure, false, "naked モードで naked でない構造体の代入です", ""},
  };
  for (const auto& row : rows) {
    Fixture f(true);
    BVSClassInfo* pair = AddClass(f.image, L"Pair", row.flags, 24);
    if (row.virtualMember) AddMember(*pair, L"Area", true)->Flags |= BVSPrototypeInfo::kVirtual;
    Operands o(f, pair);
    BVSTypeInfo dest;
    const char* message = f.c.CompileAssignment(dest, o.left, o.right, -1, false);
    EXPECT_EQ(std::string(message != nullptr ? message : ""), row.message) << row.name;
    std::string warnings;
    for (const auto& w : f.c.warnings) warnings += w.message;
    EXPECT_EQ(warnings, row.warning) << row.name;
    if (message != nullptr) {
      EXPECT_EQ(f.Bytes(), "") << row.name << ": nothing is written";
      continue;
    }
    // The size of the class in the third register, then the call with the three.
    BVSExecutionImageCompiler tail;
    tail.EmitMoveImmediate(20, 24);
    tail.EmitPushRange(18, 3);
    tail.EmitSyscall(L"memmove");
    tail.EmitAddSP(24);
    const std::string code = f.Bytes();
    const std::string expected = objectstest::Hex(objectstest::CodeFrom(tail, 0));
    ASSERT_GE(code.size(), expected.size()) << row.name << ": " << code;
    EXPECT_EQ(code.substr(code.size() - expected.size()), expected) << row.name << ": " << code;
  }
}
