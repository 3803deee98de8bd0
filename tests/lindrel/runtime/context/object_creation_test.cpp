// How the context creates values: by kind code and built-in name, by system class and image
// class, the constructor search, from type objects (with the nesting cap), and as structures.
#include <memory>
#include <string>

#include "context/context_fixture.h"
#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_buffer_structure.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/types/bvs_type_info.h"

namespace context_test {
namespace {

class ObjectCreation : public ContextTest {};

TEST_F(ObjectCreation, KindsAndBuiltInNames) {
  struct Case {
    const char *name;
    uint32_t kind;
    const wchar_t *typeName;
    int32_t expectedKind;
    int64_t range;  // integers only
  };
  const Case cases[] = {
      {"uint8 in lower case", 0, L"uint8", BVSKind::kInteger, 0xFF},
      {"INT16", 0, L"INT16", BVSKind::kInteger, BVSInteger::kInt16},
      {"Boolean", 0, L"Boolean", BVSKind::kInteger, BVSInteger::kBoolean},
      {"Integer", 0, L"Integer", BVSKind::kInteger, BVSInteger::kFull},
      {"kind 11", 11, nullptr, BVSKind::kInteger, BVSInteger::kInt8},
      {"kind 16", 16, nullptr, BVSKind::kInteger, BVSInteger::kUInt32},
      {"kind 7", 7, nullptr, BVSKind::kInteger, BVSInteger::kFull},
      {"Array", 0, L"array", BVSKind::kArray, 0},
      {"Hash", 0, L"Hash", BVSKind::kHash, 0},
      {"Object", 0, L"Object", BVSKind::kReference, 0},
      {"Real", 0, L"Real", BVSKind::kReal, 0},
      {"kind 20", 20, nullptr, BVSKind::kReal, 0},
      {"String", 0, L"String", BVSKind::kString, 0},
      {"Pointer", 0, L"Pointer", BVSKind::kPointer, 0},
      {"PointerReference", 0, L"PointerReference", BVSKind::kPointerReference, 0},
      {"kind 9 goes on to the system classes", 9, L"Buffer", BVSKind::kBuffer, 0},
      {"system class in lower case", 0, L"buffer", BVSKind::kBuffer, 0},
      {"Global", 0, L"Global", BVSKind::kArray, 0},
  };
  for (const Case &c : cases) {
    int32_t constructor = 0;
    std::unique_ptr<BVSObject> object(context.CreateObject(c.kind, c.typeName, &constructor));
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(object->GetKind(), c.expectedKind) << c.name;
    EXPECT_EQ(constructor, -1) << c.name;
    if (c.expectedKind == BVSKind::kInteger) {
      auto *integer = static_cast<BVSInteger *>(object.get());
      EXPECT_EQ(integer->GetMask(), c.range) << c.name;
      EXPECT_EQ(integer->GetValue(), 0) << c.name;
    }
  }
}

TEST_F(ObjectCreation, UnknownNamesNeedTheirConstructorFunction) {
  Bind(LegacyAssembler().Return(1));
  ASSERT_TRUE(image.AddFunction(L"Point::Point", 0x40, 0x10) == nullptr);
  int32_t constructor = 0;
  EXPECT_EQ(context.CreateObject(0, L"Nothing", &constructor), nullptr);
  EXPECT_EQ(constructor, -1);

  std::unique_ptr<BVSObject> point(context.CreateObject(0, L"Point", &constructor));
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(constructor, 0x40);
  auto *structure = dynamic_cast<BVSStructure *>(point.get());
  ASSERT_NE(structure, nullptr);
  EXPECT_FALSE(structure->IsStatic());
  EXPECT_EQ(structure->GetCount(), 0u);
  EXPECT_EQ(structure->GetTypeName(), context.FindNamedString(L"Point"));  // interned
}

TEST_F(ObjectCreation, TypeObjectsGiveNewObjects) {
  BVSInteger byte(7, 0xFF);
  std::unique_ptr<BVSObject> made;
  BVSObject *out = nullptr;
  ASSERT_EQ(context.CreateObjectFromType(&out, &byte), nullptr);
  made.reset(out);
  auto *integer = dynamic_cast<BVSInteger *>(made.get());
  ASSERT_NE(integer, nullptr);
  EXPECT_NE(integer, &byte);
  EXPECT_EQ(integer->GetValue(), 7);
  EXPECT_EQ(integer->GetMask(), 0xFF);

  BVSString text(L"abc");
  ASSERT_EQ(context.CreateObjectFromType(&out, &text), nullptr);
  made.reset(out);
  EXPECT_STREQ(static_cast<BVSString *>(made.get())->GetText(), L"abc");

  BVSArray array;
  array.SetTemplate(new BVSReal(1.5));
  array.SetDeclaredSize(3);
  array.Elements().Add(new BVSInteger(4));
  ASSERT_EQ(context.CreateObjectFromType(&out, &array), nullptr);
  made.reset(out);
  auto *copy = static_cast<BVSArray *>(made.get());
  ASSERT_NE(copy->GetTemplate(), nullptr);
  EXPECT_NE(copy->GetTemplate(), array.GetTemplate());
  EXPECT_EQ(copy->GetDeclaredSize(), 3u);
  ASSERT_EQ(copy->GetCount(), 1u);
  EXPECT_NE(copy->Elements().GetAt(0), array.Elements().GetAt(0));

  EXPECT_STREQ(context.CreateObjectFromType(&out, nullptr), BVSContext::kVoidObject);
  EXPECT_EQ(out, nullptr);
  BVSBuffer buffer;
  EXPECT_STREQ(context.CreateObjectFromType(&out, &buffer), BVSContext::kInvalidTypeInfo);
  EXPECT_EQ(out, nullptr);
}

// A type object that names an unbound structure: made by its name, its constructor run with a
// reference to it; a name that gives nothing fails with the name in the message.
TEST_F(ObjectCreation, TypesByNameRunTheirConstructor) {
  Bind(LegacyAssembler().Op(0));
  context.UseLegacyHandlers(HaltingHandlers());
  const uint32_t main = image.FindFunction(L"main")->entry.address;
  ASSERT_TRUE(image.AddFunction(L"Point::Point", main, 0x10) == nullptr);

  BVSStructure point(L"Point");
  BVSObject *out = nullptr;
  ASSERT_EQ(context.CreateObjectFromType(&out, &point), nullptr);
  std::unique_ptr<BVSObject> made(out);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made.get(), &point);
  ASSERT_EQ(context.arguments.GetCount(), 1u) << "the constructor ran with one argument";
  auto *self = dynamic_cast<BVSReference *>(context.arguments.Elements().GetAt(0));
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->GetTarget(), made.get());
  context.ClearArguments();

