// The shaping of new typed Array and Hash objects after their type.
#include <gtest/gtest.h>

#include <string>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/compiler/expressions/objects_fixture.h"

using objectstest::Fixture;

namespace {

BVSArray* ArrayOf(BVSObject* element, std::uint32_t size) {
  auto* array = new BVSArray;
  array->SetTemplate(element);
  array->SetDeclaredSize(size);
  return array;
}

const std::string kNewInteger = "02 00 04 00 00 00 00 ";

}  // namespace

TEST(ContainerSetup, ArrayLevelsGiveTheirSizesOutermostFirst) {
  const struct {
    BVSArray* type;
    std::string bytes;
  } rows[] = {
      // Integer[3][4]: a new Integer, ExOperate 0 with 2 levels, 3 and 4.
      {ArrayOf(ArrayOf(new BVSInteger(0), 4), 3),
       kNewInteger + "0F 00 02 00 00 00 03 00 00 00 04 00 00 00 "},
      // An unsized outer level keeps its "not given" mark.
      {ArrayOf(ArrayOf(new BVSInteger(0), 2), BVSArray::kUnbounded),
       kNewInteger + "0F 00 02 00 00 00 00 00 00 80 02 00 00 00 "},
      // Without element type nothing is applied.
      {ArrayOf(nullptr, 5), ""},
  };
  for (const auto& row : rows) {
    Fixture f(false);
    EXPECT_EQ(f.c.EmitArraySetup(row.type), nullptr);
    EXPECT_EQ(f.Bytes(), row.bytes);
    delete row.type;
  }
}

TEST(ContainerSetup, ArrayOwnElementsAreAppendedInOrder) {
  Fixture f(false);
  BVSArray type;
  type.Elements().Add(new BVSInteger(5));
  type.Elements().Add(nullptr);  // an empty place adds nothing
  type.Elements().Add(new BVSInteger(6));
  EXPECT_EQ(f.c.EmitArraySetup(&type), nullptr);
  // Each element loaded and appended with Store 0.
  EXPECT_EQ(f.Bytes(), "02 00 04 05 00 00 00 03 00 02 00 04 06 00 00 00 03 00 ");
}

TEST(ContainerSetup, HashMembersAreStoredInOrder) {
  Fixture f(false);
  BVSHash type;
  type.SetTemplate(new BVSInteger(0));
  type.SetAt(L"a", new BVSInteger(0));
  type.SetAt(L"b", new BVSString(L""));
  EXPECT_EQ(f.c.EmitHashSetup(&type), nullptr);
  const std::string bytes = f.Bytes();
  // The element prototype first: a new Integer and ExOperate 1.
  EXPECT_EQ(bytes.substr(0, 27), kNewInteger + "0F 01 ");
  // Per member: a copy of the hash, Element by name, the new value, Store 0xFF, Free.
  std::size_t groups = 0;
  for (std::size_t at = bytes.find("02 01 04 FF FF FF FF 0A 06 "); at != std::string::npos;
       at = bytes.find("02 01 04 FF FF FF FF 0A 06 ", at + 1)) {
    ++groups;
  }
  EXPECT_EQ(groups, 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 9), "03 FF 01 ");
}

// Each member is reached by its own name; a member without a type and a type that is no
// container of the kind asked for write nothing.
TEST(ContainerSetup, HashMembersAreReachedByNameAndUntypedOnesSkipped) {
  Fixture f(false);
  std::size_t before = 0;
  auto setup = [&](const wchar_t* name) {
    BVSHash type;
    type.SetAt(name, new BVSInteger(0));
    EXPECT_EQ(f.c.EmitHashSetup(&type), nullptr);
    const std::string all = f.Bytes();
    const std::string added = all.substr(before);
    before = all.size();
    return added;
  };
  const std::string a = setup(L"a");
  EXPECT_NE(setup(L"b"), a) << "another name, another reference";
  EXPECT_EQ(setup(L"a"), a);
  before = 0;
  f.start = f.c.Output->GetCodeLength();
  BVSHash untyped;
  untyped.SetAt(L"n", nullptr);
  EXPECT_EQ(f.c.EmitHashSetup(&untyped), nullptr);
  BVSInteger notAContainer(0);
  EXPECT_EQ(f.c.EmitArraySetup(&notAContainer), nullptr);
  EXPECT_EQ(f.c.EmitHashSetup(&notAContainer), nullptr);
  EXPECT_EQ(f.Bytes(), "");
}

TEST(ContainerSetup, NakedCodeHasNoObjectContainers) {
  Fixture f(true);
  BVSArray array;
  BVSHash hash;
  EXPECT_STREQ(f.c.EmitArraySetup(&array), "object 配列は naked モードでは生成出来ません");
  EXPECT_STREQ(f.c.EmitHashSetup(&hash), "object 配列は naked モードでは生成出来ません");
}

TEST(ContainerSetup, DeclaredLocalArrayIsShapedAfterItsCreation) {
  Fixture f(false);
  BVSArray* type = ArrayOf(new BVSInteger(0), 3);
  EXPECT_EQ(f.c.EmitNewVariable(1, L"a", type), nullptr);
  const std::string bytes = f.Bytes();
  // NewVariable local Array "a", then the shape.
  EXPECT_EQ(bytes.substr(0, 9), "00 01 02 ");
  EXPECT_NE(bytes.find("0F 00 01 00 00 00 03 00 00 00 "), std::string::npos);
  delete type;
}
