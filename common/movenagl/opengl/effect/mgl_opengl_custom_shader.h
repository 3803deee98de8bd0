// A custom shader: a GLSL program that reuses the default material shader's pieces and adds
// the sources of a shader description (a user's XML "shader" element or one of the built-in
// effect shaders). The builder chooses a header of version, extension and define lines from
// the description and the device, puts the default pieces and the description's own sources
// together per stage, compiles and links them, and lets the class declare its uniforms.
#pragma once

#include <cstdint>
#include <string>

#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"

namespace MovenaGL {

// Description flags the builder reads (the texture bits and the drawing options).
enum CustomShaderFlag : uint32_t {
  customLuminousTexture = 0x1,
  customNormalTexture = 0x2,
  customAlphaTexture = 0x4,
  customHeightTexture = 0x8,
  customSpecularTexture = 0x10,
  customGlobalAOTexture = 0x20,
  customHasBaseShader = 0x100,
  customLimitBone = 0x200,
  customLimitLight = 0x400,
  customLimitShadowMap = 0x800,
  customEnvironment = 0x1000,
  customRefraction = 0x2000,
  customCubeMap = 0x4000,
  customSphereMap = 0x8000,
  customViewportMap = 0x10000,
  customTexture3D = 0x20000,
  customNoMorphing = 0x40000,
  customInstancedDraw = 0x80000,
  customMultiShapedDraw = 0x100000,
  customGeometrySource = 0x200000,
  customNoStdGeometry = 0x400000,
  customMultiRenderTarget = 0x800000,
  customExAttrElements = 0x1000000,
  customComputeDepth = 0x2000000,
  customTextureArray = 0x4000000,
};

// Sub-shader flags: which default functions the description's lighting source replaces.
enum CustomSubShaderFlag : int32_t {
  subShaderLighting = 1,
  subShaderShading = 2,
  subShaderFogging = 4,
  subShaderDiffusion = 0x10,
  subShaderEmission = 0x20,
  subShaderNormal = 0x40,
};

// Base-shader values of a description.
enum CustomBaseShader : int32_t { baseNonShading = 0, baseGouraud = 2, basePhong = 4 };

// The text the builder puts before the pieces of each stage (lines end in CR LF).
struct CustomShaderHeader {
  int32_t level = 0;             // the working GLSL level
  std::string vertex;            // vertex (and geometry) header
  std::string fragment;          // fragment header: the common lines and the output declarations
  bool geometryStage = false;    // a geometry stage is linked
  bool standardGeometry = false; // ... and it is the default Phong geometry piece
};

class MGLOpenGLCustomShader : public MGLOpenGLDefaultShader {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLCustomShader)

 public:
  explicit MGLOpenGLCustomShader(MGLOpenGLContext *owner);
  ~MGLOpenGLCustomShader() override;

  // The default shader's load; after a successful one the class declares its uniforms again.
  int32_t LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener) override;

  // Turns the description into the stage texts, compiles and links them; on success resolves
  // the default locations and calls OnProgramReady. 0, -1 without the GL shader facilities or
  // for a description that is not a GLSL draw shader, else the compile result.
  int32_t BuildCustomShaderSource(const S3DRenderDevice::ShaderDescriptor *description,
                                  MGLCompileListener *listener);

  // The header alone, from the description and what the owner's probe found; it sets the
  // program's variant limits as the build does and makes no GL call. 0, or -1 as above.
  int32_t BuildCustomShaderHeader(const S3DRenderDevice::ShaderDescriptor &description, CustomShaderHeader *header);
};

// Whether the three GL shader facilities a custom shader needs are present (process-wide).
bool mglHasCustomShaderFacilities();

}  // namespace MovenaGL
