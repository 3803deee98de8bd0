// Factories through which the composition manager makes items, controllers and resource
// procedures by tag: the interface, and the creator of a native class by its class record.
#pragma once

#include "scene3d/composer/parameter/s3d_parameter.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class S3DSceneComposer::ItemCreator : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(ItemCreator)

 public:
  // A new object the caller owns, or null.
  virtual Parameter *CreateItem() = 0;
  // A new object of any class, for registries whose objects are not parameter objects (the
  // resource procedures): the item by default.
  virtual BSLObject *CreateObject();
};

class S3DSceneComposer::BSLItemCreator : public S3DSceneComposer::ItemCreator {
  BSL_DECLARE_RUNTIME_CLASS(BSLItemCreator)

 public:
  // The record is static and not owned.
  explicit BSLItemCreator(const BSLClassRecord *record) : record_(record) {}

  // Null when the class cannot be created or its objects are not parameter objects (such an
  // object is destroyed).
  Parameter *CreateItem() override;
  BSLObject *CreateObject() override;
  const BSLClassRecord *GetClassRecord() const { return record_; }

 private:
  const BSLClassRecord *record_;
};

}  // namespace MovenaGL
