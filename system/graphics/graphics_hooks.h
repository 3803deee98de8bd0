// What the environment machine's "fonts" and "opengl" sections hand to the graphics layers.
// The font and OpenGL subsystems install these hooks when they start; until then font faces,
// aliases and program caches are not registered. The OpenGL feature flags and limits are a
// plain record the device layer reads.
#pragma once

#include <cstdint>

namespace SSystem {
class SFileInterface;
}
namespace MovenaGL {
class MGLFontObject;
struct MGLFontStyle;
}  // namespace MovenaGL

namespace BVSMovena2 {

struct GraphicsHooks {
  // Registers a face under a name (the table takes the face; a face of that name is replaced).
  void (*setFontFace)(const wchar_t *name, MovenaGL::MGLFontObject *face) = nullptr;
  // Registers a face-name alias.
  void (*setFaceAlias)(const wchar_t *alias, const wchar_t *face) = nullptr;
  // A plain font for a style (a reference font whose loader is gone falls back to it).
  MovenaGL::MGLFontObject *(*createPlainFont)(const MovenaGL::MGLFontStyle &style) = nullptr;
  // Shader program cache: a new empty library, loading a file into it (0 success), making it
  // the current library (null clears), the current one, releasing one.
  void *(*createShaderLibrary)() = nullptr;
  int32_t (*loadShaderLibrary)(void *library, SSystem::SFileInterface *file, int64_t version) = nullptr;
  void (*setCurrentShaderLibrary)(void *library) = nullptr;
  void *(*getCurrentShaderLibrary)() = nullptr;
  void (*releaseShaderLibrary)(void *library) = nullptr;
  // Opens a cache file of that name where the host keeps the caches it saved (read, owned by
  // the caller); null when none is there, and the configured file is opened as usual.
  SSystem::SFileInterface *(*openSavedShaderLibrary)(const wchar_t *name) = nullptr;
};

// Installs the hooks (a copy is kept); returns the previous ones.
GraphicsHooks SetGraphicsHooks(const GraphicsHooks &hooks);
const GraphicsHooks &GetGraphicsHooks();

// OpenGL feature switches ("disabled" flags) and limits, written by the "opengl" section.
struct OpenGLSettings {
  bool nonPowerOf2Disabled = false;
  bool elementIndexUintDisabled = false;
  bool gl20Disabled = false;
  bool stdGouraudShaderDisabled = true;
  bool stdPhongShaderDisabled = true;
  bool computeShaderDisabled = false;
  bool envMappingDisabled = false;
  bool envCubeMappingDisabled = false;
  bool envSphereMappingDisabled = false;
  bool envViewportMappingDisabled = false;
  bool envRefractionDisabled = false;
  bool normalMappingDisabled = true;
  bool heightMappingDisabled = false;
  bool specularMappingDisabled = false;
  bool globalAoLightmapDisabled = false;
  int64_t limitBone = 12;
  int64_t limitLight = 2;
  int64_t limitShadowmap = 6;
};

// The process-wide settings.
OpenGLSettings &GetOpenGLSettings();

}  // namespace BVSMovena2
