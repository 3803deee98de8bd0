// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Poses from XML: the document's first "pose" element read as a pose, written back and read
// into a second pose, which must hold as many entries in every table and is applied to a
// small model.
#include <cstddef>
#include <cstdint>

#include "scene3d/model/pose/s3d_model_pose.h"
#include "tests/fuzz/pose_fuzz_model.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  document.ReadDocument(&file, &document, 1);
  const SSystem::SXMLDocument *element = document.FindElement(SSystem::SXMLDocument::xmlTag, L"pose");
  if (element == nullptr) return 0;
  MovenaGL::S3DModelPose pose;
  pose.ReadXML(*element);
  SSystem::SXMLDocument written;
  pose.WriteXML(written);
  MovenaGL::S3DModelPose again;
  again.ReadXML(written);
  if (again.animationTable.GetCount() != pose.animationTable.GetCount() ||
      again.morphingTable.GetCount() != pose.morphingTable.GetCount() ||
      again.meshSelectorTable.GetCount() != pose.meshSelectorTable.GetCount() ||
      again.materialSelectorTable.GetCount() != pose.materialSelectorTable.GetCount()) {
    __builtin_trap();
  }
  pose_fuzz::ApplyToSmallModel(again);
  return 0;
}
