// The decisions of the capability probe as pure functions of the values the GL answered, so
// that every row of the decision table can be checked without a GL context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MovenaGL {

// GL_VERSION read as "skip to the first digit, major, '.', minor": "OpenGL ES 3.2 Mesa" is
// 3.2, "3" is 3.0, a text without digits 0.0 and no text at all 1.0.
void ParseGLVersion(const char *text, uint32_t *major, uint32_t *minor);

// GL_EXTENSIONS split at runs of bytes 0-32 and 0xA0.
std::vector<std::string> SplitExtensions(const char *text);

struct ProbeQueries {
  uint32_t major = 1;
  uint32_t minor = 0;
  std::vector<std::string> extensions;
  int32_t textureImageUnits = 1;
  int32_t vertexTextureImageUnits = 0;
  int32_t maxCubeMapSize = 1;
  int32_t maxVertexAttributes = 0;
  int32_t maxDrawBuffers = 1;
  int32_t programBinaryFormats = 0;  // asked only when allowed (see ShouldQueryProgramBinaryFormats)
};

struct ProbeSwitches {
  bool nonPowerOf2Disabled = false;
  bool elementIndexUintDisabled = false;
  bool vertexArrayObjectGate = true;
  bool multipleRenderTargetGate = true;
  bool instancedDrawGate = true;
  bool programBinaryGate = true;
};

struct ProbeFeatures {
  bool nonPowerOf2 = false;
  bool elementIndexUint = false;
  bool depthTexture = false;
  bool multisample = false;
  bool cubeMap = false;
  bool s3tc = false;
  bool programBinary = false;
  bool anisotropic = false;
  bool multipleRenderTargets = false;
  bool shadingLanguage320 = false;
  bool vertexArrayObject = false;
  bool floatTexture = false;
  bool floatColorBuffer = false;
  bool multiVariantDraw = false;
  bool computeShader = false;
};

bool HasExtension(const std::vector<std::string> &extensions, const char *name);
// Whether GL_NUM_PROGRAM_BINARY_FORMATS is asked at all.
bool ShouldQueryProgramBinaryFormats(const ProbeQueries &queries, const ProbeSwitches &switches);
ProbeFeatures DecideFeatures(const ProbeQueries &queries, const ProbeSwitches &switches);

}  // namespace MovenaGL
