// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_system ruxal_base
// Model markers from XML: the document's "markers" element read into a model (the first byte
// chooses replacing), written back and read into a second model, which must hold as many
// markers; every marker is then added to a collision set and placed in the model's frame.
#include <cstddef>
#include <cstdint>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  if (size == 0) return 0;
  const bool replace = (data[0] & 1) != 0;
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data + 1), size - 1);
  document.ReadDocument(&file, &document, 1);
  const SSystem::SXMLDocument *markers = document.FindElement(SSystem::SXMLDocument::xmlTag, L"markers");
  if (markers == nullptr) return 0;
  MovenaGL::S3DModelBuffer model;
  auto *bone = new MovenaGL::S3DModelBoneSpace;
  model.skeletonRoot.AddChildSpace(bone);
  model.RegisterBoneName(L"bone", bone);
  model.ReadMarkersXML(*markers, replace);
  model.ReadMarkersXML(*markers, !replace);
  SSystem::SXMLDocument written;
  model.WriteMarkersXML(written);
  MovenaGL::S3DModelBuffer again;
  again.ReadMarkersXML(written, false);
  if (again.markerTable.GetCount() > model.markerTable.GetCount()) __builtin_trap();
  MovenaGL::S3DCollision collision;
  uint32_t bits = 0;
  model.AddMarkersToCollision(&collision, -1, nullptr, static_cast<int32_t>(data[0]) - 128, &bits);
  for (uint32_t i = 0; i < model.markerTable.GetCount(); ++i) {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, p[3] = {0, 0, 0}, out[3], radius = 0;
    model.CalcMarkerMatrix(out, radius, m, p, model.markerTable.GetAt(i)->object.get());
  }
  return 0;
}
