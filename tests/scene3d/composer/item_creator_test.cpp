/*
 * Runs one item creator for each kind of class record and checks both what it returns and how many
 * objects stay alive. The counted classes share one counter, so an object that a factory made and
 * the creator then refused would show as a leak. The count has to fall back to zero in each row
 * before the next one starts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "scene3d/composer/s3d_item_creator.h"
#include "system/object/s_object.h"

namespace {

using MovenaGL::S3DSceneComposer;

int liveObjects = 0;

class CountedParameter : public S3DSceneComposer::Parameter {
 public:
  CountedParameter() { ++liveObjects; }
  ~CountedParameter() override { --liveObjects; }
};

class CountedObject : public SSystem::SObject {
 public:
  CountedObject() { ++liveObjects; }
  ~CountedObject() override { --liveObjects; }
};

BSLObject *MakeParameter() { return new CountedParameter(); }
BSLObject *MakeObject() { return new CountedObject(); }
BSLObject *MakeNothing() { return nullptr; }

TEST(ItemCreator, CreatesOnlyParameterObjectsOfCreatableClasses) {
  const BSLClassRecord parameterClass{"test::CountedParameter",
                                      &S3DSceneComposer::Parameter::kClassRecord, &MakeParameter};
  // The base record is SObject, so the factory succeeds but its product is not a Parameter.
  const BSLClassRecord objectClass{"test::CountedObject", &SSystem::SObject::kClassRecord,
                                   &MakeObject};
  const BSLClassRecord nothingClass{"test::Nothing", &SSystem::SObject::kClassRecord, &MakeNothing};
  const BSLClassRecord abstractClass{"test::Abstract", &SSystem::SObject::kClassRecord, nullptr};
  struct Row {
    const char *name;
    const BSLClassRecord *record;
    bool created;
  } rows[] = {{"parameter class", &parameterClass, true},
              {"not a parameter: destroyed", &objectClass, false},
              {"factory gives null", &nothingClass, false},
              {"no factory", &abstractClass, false},
              {"no record", nullptr, false}};
  for (const Row &row : rows) {
    S3DSceneComposer::BSLItemCreator creator(row.record);
    std::unique_ptr<S3DSceneComposer::Parameter> item(creator.CreateItem());
    EXPECT_EQ(item != nullptr, row.created) << row.name;
    // A refused object must already be gone here: the test got only null and could not delete it.
    EXPECT_EQ(liveObjects, row.created ? 1 : 0) << row.name;
    // The caller owns an accepted item; for the null rows this does nothing.
    item.reset();
    EXPECT_EQ(liveObjects, 0) << row.name;
  }
  S3DSceneComposer::BSLItemCreator creator(&parameterClass);
  EXPECT_TRUE(creator.IsKindOf(BSL_RUNTIME_CLASS(S3DSceneComposer::ItemCreator)));
  EXPECT_STREQ(creator.GetClassName(), "MovenaGL::S3DSceneComposer::BSLItemCreator");
}

}  // namespace
