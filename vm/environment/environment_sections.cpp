// The environment machine's graphics sections: bitmap font files and face aliases ("fonts"),
// OpenGL feature switches, limits and the program cache ("opengl").
#include <string>

#include "vm/environment/environment_vm.h"
#include "system/graphics/graphics_hooks.h"
#include "vm/objects/vm_text.h"
#include "vm/fonts/bitmap_font_loader.h"
#include "system/xml/s_xml_document.h"
#include "system/environment/s_environment_interface.h"
#include "system/file/s_file.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_file_opener.h"
#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

namespace BVSMovena2 {
namespace {

constexpr uint64_t kReadShared = 18;

// "disabled" sets a disabled flag, "enabled" clears it, anything else leaves it.
void ReadSwitch(const SSystem::SXMLDocument &section, const wchar_t *name, bool &disabled) {
  // A missing attribute returns early, so the flag keeps whatever an earlier section or the
  // default gave it.
  const SSystem::SString *value = section.FindAttrText(name);
  if (value == nullptr) return;
  if (value->Compare(L"disabled") == 0) {
    disabled = true;
  } else if (value->Compare(L"enabled") == 0) {
    disabled = false;
  }
}

}  // namespace

// Turns a cache size in KiB into a count of 64 KiB blocks, held between 2 and 65536. Sizes under
// 128, negative ones included, give 2; 200 gives 3, as the division drops the remainder; 4096
// gives 64.
uint32_t EnvironmentVM::FontCacheBlocks(int64_t cacheKiB) {
  // cache_kb x 1024 / 65536, worked as cache_kb / 64: the game's number may be anything, and
  // the product would overflow long before the cap is reached.
  if (cacheKiB < 0x20000 / 1024) return 2;
  // The cap is applied while the value is still 64 bits wide; narrowing first could turn a huge
  // size into a small count.
  const int64_t blocks = cacheKiB / 64;
  return blocks > 0x10000 ? 0x10000 : static_cast<uint32_t>(blocks);
}

// Handles the children in document order and ignores other tags. Each child stands alone: a font
// that fails to open or load is traced and the next one is still read.
void EnvironmentVM::ReadFontsSection(const SSystem::SXMLDocument &section) {
  for (uint32_t i = 0; i < section.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = section.GetChildAt(i);
    if (SSystem::IsXmlTag(child, L"filter")) {
      ReadFontFilter(*child);
    } else if (SSystem::IsXmlTag(child, L"file")) {
      ReadFontFile(*child);
    }
  }
}

// Registers one alias: "in" is the name asked for, "out" the face given for it. Without both
// attributes, or without a graphics side that installed the hook, the element has no effect.
void EnvironmentVM::ReadFontFilter(const SSystem::SXMLDocument &element) {
  const SSystem::SString *in = element.FindAttrText(L"in");
  const SSystem::SString *out = element.FindAttrText(L"out");
  const GraphicsHooks &hooks = GetGraphicsHooks();
  if (in == nullptr || out == nullptr || hooks.setFaceAlias == nullptr) return;
  SSystem::SString alias = *in;
  SSystem::SString face = *out;
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  hooks.setFaceAlias(alias.GetWideCharArray(), face.GetWideCharArray());
}

// Opens and loads one bitmap font and hands it to the graphics side under the given name. A
// missing attribute skips the element silently, while a failed open or load is traced.
void EnvironmentVM::ReadFontFile(const SSystem::SXMLDocument &element) {
  const SSystem::SString *nameAttribute = element.FindAttrText(L"name");
  const SSystem::SString *pathAttribute = element.FindAttrText(L"path");
  if (nameAttribute == nullptr || pathAttribute == nullptr) return;
  SSystem::SString name = *nameAttribute;
  SSystem::SString path = *pathAttribute;
  SSystem::SFileInterface *file = StandardVM::OpenFile(path.GetWideCharArray(), kReadShared);
  if (file == nullptr) {
    SSystem::Trace("failed to open bitmap font '%s'\n", ToUtf8(path).c_str());
    return;
  }
  auto *loader = new MovenaGL::MGLBitmapFontLoader;
  // The block limit is set before Open, so it already holds while the font loads. Without cache_kb
  // the limit is 4096 / 64 = 64 blocks.
  loader->SetMaxBlocks(FontCacheBlocks(element.GetAttrInteger(L"cache_kb", 4096)));
  if (loader->Open(file) != 0) {
    SSystem::Trace("failed to load bitmap font '%s'\n", ToUtf8(path).c_str());
    delete loader;
    return;
  }
  const GraphicsHooks &hooks = GetGraphicsHooks();
  // No one would take the loader, so it is deleted here as after a failed load.
  if (hooks.setFontFace == nullptr) {
    delete loader;
    return;
  }
  // Taken only now, so that opening and loading the file do not hold up other users of the lock.
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  // The loader passes to the hook; unlike on the exits above, it is not deleted here afterwards.
  hooks.setFontFace(name.GetWideCharArray(), loader);
}

// Tries the sources in a fixed order and returns the first file that opens: the current
// environment, its default opener, the process's opener, then the confined native open. The caller
// deletes the result.
SSystem::SFileInterface *EnvironmentVM::OpenProgramCache(const wchar_t *path) {
  // The pointer is loaded once into a local, so the null test and the calls below use the same
  // environment.
  if (SSystem::SEnvironmentInterface *environment = SSystem::CurrentEnvironment.load()) {
    if (SSystem::SFileInterface *file = environment->OpenFile(path, kReadShared)) return file;
    if (const SSystem::SFileOpenerHandle opener = environment->GetDefaultOpener()) {
      if (SSystem::SFileInterface *file = opener->OpenFile(path, kReadShared)) return file;
    }
  }
  // The process's opener reaches the URL roots when no environment is current or it gave nothing.
  if (SSystem::SFileOpener *opener = SSystem::DefaultFileOpener.load()) {
    if (SSystem::SFileInterface *file = opener->OpenFile(path, kReadShared)) return file;
  }
  // The last resort stays inside the host's folders.
  return SSystem::OpenConfinedNativeFile(path, kReadShared);
}

// Writes the switches and limits straight into the shared OpenGL settings, then loads the program
// cache if the section names one. Attributes that are absent change nothing, so several sections
// can add to each other.
void EnvironmentVM::ReadOpenGLSection(const SSystem::SXMLDocument &section) {
  OpenGLSettings &settings = GetOpenGLSettings();
  ReadSwitch(section, L"non_power_of_2", settings.nonPowerOf2Disabled);
  ReadSwitch(section, L"element_index_uint", settings.elementIndexUintDisabled);
  ReadSwitch(section, L"gl2_0", settings.gl20Disabled);
  ReadSwitch(section, L"std_gouraud_shader", settings.stdGouraudShaderDisabled);
  ReadSwitch(section, L"std_phong_shader", settings.stdPhongShaderDisabled);
  ReadSwitch(section, L"compute_shader", settings.computeShaderDisabled);
  // The present value is passed as the default, which keeps a limit unchanged when its attribute
  // is missing.
  settings.limitBone = section.GetAttrInteger(L"limit_bone", settings.limitBone);
  settings.limitLight = section.GetAttrInteger(L"limit_light", settings.limitLight);
  settings.limitShadowmap = section.GetAttrInteger(L"limit_shadowmap", settings.limitShadowmap);
  ReadSwitch(section, L"env_mapping", settings.envMappingDisabled);
  ReadSwitch(section, L"env_cube_mapping", settings.envCubeMappingDisabled);
  ReadSwitch(section, L"env_sphere_mapping", settings.envSphereMappingDisabled);
  ReadSwitch(section, L"env_viewport_mapping", settings.envViewportMappingDisabled);
  ReadSwitch(section, L"env_refraction", settings.envRefractionDisabled);
  ReadSwitch(section, L"normal_mapping", settings.normalMappingDisabled);
  ReadSwitch(section, L"height_mapping", settings.heightMappingDisabled);
  ReadSwitch(section, L"specular_mapping", settings.specularMappingDisabled);
  ReadSwitch(section, L"global_ao_lightmap", settings.globalAoLightmapDisabled);

  SSystem::SString path = section.GetAttrString(L"program_cache", L"");
  // Without a cache path the work ends here: no shader library is created or made current.
  if (path.IsNull() || path.IsEmpty()) return;
  const GraphicsHooks &hooks = GetGraphicsHooks();
  // Created at most once per machine; a later section with a cache path loads into the same
  // library.
  if (shaderLibrary_ == nullptr && hooks.createShaderLibrary != nullptr) {
    shaderLibrary_ = hooks.createShaderLibrary();
  }
  // A cache the host saved in an earlier session comes first: it holds what this device built.
  SSystem::SFileInterface *file = hooks.openSavedShaderLibrary != nullptr
                                      ? hooks.openSavedShaderLibrary(path.GetWideCharArray())
                                      : nullptr;
  if (file == nullptr) file = OpenProgramCache(path.GetWideCharArray());
  // A file at or above the limit is treated like one that did not open, with the same message; it
  // is still deleted at the end.
  if (file == nullptr || file->GetLength() >= kProgramCacheLimit) {
    SSystem::Trace("failed to open OpenGL program chache '%s'.\n", ToUtf8(path).c_str());
  } else if (shaderLibrary_ != nullptr && hooks.loadShaderLibrary != nullptr) {
    // Zero means success. The version defaults to 0 when program_ver is absent.
    if (hooks.loadShaderLibrary(shaderLibrary_, file, section.GetAttrInteger(L"program_ver", 0)) != 0) {
      SSystem::Trace("failed to load OpenGL program chache '%s'.\n", ToUtf8(path).c_str());
    } else {
      SSystem::Trace("loaded OpenGL program chache '%s'.\n", ToUtf8(path).c_str());
    }
  }
  // Runs whatever became of the file, so the library becomes current even when no cache could be
  // opened or loaded.
  if (shaderLibrary_ != nullptr && hooks.setCurrentShaderLibrary != nullptr) {
    hooks.setCurrentShaderLibrary(shaderLibrary_);
  }
  // Reached on each path that opened a file, and harmless for null. The load hook must therefore
  // be done with the file when it returns.
  delete file;
}

}  // namespace BVSMovena2
