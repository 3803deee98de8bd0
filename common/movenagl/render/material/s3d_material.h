// How a surface is shaded: one attribute record and five texture layers for the front face,
// optionally the same again for the back face. A material does not own the images of its
// layers: a layer refers to its image and shows nothing once the image is gone; given the box
// that owns the image (a script value's), it shares the box and so keeps the image alive.
// Objects that cache something derived from a material hang a listener node on it and read the
// node's modified flag; every change marks all nodes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/movenagl/render/context/s3d_held_image.h"
#include "system/object/s_object.h"
#include "system/object/s_smart_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

class MGLImageObject;
class S3DTextureLibraryReferencer;

// A pair of colours: the multiplier and the addend (0xAARRGGBB or 0xRRGGBB).
struct Color3D {
  uint32_t rgbMul;
  uint32_t rgbAdd;
};

#pragma pack(push, 4)
struct SurfaceAttribute {
  uint64_t flagsShading;
  Color3D colorBase;
  Color3D colorShade;
  int32_t nAmbient;
  int32_t nDiffusion;
  int32_t nSpecular;
  int32_t nSpecularSize;
  int32_t nTransparency;
  int32_t nDeepness;
  int32_t nDeepnessPower;
  int32_t nReflection;
  float fpRefraction;
  int32_t nEmission;
  uint32_t nExFlags;
  float cosShadeThreshold;
  float fpToonShadeThreshold;
  float fpToonShadeBrightness;
  uint32_t rgbSpecularColor;
  uint32_t rgbBorderColor;
  float fpBorderThicknessA;
  float fpBorderThicknessB;
  float fpBackLight;
  Color3D colorBackLight;
  float fpRimLight;
  float fpRimLightDeepness;
  uint32_t rgbRimLightColor;
  int32_t nBackDiffusion;
};
#pragma pack(pop)
static_assert(sizeof(SurfaceAttribute) == 124);
static_assert(offsetof(SurfaceAttribute, colorBase) == 8);
static_assert(offsetof(SurfaceAttribute, nDeepnessPower) == 48);
static_assert(offsetof(SurfaceAttribute, nExFlags) == 64);
static_assert(offsetof(SurfaceAttribute, rgbSpecularColor) == 80);
static_assert(offsetof(SurfaceAttribute, colorBackLight) == 100);
static_assert(offsetof(SurfaceAttribute, nBackDiffusion) == 120);

// The construction and reading defaults.
SurfaceAttribute DefaultSurfaceAttribute();

// Reads every field from the element's attributes (absent: the default) and writes them all.
void ReadSurfaceAttribute(SurfaceAttribute &record, const SSystem::SXMLDocument &element);
void WriteSurfaceAttribute(const SurfaceAttribute &record, SSystem::SXMLDocument &element);

// A node a dependant hangs on a material; the material owns and deletes it.
class S3DMaterialListener {
 public:
  virtual ~S3DMaterialListener() = default;
  S3DMaterialListener *next = nullptr;
  std::atomic<uint8_t> modified{0};
};

class S3DMaterial : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DMaterial)

 public:
  static constexpr uint32_t kLayerCount = 5;

  struct TextureLayer {
    SSystem::SSyncReference holder;                  // the box owning the image, when given
    S3DHeldImage image;                              // cleared when the image dies
    SSystem::SString name;                           // the id the image was found under
    uint32_t typeFlags = 0;                          // low byte: S3DTextureLayerType
    float apply = 1.0f;
    float param1 = 0.0f;
  };
  struct Surface {
    SurfaceAttribute attribute = DefaultSurfaceAttribute();
    TextureLayer layers[kLayerCount];
  };

  S3DMaterial();
  // Copies the surfaces and the back flag; listeners stay with their material.
  S3DMaterial(const S3DMaterial &other);
  S3DMaterial &operator=(const S3DMaterial &) = delete;
  ~S3DMaterial() override;

  // The process-wide material of primitives recorded without one: Gouraud, single-sided,
  // colour {0, 0xFFFFFF}, diffusion 256.
  static S3DMaterial &DefaultMaterial();

  void SetSurfaceAttribute(const SurfaceAttribute &attribute);
  const SurfaceAttribute &GetSurfaceAttribute() const { return front_.attribute; }
  void SetBackSurfaceAttribute(const SurfaceAttribute &attribute);
  const SurfaceAttribute &GetBackSurfaceAttribute() const { return back_.attribute; }
  void EnableBackSurfaceAttribute(bool enable);
  bool IsEnabledBackSurfaceAttribute() const { return backEnabled_; }

  // name: UTF-32 text or null. A layer above 4 changes nothing. holder: the box that owns
  // image (an SSmartObject wrapping it), shared by the layer; anything else is ignored.
  void SetTexture(MGLImageObject *image, uint32_t layer, uint32_t type, const wchar_t *name,
                  float apply, float param1, SSystem::SObject *holder = nullptr);
  void SetBackTexture(MGLImageObject *image, uint32_t layer, uint32_t type, const wchar_t *name,
                      float apply, float param1, SSystem::SObject *holder = nullptr);
  MGLImageObject *GetTexture(uint32_t layer) const;
  MGLImageObject *GetBackTexture(uint32_t layer) const;
  const Surface &GetFrontSurface() const { return front_; }
  const Surface &GetBackSurface() const { return back_; }
  // A scope the layers' images are heard to end in: every renderer drawing this material on
  // another thread adds the scope it draws in, so an image ending meanwhile waits for the
  // frame of each of them (a renderer gone is waited for no more).
  void AddImageEndScope(const std::shared_ptr<MGLImageEndScope> &scope);

  void SetSubTextureZ(float z) { subTextureZ_ = z; }
  float GetSubTextureZ() const { return subTextureZ_; }

  // 0 when read; 1 with a trace when a required element is missing.
  int32_t ReadFromXML(const SSystem::SXMLDocument &element, S3DTextureLibraryReferencer *textures);
  int32_t WriteToXML(SSystem::SXMLDocument &element, S3DTextureLibraryReferencer *textures) const;
  // Every named layer gets the library's texture of that name.
  void ResolveTextures(S3DTextureLibraryReferencer *textures);

  // Listener nodes (taken over by the material).
  void AttachListener(S3DMaterialListener *listener);
  // Unlinks and deletes the node; false when it is not attached here.
  bool RemoveListener(S3DMaterialListener *listener);

 private:
  void MarkListeners();
  void StoreLayer(Surface &surface, MGLImageObject *image, uint32_t layer, uint32_t type,
                  const wchar_t *name, float apply, float param1, SSystem::SObject *holder);
  void ReadTextures(Surface &surface, const SSystem::SXMLDocument &face,
                    S3DTextureLibraryReferencer *textures);

  Surface front_;
  float subTextureZ_ = 1024.0f;
  bool backEnabled_ = false;
  Surface back_;
  SSystem::SCriticalSection listenerLock_;
  S3DMaterialListener *listeners_ = nullptr;
};

}  // namespace MovenaGL
