/*
 * Holds what one scene asset was loaded from and the object it became, and registers the runtime
 * classes of the container and of the two procedure bases. The texts and options are copied at
 * construction. The resource is reached through the inherited reference, and a procedure handed
 * over later is owned until it is replaced or the container dies.
 */
#include "scene3d/composer/resource/s3d_resource_container.h"

#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "system/object/s_smart_object.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ResourceContainer,
                            "MovenaGL::S3DSceneComposer::ResourceContainer", SSystem::SSyncReference)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ResourceProcedure,
                            "MovenaGL::S3DSceneComposer::ResourceProcedure", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ImageRsrcProcedure,
                            "MovenaGL::S3DSceneComposer::ImageRsrcProcedure",
                            S3DSceneComposer::ResourceProcedure)

S3DSceneComposer::ResourceContainer::ResourceContainer(SSystem::SObject *wrapped,
                                                       const wchar_t *kindName,
                                                       const wchar_t *sourcePath,
                                                       const wchar_t *pathText,
                                                       const SSystem::SXMLDocument *optionsElement) {
  if (kindName != nullptr) kind.AssignWide(kindName);
  if (sourcePath != nullptr) source.AssignWide(sourcePath);
  if (pathText != nullptr) path.AssignWide(pathText);
  if (optionsElement != nullptr) options.CopyFrom(*optionsElement);
  if (wrapped != nullptr) Attach(wrapped);
}

// The procedure goes first, so its destructor runs while the container still refers to the
// resource.
S3DSceneComposer::ResourceContainer::~ResourceContainer() {
  delete procedure;
  procedure = nullptr;
  Detach();
}

BSLObject *S3DSceneComposer::ResourceContainer::GetObject() const {
  auto *smart = BSLCast<SSystem::SSmartObject>(static_cast<BSLObject *>(GetTarget()));
  if (smart == nullptr) return GetTarget();
  return smart->GetWrappedObject();
}

// Passing the procedure already held deletes nothing but marks it pending again; passing null
// deletes the held one and clears the mark.
void S3DSceneComposer::ResourceContainer::SetProcedure(ResourceProcedure *next) {
  if (procedure != next) delete procedure;
  procedure = next;
  procedurePending = next != nullptr;
}

}  // namespace MovenaGL
