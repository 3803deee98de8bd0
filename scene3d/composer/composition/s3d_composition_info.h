// The parsed header of one composition of a scene file and the copy of its "space" element,
// from which compositions are built.
#pragma once

#include <cstdint>

#include "scene3d/composer/s3d_scene_composer.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class S3DSceneComposer::CompositionInfo : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(CompositionInfo)

 public:
  CompositionInfo() = default;
  // Every header value and the element; the default camera id stays empty.
  CompositionInfo(const CompositionInfo &other);
  CompositionInfo &operator=(const CompositionInfo &) = delete;

  // The attributes of a "composition" element, absent ones as the format defines.
  void ReadAttributes(const SSystem::SXMLDocument &element);
  // The attributes in the format's order ("id" is the caller's, written last).
  void WriteAttributes(SSystem::SXMLDocument &element) const;
  // Milliseconds per frame: frame scale / frames per second, 0 without a rate.
  uint32_t FrameInterval() const;

  int32_t screenWidth = 1280;
  int32_t screenHeight = 720;
  float parallaxCenterX = 640;
  float parallaxCenterY = 360;
  float screenZ = 1108.5125732421875f;
  float projectionZoom = 1;
  float projectionPixelAspect = 1;
  float perspectiveNear = 10;
  float perspectiveFar = 10000;
  SSystem::SString defaultCamera;
  uint32_t backColor = 0;
  bool fillBackColor = true;
  double visibleNear = 100;
  double visibleFar = 5000;
  bool fogEnabled = false;
  uint32_t fogColor = 0;
  double fogNear = 0;
  double fogFar = 10000;
  uint32_t borderColor = 0;
  float borderThicknessA = 0;
  float borderThicknessB = 0;
  int64_t totalFrames = 0;
  uint32_t framesPerSecond = 60;
  uint32_t frameScale = 1;
  SSystem::SXMLDocument space;
};

}  // namespace MovenaGL
