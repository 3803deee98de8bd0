// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Pose libraries: the first byte chooses the form (even: a binary library file, odd: an XML
// document whose "library" element is read). The library is written in the same form and read
// into a second library, which must hold as many poses; its first poses are applied to a small
// model.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/s_chunk_file.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"
#include "tests/fuzz/pose_fuzz_model.h"
#include "tests/scene3d/model/byte_file.h"

using model_test::ByteFile;

namespace {

int32_t ReadBinary(MovenaGL::S3DModelPoseLibrary &library, std::vector<uint8_t> &bytes) {
  ByteFile stream(bytes);
  SSystem::SChunkFile file;
  if (file.Open(&stream, false, 0x12, nullptr) != 0) return 1;
  if (file.GetFileHeader().fileID != MovenaGL::S3DModelPoseLibrary::kFileID) return 1;
  return library.ReadLibrary(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  if (size == 0) return 0;
  MovenaGL::S3DModelPoseLibrary library, again;
  if ((data[0] & 1) == 0) {
    std::vector<uint8_t> input(data + 1, data + size);
    if (ReadBinary(library, input) != 0) return 0;
    std::vector<uint8_t> written;
    ByteFile out(written);
    if (library.WriteLibrary(&out) != 0) __builtin_trap();
    if (ReadBinary(again, written) != 0) __builtin_trap();
  } else {
    SSystem::SXMLDocument document;
    SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data + 1), size - 1);
    document.ReadDocument(&file, &document, 1);
    const SSystem::SXMLDocument *element = document.FindElement(SSystem::SXMLDocument::xmlTag, L"library");
    if (element == nullptr) return 0;
    library.ReadLibraryXML(*element);
    SSystem::SXMLDocument written;
    library.SaveLibraryXML(written);
    again.ReadLibraryXML(written);
  }
  if (again.GetPoseCount() != library.GetPoseCount()) __builtin_trap();
  for (uint32_t i = 0; i < std::min<uint32_t>(again.GetPoseCount(), 4); ++i) {
    const auto *entry = again.GetEntryAt(i);
    if (entry != nullptr && entry->pose != nullptr) pose_fuzz::ApplyToSmallModel(*entry->pose);
  }
  return 0;
}
