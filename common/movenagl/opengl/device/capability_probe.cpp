/*
 * Reduces what the GL reports to feature flags. The version text and the extension text are parsed
 * separately, and DecideFeatures weighs the resulting numbers and names against the switches.
 * ShouldQueryProgramBinaryFormats reads only the version, the extensions and its gate, so these
 * must be filled in before it can decide on the format count. Nothing is kept between calls.
 */
#include "common/movenagl/opengl/device/capability_probe.h"

namespace MovenaGL {

void ParseGLVersion(const char *text, uint32_t *major, uint32_t *minor) {
  *major = 1;
  *minor = 0;
  if (text == nullptr) return;
  *major = 0;
  const char *p = text;
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  uint32_t *part = major;
  // The second dot ends the scan: "4.6.0" gives 4 and 6, where reading on would append the 0 and
  // make the minor 60.
  int dots = 0;
  for (; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      *part = *part * 10 + static_cast<uint32_t>(*p - '0');
    } else if (*p == '.' && ++dots == 1) {
      part = minor;
    } else {
      break;
    }
  }
}

std::vector<std::string> SplitExtensions(const char *text) {
  std::vector<std::string> names;
  if (text == nullptr) return names;
  std::string current;
  // Read as unsigned: where char is signed, bytes from 0x80 up would be negative, pass the test
  // for 32 and below and split names.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text);; ++p) {
    // The terminator counts as a separator, so the last name is stored before the loop ends.
    const bool separator = *p == 0 || *p <= 32 || *p == 0xA0;
    if (separator) {
      if (!current.empty()) names.push_back(current);
      current.clear();
      if (*p == 0) break;
    } else {
      current.push_back(static_cast<char>(*p));
    }
  }
  return names;
}

bool HasExtension(const std::vector<std::string> &extensions, const char *name) {
  for (const std::string &extension : extensions) {
    // Whole names must match; a longer name that merely starts with this one does not count.
    if (extension == name) return true;
  }
  return false;
}

bool ShouldQueryProgramBinaryFormats(const ProbeQueries &q, const ProbeSwitches &s) {
  return (q.major >= 3 || HasExtension(q.extensions, "GL_OES_get_program_binary")) && s.programBinaryGate;
}

ProbeFeatures DecideFeatures(const ProbeQueries &q, const ProbeSwitches &s) {
  const auto has = [&q](const char *name) { return HasExtension(q.extensions, name); };
  // 3.2 becomes 320.
  const uint32_t level = q.major * 100 + q.minor * 10;
  const uint32_t language = q.major < 2 ? 0 : q.major == 2 ? 100 : level;
  ProbeFeatures f;
  f.multipleRenderTargets = s.multipleRenderTargetGate && q.maxDrawBuffers >= 2 && q.major >= 3;
  f.shadingLanguage320 = language >= 320;
  f.vertexArrayObject =
      s.vertexArrayObjectGate && (has("GL_ARB_vertex_array_object") || has("GL_OES_vertex_array_object"));
  f.nonPowerOf2 = !s.nonPowerOf2Disabled && has("GL_ARB_texture_non_power_of_two");
  f.depthTexture = has("GL_ARB_depth_texture") || has("GL_OES_depth_texture") || has("GL_SGIX_depth_texture");
  f.multisample =
      has("GL_ARB_multisample") || has("GL_ARB_texture_multisample") || has("GL_ARB_texture_storage_multisample");
  f.cubeMap = q.maxCubeMapSize >= 16 || has("GL_EXT_texture_cube_map") || has("GL_ARB_texture_cube_map");
  f.s3tc = has("GL_EXT_texture_compression_s3tc");
  f.anisotropic = has("GL_EXT_texture_filter_anisotropic");
  f.elementIndexUint =
      !s.elementIndexUintDisabled && (has("GL_element_index_uint") || has("GL_OES_element_index_uint"));
  // From major version 2 on the extension need not be listed, but the disabling switch still wins.
  if (!s.nonPowerOf2Disabled && !f.nonPowerOf2 && q.major >= 2) f.nonPowerOf2 = true;
  f.floatTexture = has("GL_ARB_texture_float") || has("GL_OES_texture_float") || has("GL_OES_texture_float_linear");
  f.floatColorBuffer = has("GL_ARB_color_buffer_float") || has("GL_EXT_color_buffer_float");
  // Reads floatTexture, so it must follow that assignment.
  if (q.major >= 3 && level >= 300 && s.instancedDrawGate && q.textureImageUnits >= 4 && f.floatTexture &&
      q.vertexTextureImageUnits > 0) {
    f.multiVariantDraw = q.maxVertexAttributes >= 10;
  }
  // The gate is tested again, so a format count alone cannot turn this on.
  f.programBinary = ShouldQueryProgramBinaryFormats(q, s) && q.programBinaryFormats > 0;
  f.computeShader = false;
  return f;
}

}  // namespace MovenaGL
