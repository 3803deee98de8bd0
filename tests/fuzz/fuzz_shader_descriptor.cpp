// fuzz-libs: ruxal_movenagl ruxal_system ruxal_base
// Shader descriptors read from arbitrary XML text: the document is parsed, then the first
// "shader" element (or the document itself) is read as a descriptor.
#include <cstddef>
#include <cstdint>

#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  SSystem::SMemoryReferenceFile file(const_cast<std::uint8_t *>(data), size);
  SSystem::SParserErrorInterface quiet;
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &quiet, 1);
  const SSystem::SXMLDocument *shader = document.FindElement(SSystem::SXMLDocument::xmlTag, L"shader");
  MovenaGL::S3DRenderDevice::ShaderDescriptor descriptor;
  descriptor.ReadDescription(shader ? shader : &document);
  return 0;
}
