// One asset of a scene's resource table: a synchronised reference to the smart object that
// wraps the loaded object, with the asset's kind, resolved source, path text, options and the
// procedure that builds it, if any. Type questions the container does not answer for itself go
// to the wrapped object.
#pragma once

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class S3DSceneComposer::ResourceContainer : public SSystem::SSyncReference {
  BSL_DECLARE_RUNTIME_CLASS(ResourceContainer)

 public:
  // `wrapped` is the smart object over the resource (may be null); null texts stay empty;
  // the options are copied.
  ResourceContainer(SSystem::SObject *wrapped, const wchar_t *kind, const wchar_t *source,
                    const wchar_t *path, const SSystem::SXMLDocument *options);
  ResourceContainer(const ResourceContainer &) = delete;
  ResourceContainer &operator=(const ResourceContainer &) = delete;
  ~ResourceContainer() override;

  // The resource object itself (the smart object's wrapped object), or null.
  BSLObject *GetObject() const;
  // Takes the procedure (deleting one held before) and marks the container pending.
  void SetProcedure(ResourceProcedure *procedure);

  SSystem::SString kind;
  SSystem::SString source;
  SSystem::SString path;
  SSystem::SXMLDocument options;
  ResourceProcedure *procedure = nullptr;  // owned
  bool procedurePending = false;
};

}  // namespace MovenaGL
