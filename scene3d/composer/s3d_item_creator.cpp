/*
 * Turns a class record's create function into new caller-owned objects, either narrowed to
 * Parameter or passed on as any BSLObject, with null for a record that cannot create.
 */
#include "scene3d/composer/s3d_item_creator.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ItemCreator,
                            "MovenaGL::S3DSceneComposer::ItemCreator", SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::BSLItemCreator,
                            "MovenaGL::S3DSceneComposer::BSLItemCreator",
                            S3DSceneComposer::ItemCreator)

S3DSceneComposer::Parameter *S3DSceneComposer::BSLItemCreator::CreateItem() {
  if (record_ == nullptr || record_->create == nullptr) return nullptr;
  BSLObject *object = record_->create();
  if (object == nullptr) return nullptr;
  Parameter *parameter = BSLCast<Parameter>(object);
  // No caller ever sees an object that failed the cast, so it would leak if it were not freed
  // here.
  if (parameter == nullptr) delete object;
  return parameter;
}

BSLObject *S3DSceneComposer::ItemCreator::CreateObject() { return CreateItem(); }

BSLObject *S3DSceneComposer::BSLItemCreator::CreateObject() {
  if (record_ == nullptr || record_->create == nullptr) return nullptr;
  return record_->create();
}

}  // namespace MovenaGL
