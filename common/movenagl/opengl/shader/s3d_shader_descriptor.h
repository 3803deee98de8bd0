// A custom shader defined in an XML "shader" element: program type, features the generated
// source must provide, declared uniforms and the source texts of its stages.
#pragma once

#include <cstdint>
#include <string>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/shader/shader_source_piece.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class S3DRenderDevice::ShaderDescriptor : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(ShaderDescriptor)

 public:
  enum Stage : int { stageLighting, stageVertex, stageFragment, stageGeometry, stageCompute, kStageCount };

  // Feature flags besides the texture bits.
  static constexpr uint32_t kHasBaseShader = 0x100;
  static constexpr uint32_t kLimitBone = 0x200;
  static constexpr uint32_t kLimitLight = 0x400;
  static constexpr uint32_t kLimitShadowMap = 0x800;
  static constexpr uint32_t kNoMorphing = 0x40000;
  static constexpr uint32_t kInstancedDraw = 0x80000;
  static constexpr uint32_t kSingleShapedDraw = 0x100000;
  static constexpr uint32_t kGeometryShader = 0x200000;
  static constexpr uint32_t kNoStdGeometryShader = 0x400000;
  static constexpr uint32_t kMultiRenderTarget = 0x800000;
  static constexpr uint32_t kExAttrElements = 0x1000000;
  static constexpr uint32_t kComputeDepth = 0x2000000;
  static constexpr uint32_t kTextureBits = 0x1F03F | 0x20000 | 0x4000000;

  // Uniforms above this count are dropped when read: no shader declares that many, and the
  // count sizes the uniform's storage.
  static constexpr int64_t kMaxUniformCount = 65536;

  struct UniformDeclaration {
    int32_t kind = 0;
    int64_t count = 1;
    SSystem::SString name;
    SSystem::SXMLDocument element;
  };

  int32_t programType = 0;  // 0 draw shader, 1 compute shader
  int32_t language = 1;     // 1 GLSL
  int32_t version = 0;
  int32_t baseShader = 4;   // 0 non-shading, 2 Gouraud, 4 Phong
  uint32_t features = 0x00880500;
  int32_t renderTargets = 6;
  int32_t boneLimit = 16;
  int32_t lightLimit = 1;
  int32_t shadowMapLimit = 2;
  int32_t subShaderFlags = 0;
  ShaderSourcePiece pieces[kStageCount] = {};
  int64_t localSize[3] = {0, 0, 0};
  std::string texts[kStageCount];  // inline UTF-8 text of each stage
  SSystem::SString srcs[kStageCount];
  SSystem::SObjectArray<UniformDeclaration> uniforms;

  ShaderDescriptor() = default;
  ShaderDescriptor(const ShaderDescriptor &) = delete;
  ShaderDescriptor &operator=(const ShaderDescriptor &) = delete;
  ~ShaderDescriptor() override;

  // Reads the children of a "shader" element; never fails. Returns 0.
  int32_t ReadDescription(const SSystem::SXMLDocument *element);

  // The limits' decimal reading: blanks skipped, one sign before the digits, stops at anything
  // else, 0 without digits; kept to 32 bits.
  static int32_t ParseDecimal32(const SSystem::SString &text);
};

}  // namespace MovenaGL
