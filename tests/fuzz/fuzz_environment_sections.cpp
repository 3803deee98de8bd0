// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base ruxal_sdl3
// The script side's environment sections from arbitrary XML: every element of the document and
// of its root goes to the script environment's section reader ("fonts" with its filters and
// bitmap font files, "opengl" with its switches and program cache, "module", "sound"), and
// each "path" attribute through the script path resolution. Fonts and program caches open
// through the URL roots over a folder of this run that holds a bitmap font and a small cache.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lindrel/runtime/paths/bvs_environment.h"
#include "system/graphics/graphics_hooks.h"
#include "system/font/mgl_font_object.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/url_roots.h"
#include "system/platform/system_paths.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/fuzz/fuzz_system_paths.h"
#include "tests/vm/support/font_writer.h"

namespace {

BVSEnvironment *g_sectionsEnvironment = nullptr;
int g_sectionsLibrary = 0;

void SectionsFontFace(const wchar_t *, MovenaGL::MGLFontObject *face) {
  // The registered face is used as a font table would use it, then let go.
  std::vector<std::uint8_t> pixels(1024);
  MovenaGL::MGLGlyphMetrics metrics;
  if (MovenaGL::MGLFontObject *sized = face->CreateFontObject({0, 16, 0})) {
    sized->GetMetrics(pixels.data(), pixels.size(), metrics, 0x41);
    delete sized;
  }
  delete face;
}
void SectionsFaceAlias(const wchar_t *, const wchar_t *) {}
void *SectionsCreateLibrary() { return &g_sectionsLibrary; }
std::int32_t SectionsLoadLibrary(void *, SSystem::SFileInterface *file, std::int64_t) {
  std::uint8_t bytes[256];
  while (file->Read(bytes, sizeof bytes) == sizeof bytes) {
  }
  return 0;
}
void SectionsSetLibrary(void *) {}

void SectionsWriteFile(const std::string &path, const std::vector<std::uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void SectionsRead(const SSystem::SXMLDocument &element) {
  g_sectionsEnvironment->ReadOtherSection(element);
  if (const SSystem::SString *path = element.FindAttrText(L"path")) {
    SSystem::SString text = *path;
    g_sectionsEnvironment->ResolveScriptPath(text.GetWideCharArray());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  const SSystem::SystemPaths paths = fuzz::UseTemporarySystemPaths("fuzz_environment_sections");
  SSystem::RegisterURLRoots();

  std::vector<std::uint8_t> glyphs;
  vmtest::PutGlyph(glyphs, 0, 8, 0, 0, 4, 4, 0x80);
  vmtest::FontEntry entry;
  entry.size = 16;
  entry.glyphs = {{0x41, 0}};
  SSystem::SSmartBuffer font;
  vmtest::WriteFont({entry}, glyphs, font);
  std::vector<std::uint8_t> fontBytes(font.GetLength());
  font.Read(fontBytes.data(), fontBytes.size());
  SectionsWriteFile(paths.game_root + "/font.bfn", fontBytes);
  SectionsWriteFile(paths.storage_root + "/program.cache", std::vector<std::uint8_t>(600, 0x5A));

  BVSMovena2::GraphicsHooks hooks;
  hooks.setFontFace = SectionsFontFace;
  hooks.setFaceAlias = SectionsFaceAlias;
  hooks.createShaderLibrary = SectionsCreateLibrary;
  hooks.loadShaderLibrary = SectionsLoadLibrary;
  hooks.setCurrentShaderLibrary = SectionsSetLibrary;
  BVSMovena2::SetGraphicsHooks(hooks);
  g_sectionsEnvironment = new BVSEnvironment();  // lives for the whole run
  g_sectionsEnvironment->AttachEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  SSystem::SParserErrorInterface quiet;
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &quiet, 1);
  for (std::uint32_t i = 0; i < document.GetChildCount() && i < 16; ++i) {
    const SSystem::SXMLDocument *child = document.GetChildAt(i);
    SectionsRead(*child);
    for (std::uint32_t k = 0; k < child->GetChildCount() && k < 16; ++k) SectionsRead(*child->GetChildAt(k));
  }
  return 0;
}
