/*
 * Moves a composition's header between XML attributes and typed fields. ReadAttributes and
 * WriteAttributes are counterparts, so an attribute's name, number form and flag spelling must
 * agree in both. The "space" element takes no part in either and is carried over by the copy
 * constructor alone. FrameInterval derives the milliseconds of one frame from the rate and scale
 * that were read.
 */
#include "scene3d/composer/composition/s3d_composition_info.h"

#include <cmath>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::CompositionInfo,
                            "MovenaGL::S3DSceneComposer::CompositionInfo", SSystem::SObject)

namespace {

// A flag is true only for the exact text "true".
bool FlagAttribute(const SSystem::SXMLDocument &element, const wchar_t *name, bool absent) {
  const SSystem::SString *text = element.FindAttrText(name);
  // A missing attribute gives the caller's value, but one present with other text, such as "TRUE"
  // or "1", is false even where the default is true.
  if (text == nullptr) return absent;
  SSystem::SString copy(*text);
  const wchar_t *wide = copy.GetWideCharArray();
  return wide != nullptr && SSystem::CompareWideText(wide, L"true") == 0;
}

float FloatAttribute(const SSystem::SXMLDocument &element, const wchar_t *name, float absent) {
  return static_cast<float>(element.GetAttrReal(name, absent));
}

uint32_t ColorAttribute(const SSystem::SXMLDocument &element, const wchar_t *name, uint32_t absent) {
  return static_cast<uint32_t>(element.GetAttrHexInteger(name, absent));
}

}  // namespace

// SObject starts afresh here, so no state of the source's base is taken over. A field added to the
// class must be added to this list too, or copies will silently hold its in-class default.
S3DSceneComposer::CompositionInfo::CompositionInfo(const CompositionInfo &other)
    : SSystem::SObject(),
      screenWidth(other.screenWidth),
      screenHeight(other.screenHeight),
      parallaxCenterX(other.parallaxCenterX),
      parallaxCenterY(other.parallaxCenterY),
      screenZ(other.screenZ),
      projectionZoom(other.projectionZoom),
      projectionPixelAspect(other.projectionPixelAspect),
      perspectiveNear(other.perspectiveNear),
      perspectiveFar(other.perspectiveFar),
      backColor(other.backColor),
      fillBackColor(other.fillBackColor),
      visibleNear(other.visibleNear),
      visibleFar(other.visibleFar),
      fogEnabled(other.fogEnabled),
      fogColor(other.fogColor),
      fogNear(other.fogNear),
      fogFar(other.fogFar),
      borderColor(other.borderColor),
      borderThicknessA(other.borderThicknessA),
      borderThicknessB(other.borderThicknessB),
      totalFrames(other.totalFrames),
      framesPerSecond(other.framesPerSecond),
      frameScale(other.frameScale) {
  space.CopyFrom(other.space);
}

// Most fields pass their own current value as the fallback, so on a new object the in-class
// defaults apply, and on a used one the earlier values stay where the element is silent.
void S3DSceneComposer::CompositionInfo::ReadAttributes(const SSystem::SXMLDocument &e) {
  screenWidth = static_cast<int32_t>(e.GetAttrInteger(L"screen_width", screenWidth));
  screenHeight = static_cast<int32_t>(e.GetAttrInteger(L"screen_height", screenHeight));
  parallaxCenterX = FloatAttribute(e, L"pars_center_x", parallaxCenterX);
  parallaxCenterY = FloatAttribute(e, L"pars_center_y", parallaxCenterY);
  screenZ = FloatAttribute(e, L"screen_z", screenZ);
  projectionZoom = FloatAttribute(e, L"projection_zoom", projectionZoom);
  projectionPixelAspect = FloatAttribute(e, L"projection_pixel_aspect", projectionPixelAspect);
  perspectiveNear = FloatAttribute(e, L"perspective_near", perspectiveNear);
  perspectiveFar = FloatAttribute(e, L"perspective_far", perspectiveFar);
  // Assigned only when the attribute exists; otherwise the id already held is kept.
  if (const SSystem::SString *camera = e.FindAttrText(L"default_camera")) defaultCamera = *camera;
  fillBackColor = FlagAttribute(e, L"fill_back_color", fillBackColor);
  backColor = ColorAttribute(e, L"back_color", backColor);
  visibleNear = e.GetAttrReal(L"visible_near_distance", visibleNear);
  visibleFar = e.GetAttrReal(L"visible_far_distance", visibleFar);
  fogEnabled = FlagAttribute(e, L"enable_fog", fogEnabled);
  fogColor = ColorAttribute(e, L"fog_color", fogColor);
  fogNear = e.GetAttrReal(L"fog_near", fogNear);
  fogFar = e.GetAttrReal(L"fog_far", fogFar);
  borderColor = ColorAttribute(e, L"border_color", borderColor);
  borderThicknessA = FloatAttribute(e, L"border_thickness_a", borderThicknessA);
  borderThicknessB = FloatAttribute(e, L"border_thickness_b", borderThicknessB);
  totalFrames = e.GetAttrInteger(L"total_frames", totalFrames);
  // A negative length becomes 0, which the clock treats as a composition whose last frame is 0.
  if (totalFrames < 0) totalFrames = 0;
  // An absent rate reads 0: such a composition moves only by posted frames. An absent scale
  // keeps its 1: as 0 it would stop every composition of a file that leaves the scale out.
  framesPerSecond = static_cast<uint32_t>(e.GetAttrInteger(L"frames_per_sec", 0));
  frameScale = static_cast<uint32_t>(e.GetAttrInteger(L"frame_scale", frameScale));
}