  BVSStructure nothing(L"Nothing");
  EXPECT_STREQ(context.CreateObjectFromType(&out, &nothing), "Nothing オブジェクトの生成に失敗しました。");
  EXPECT_EQ(out, nullptr);
}

TEST_F(ObjectCreation, ClassWithAMemberOfItsOwnClassFailsWithAMessage) {
  Bind(LegacyAssembler().Return(1));
  BVSClassInfo *loop = AddClass(L"Loop", 0);
  loop->AddMemberVariable(L"next", new BVSTypeInfo(0, new BVSStructure(loop)));

  EXPECT_EQ(context.CreateClassObject(loop), nullptr);
  BVSStructure type(loop);
  BVSObject *out = nullptr;
  EXPECT_STREQ(context.CreateObjectFromType(&out, &type),
               "Loop クラスオブジェクトの生成に失敗しました。");
  EXPECT_EQ(out, nullptr);
}

TEST_F(ObjectCreation, ClassesGiveStructuresEnumerationsAndNakedImages) {
  Bind(LegacyAssembler().Return(1).U8(0xAA).U8(0xBB).U8(0xCC));
  BVSClassInfo *integer = AddClass(L"Integer", BVSClassInfo::kNative);
  BVSClassInfo *level = AddClass(L"Level", BVSClassInfo::kEnumeration);
  auto *parent = new BVSClassInfo::ParentClass();
  parent->Class = integer;
  level->AddParentClass(parent);
  BVSClassInfo *pair = AddClass(L"Pair", 0);
  pair->AddMemberVariable(L"a", new BVSTypeInfo(0, new BVSInteger(1)));
  pair->AddMemberVariable(L"b", new BVSTypeInfo(0, new BVSString(L"two")));
  BVSClassInfo *naked = AddClass(L"Bytes", BVSClassInfo::kNakedClass);
  naked->InstanceSize = 3;
  naked->InitialImageAddress = 2;
  BVSClassInfo *none = AddClass(L"NoInstances", BVSClassInfo::kNoStructure);

  std::unique_ptr<BVSObject> enumeration(context.CreateClassObject(level));
  ASSERT_NE(enumeration, nullptr);
  EXPECT_EQ(enumeration->GetKind(), BVSKind::kInteger);
  EXPECT_EQ(static_cast<BVSInteger *>(enumeration.get())->GetMask(), BVSInteger::kFull);

  std::unique_ptr<BVSObject> record(context.CreateClassObject(pair));
  auto *structure = dynamic_cast<BVSStructure *>(record.get());
  ASSERT_NE(structure, nullptr);
  EXPECT_EQ(structure->GetClassInfo(), pair);
  ASSERT_EQ(structure->GetCount(), 2u);
  EXPECT_EQ(static_cast<BVSInteger *>(structure->Elements().GetAt(0))->GetValue(), 1);
  EXPECT_STREQ(static_cast<BVSString *>(structure->Elements().GetAt(1))->GetText(), L"two");

  std::unique_ptr<BVSObject> bytes(context.CreateStructureObject(naked));
  auto *buffer = dynamic_cast<BVSBufferStructure *>(bytes.get());
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->GetLength(), 3);
  EXPECT_EQ(buffer->GetData()[0], 0xAA);
  EXPECT_EQ(buffer->GetData()[2], 0xCC);
  naked->InitialImageAddress = 3;  // the code holds only two of the three bytes
  EXPECT_EQ(context.CreateStructureObject(naked), nullptr);

  EXPECT_EQ(context.CreateStructureObject(none), nullptr);
  EXPECT_EQ(context.CreateStructureOrEmpty(L"NoInstances"), nullptr);
  std::unique_ptr<BVSStructure> empty(context.CreateStructureOrEmpty(L"Elsewhere"));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->IsStatic());
}

}  // namespace
}  // namespace context_test