// Every field is written, defaults included, so reading the result back does not depend on
// fallbacks. This matters for the rate: a missing one reads as 0, not as the in-class 60.
void S3DSceneComposer::CompositionInfo::WriteAttributes(SSystem::SXMLDocument &e) const {
  e.SetAttrInteger(L"screen_width", screenWidth);
  e.SetAttrInteger(L"screen_height", screenHeight);
  e.SetAttrReal(L"pars_center_x", parallaxCenterX);
  e.SetAttrReal(L"pars_center_y", parallaxCenterY);
  e.SetAttrReal(L"screen_z", screenZ);
  e.SetAttrReal(L"projection_zoom", projectionZoom);
  e.SetAttrReal(L"projection_pixel_aspect", projectionPixelAspect);
  e.SetAttrReal(L"perspective_near", perspectiveNear);
  e.SetAttrReal(L"perspective_far", perspectiveFar);
  SSystem::SString camera(defaultCamera);
  const wchar_t *cameraText = camera.GetWideCharArray();
  // A null text is written as an empty attribute, so the setter is not handed a null pointer.
  e.SetAttrString(L"default_camera", cameraText != nullptr ? cameraText : L"");
  // The spelling must stay lower case, since FlagAttribute compares the text exactly.
  e.SetAttrString(L"fill_back_color", fillBackColor ? L"true" : L"false");
  e.SetAttrHexInteger(L"back_color", backColor);
  e.SetAttrReal(L"visible_near_distance", visibleNear);
  e.SetAttrReal(L"visible_far_distance", visibleFar);
  e.SetAttrString(L"enable_fog", fogEnabled ? L"true" : L"false");
  e.SetAttrHexInteger(L"fog_color", fogColor);
  e.SetAttrReal(L"fog_near", fogNear);
  e.SetAttrReal(L"fog_far", fogFar);
  e.SetAttrHexInteger(L"border_color", borderColor);
  e.SetAttrReal(L"border_thickness_a", borderThicknessA);
  e.SetAttrReal(L"border_thickness_b", borderThicknessB);
  e.SetAttrInteger(L"total_frames", totalFrames);
  e.SetAttrInteger(L"frames_per_sec", framesPerSecond);
  e.SetAttrInteger(L"frame_scale", frameScale);
}

uint32_t S3DSceneComposer::CompositionInfo::FrameInterval() const {
  // Avoids the division by zero; callers must take 0 as "no rate" and not as a very short frame.
  if (framesPerSecond == 0) return 0;
  // The cast keeps the division from being an integer one, which would give 0 for 1 / 60.
  // Fractions are dropped: scale 1 at 60 gives 16 ms, not 16.67.
  const double ms = std::floor(static_cast<double>(frameScale) / framesPerSecond * 1000.0);
  // Converting a double beyond the range of uint32_t is undefined, so large results are capped
  // first. A scale of 4294968 at rate 1 would be 4294968000 ms and returns UINT32_MAX.
  return ms >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(ms);
}

}  // namespace MovenaGL
