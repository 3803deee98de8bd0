/*
 * Rebuilds a captured frame as GL objects plus an ordered list of steps, then replays that list on
 * demand. Build first finds which depth images are sampled as shadow maps, then makes the render
 * images, uploads the remaining textures, and last turns the calls into steps with their
 * framebuffer, program, uniforms and vertices. Draw walks the steps in the same order, and
 * ReadColour fetches a render image afterwards. The steps point into the Frame given to Build, so
 * that Frame must stay alive and unchanged for as long as Draw is used. Build, Draw, ReadColour
 * and the destructor of a built player need the same GL context to be current.
 */
#include "bench/scene3d/bare_frame_player.h"

#include <cstdio>
#include <set>

namespace bench_scene {

namespace {

using frame_capture::Call;
using frame_capture::ImageKey;
using frame_capture::Shading;

// The captured vertices are already projected: the vertex stage only hands them on.
const char kVertex[] = R"(#version 300 es
layout(location = 0) in vec4 a_clip;
layout(location = 1) in vec3 a_position;
layout(location = 2) in vec3 a_normal;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_mul;
layout(location = 5) in vec4 a_add;
layout(location = 6) in vec3 a_diffuse;
layout(location = 7) in vec3 a_specular;
out vec3 v_position;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_mul;
out vec4 v_add;
out vec3 v_diffuse;
out vec3 v_specular;
void main() {
  v_position = a_position;
  v_normal = a_normal;
  v_uv = a_uv;
  v_mul = a_mul;
  v_add = a_add;
  v_diffuse = a_diffuse;
  v_specular = a_specular;
  gl_Position = a_clip;
}
)";

// Depth comes from a_clip through the fixed pipeline, so the fragment stage has nothing to write.
// It declares no uniforms, which leaves a depth-only step with an empty uniform list and a cover
// location of -1.
const char kDepthOnly[] = R"(#version 300 es
void main() {}
)";

// Inputs, material uniforms and the two ends every colour program shares.
#define BARE_FRAGMENT_HEAD                                                                      \
  "#version 300 es\n"                                                                          \
  "precision highp float;\n"                                                                   \
  "in vec3 v_position;\nin vec3 v_normal;\nin vec2 v_uv;\nin vec4 v_mul;\nin vec4 v_add;\n"    \
  "in vec3 v_diffuse;\nin vec3 v_specular;\n"                                                  \
  "out vec4 o_colour;\n"                                                                       \
  "uniform sampler2D u_samplerMaterialTexture;\n"                                              \
  "uniform int u_bMaterialTexture;\n"                                                          \
  "uniform vec2 u_vMaterialTextureScale;\nuniform vec2 u_vMaterialTextureBase;\n"              \
  "uniform int u_bMaterialVertexAlpha;\nuniform float u_fMaterialAlpha;\n"                     \
  "uniform vec3 u_vMaterialMulColor;\nuniform vec3 u_vMaterialMulShade;\n"                     \
  "uniform vec3 u_vMaterialAddColor;\nuniform vec3 u_vMaterialAddShade;\n"                     \
  "uniform vec3 u_vEffectMulColor;\nuniform vec3 u_vEffectAddColor;\n"                         \
  "uniform float u_fpEffectAlpha;\n"                                                           \
  "uniform int u_bareCover;\n"                                                                 \
  "vec4 texel() {\n"                                                                           \
  "  if (u_bMaterialTexture == 0) return vec4(1.0);\n"                                         \
  "  vec4 t = texture(u_samplerMaterialTexture, v_uv * u_vMaterialTextureScale + "            \
  "u_vMaterialTextureBase);\n"                                                                 \
  "  if (u_bMaterialTexture == 1 && t.a > 0.0) t.rgb = min(t.rgb / t.a, vec3(1.0));\n"         \
  "  return t;\n"                                                                              \
  "}\n"                                                                                        \
  "vec4 vertexMul() {\n"                                                                       \
  "  vec4 m = v_mul;\n"                                                                        \
  "  if (u_bMaterialVertexAlpha == 0) m.a = 1.0;\n"                                            \
  "  return m;\n"                                                                              \
  "}\n"                                                                                        \
  "void finish(vec3 shaded, vec3 added, float alpha, bool textured) {\n"                       \
  "  alpha = clamp(alpha * u_fpEffectAlpha, 0.0, 1.0);\n"                                      \
  "  if (!textured && u_bareCover != 0) {\n"                                                   \
  "    vec3 through = shaded * u_vEffectMulColor;\n"                                           \
  "    added = added * u_vEffectMulColor + u_vEffectAddColor;\n"                               \
  "    float cover = 1.0 - dot(clamp(through, 0.0, 1.0), vec3(0.25, 0.5, 0.25));\n"            \
  "    o_colour = vec4(clamp(added, 0.0, 1.0) * alpha, cover * alpha);\n"                      \
  "    return;\n"                                                                              \
  "  }\n"                                                                                      \
  "  vec3 colour = (shaded + added) * u_vEffectMulColor + u_vEffectAddColor;\n"                \
  "  o_colour = vec4(clamp(colour, 0.0, 1.0) * alpha, alpha);\n"                               \
  "}\n"

// Unlit: the texel under the vertex and material colours.
const char kUnlit[] = BARE_FRAGMENT_HEAD R"(
void main() {
  vec4 t = texel();
  vec4 m = vertexMul();
  vec3 base = t.rgb * m.rgb;
  vec3 shaded = base * (u_vMaterialMulShade + u_vMaterialMulColor);
  vec3 added = u_vMaterialAddShade + u_vMaterialAddColor + v_add.rgb;
  finish(shaded, added, t.a * m.a * u_fMaterialAlpha, u_bMaterialTexture != 0);
}
)";

// Lit at the vertices: the light arrives interpolated.
const char kGouraud[] = BARE_FRAGMENT_HEAD R"(
void main() {
  vec4 t = texel();
  vec4 m = vertexMul();
  vec3 base = t.rgb * m.rgb;
  vec3 shaded = base * (u_vMaterialMulShade + u_vMaterialMulColor * v_diffuse);
  vec3 added = u_vMaterialAddShade + u_vMaterialAddColor * v_diffuse + v_add.rgb + v_specular;
  finish(shaded, added, t.a * m.a * u_fMaterialAlpha, u_bMaterialTexture != 0);
}
)";

// Lit per pixel by the ambient light and up to four lights, one of them with a shadow map.
const char kPhong[] = BARE_FRAGMENT_HEAD R"(
uniform vec3 u_vLightAmbientColor;
uniform vec3 u_vLightAmbientColorMul;
uniform int u_countLight;
uniform int u_typeLighting[5];
uniform vec3 u_vLightColor[5];
uniform float u_fpLightBrightness[5];
uniform float u_fpLightAttenuationPower[5];
uniform vec3 u_vLightPosition[5];
uniform vec3 u_vLightDirection[5];
uniform mat4 u_mat4CameraView;
uniform mat3 u_mat3CameraViewForNormal;
uniform float u_fMaterialAmbient;
uniform float u_fMaterialEmission;
uniform float u_fMaterialDiffusion;
uniform float u_fMaterialBackDiffusion;
uniform float u_fMaterialSpecular;
uniform float u_fMaterialSpecularPow;
uniform vec3 u_vMaterialSpecularColor;
uniform vec3 u_vMaterialBackLightMul;
uniform int u_bMaterialDoubleSide;
uniform float u_cosShadeCoefficient[2];
uniform int u_iEnableShadowmap[1];
uniform mat4 u_mat4PerspectiveShadowmap[1];
uniform mat4 u_mat4ModelViewShadowmap[1];
uniform float u_fpShadowmapFixErrorGap[1];
uniform float u_fpShadowmapVarErrorGap[1];
uniform highp sampler2D u_bareShadowmap;

float shadowOf(int light, vec3 position, float nl) {
  if (u_iEnableShadowmap[0] != light) return 1.0;
  vec4 p = u_mat4PerspectiveShadowmap[0] * (u_mat4ModelViewShadowmap[0] * vec4(position, 1.0));
  if (p.w <= 0.0) return 1.0;
  vec3 q = p.xyz / p.w;
  vec2 uv = vec2(q.x * 0.5 + 0.5, 0.5 - q.y * 0.5);
  if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) return 1.0;
  float depth = texture(u_bareShadowmap, uv).r;
  float gap = u_fpShadowmapFixErrorGap[0] + u_fpShadowmapVarErrorGap[0] * (1.0 - clamp(nl, 0.0, 1.0));
  return q.z * 0.5 + 0.5 > depth + (1.0 - gap) ? 0.0 : 1.0;
}

float curve(float nl) { return clamp(nl * u_cosShadeCoefficient[0] - u_cosShadeCoefficient[1], 0.0, 1.0); }

void main() {
  vec3 normal = normalize(v_normal);
  if (u_bMaterialDoubleSide != 0 && dot(normal, v_position) > 0.0) normal = -normal;
  vec3 diffuse = u_vLightAmbientColor * u_vLightAmbientColorMul * u_fMaterialAmbient + vec3(u_fMaterialEmission);
  vec3 specular = vec3(0.0);
  vec3 eye = normalize(v_position);
  for (int i = 0; i < 4; i++) {
    if (i >= u_countLight) break;
    vec3 direction = u_mat3CameraViewForNormal * u_vLightDirection[i];
    float directionLength = length(direction);
    if (directionLength > 0.0) direction /= directionLength;
    vec3 toLight = -direction;
    float focus = u_fpLightBrightness[i];
    if (u_typeLighting[i] != 2) {
      vec3 d = (u_mat4CameraView * vec4(u_vLightPosition[i], 1.0)).xyz - v_position;
      float distance = length(d);
      toLight = distance > 0.0 ? d / distance : vec3(0.0, 0.0, 1.0);
      if (u_fpLightAttenuationPower[i] != 0.0) focus /= pow(max(distance, 1.0), u_fpLightAttenuationPower[i]);
    }
    float nl = dot(normal, toLight);
    vec3 light = u_vLightColor[i] * focus * shadowOf(i, v_position, nl);
    float back = (u_bMaterialDoubleSide != 0 && nl < 0.0) ? curve(-nl) * u_fMaterialBackDiffusion : 0.0;
    diffuse += light * (curve(nl) * u_fMaterialDiffusion + back) + u_vMaterialBackLightMul * light * max(-nl, 0.0);
    if (nl > 0.0 && u_fMaterialSpecular != 0.0) {
      vec3 h = normalize(toLight - eye);
      specular += light * u_vMaterialSpecularColor * u_fMaterialSpecular *
                  pow(max(dot(normal, h), 0.0), u_fMaterialSpecularPow);
    }
  }
  vec4 t = texel();
  vec4 m = vertexMul();
  vec3 base = t.rgb * m.rgb;
  vec3 shaded = base * (u_vMaterialMulShade + u_vMaterialMulColor * diffuse);
  vec3 added = u_vMaterialAddShade + u_vMaterialAddColor * diffuse + v_add.rgb + specular;
  finish(shaded, added, t.a * m.a * u_fMaterialAlpha, true);
}
)";

// A neutral premultiplied image copied as it is.
const char kByteTexel[] = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 o_colour;
uniform sampler2D u_samplerMaterialTexture;
uniform vec2 u_vMaterialTextureScale;
uniform vec2 u_vMaterialTextureBase;
void main() {
  vec4 t = texture(u_samplerMaterialTexture, v_uv * u_vMaterialTextureScale + u_vMaterialTextureBase);
  o_colour = vec4(min(t.rgb, vec3(t.a)), t.a);
}
)";

// One direction of the separable blur, nine weights.
const char kBlur[] = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 o_colour;
uniform sampler2D u_samplerMaterialTexture;
uniform int u_bMaterialTexture;
uniform vec2 u_vMaterialTextureScale;
uniform vec2 u_vMaterialTextureBase;
uniform float u_fpGaussianWeight[9];
uniform vec2 u_vSamplingDirection;
uniform float u_fpEffectAlpha;
vec4 at(vec2 offset) {
  if (u_bMaterialTexture == 0) return vec4(1.0);
  return texture(u_samplerMaterialTexture, (v_uv + offset) * u_vMaterialTextureScale + u_vMaterialTextureBase);
}
void main() {
  vec4 sum = at(vec2(0.0)) * u_fpGaussianWeight[0];
  vec2 offset = u_vSamplingDirection;
  for (int k = 1; k < 9; k++) {
    sum += (at(-offset) + at(offset)) * u_fpGaussianWeight[k];
    offset += u_vSamplingDirection;
  }
  o_colour = sum * u_fpEffectAlpha;
}
)";

// Names a framebuffer by its attachments and by whether colour is left out. Colour 7 with depth 9,
// layer 0 and no renderbuffer, gives 1:7:0:0|1:9:0:0|0 normally and 0:7:0:0|1:9:0:0|1 as depth
// only, so the two variants never share a cache entry.
std::string Key(const frame_capture::Target &t, bool depthOnly) {
  char text[96];
  std::snprintf(text, sizeof text, "%d:%u:%d:%d|%d:%u:%d:%d|%d", t.hasColour && !depthOnly, t.colour.name, t.colour.layer,
                t.colour.renderBuffer, t.hasDepth, t.depth.name, t.depth.layer, t.depth.renderBuffer, depthOnly);
  return text;
}

// Returns 0 on failure, with the shader already deleted and the driver's log in why; on success
// why is left alone and the caller owns the shader. Logs are cut at 2047 characters.
GLuint Compile(GLenum type, const char *source, std::string *why) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    *why = std::string("a peer shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The shadow map a lit call samples, as ours names it: the array texture and the call's layer.
bool ShadowKey(const Call &call, ImageKey *key) {
  // The resulting key has to match the depth key of the call that drew the map, because Build uses
  // it both to mark that call as depth only and to look up the image in depthImages_.
  const auto sampler = call.samplers.find("u_samplerShadowmap");
  const auto layer = call.uniforms.find("u_iShadowmapDepthLayer");
  if (sampler == call.samplers.end()) return false;
  *key = sampler->second;
  // The sampler's own layer is replaced, since the layer that is read comes from the uniform. A
  // call without that uniform means layer 0.
  key->layer = layer != call.uniforms.end() && !layer->second.ints.empty() ? layer->second.ints[0] : 0;
  return true;
}

// Gives the first element of an array uniform, and the fallback when the uniform is absent or
// holds no integers. The fallback lets a caller tell absent from 0: Build passes -1 for
// u_iEnableShadowmap, where 0 is a valid light index.
int IntUniform(const Call &call, const char *name, int fallback) {
  const auto found = call.uniforms.find(name);
  return found != call.uniforms.end() && !found->second.ints.empty() ? found->second.ints[0] : fallback;
}

// Absent and empty both read as 0, which MissingFeature takes as a feature that is switched off.
float FloatUniform(const Call &call, const char *name) {
  const auto found = call.uniforms.find(name);
  return found != call.uniforms.end() && !found->second.floats.empty() ? found->second.floats[0] : 0.0f;
}

// The first feature of ours that a lit or unlit call uses and the peer's shaders leave out, or
// null: such a call stops the benchmark instead of drawing a different picture.
const char *MissingFeature(const Call &call) {
  // Pairs the uniform that turns a feature on with the words used in the error message.
  struct Switch {
    const char *uniform;
    const char *feature;
  };
  // Any value but 0 counts as on, so these may be flags or type numbers alike.
  static const Switch kInts[] = {
      {"u_bMaterialAlphaTexture", "alpha mapping"},    {"u_iMaterialTriming", "trimming"},
      {"u_bMaterialToon", "toon shading"},              {"u_bMaterialSpecularTexture", "specular textures"},
      {"u_bMaterialGlobalAOTexture", "occlusion maps"}, {"u_typeEnvironmentMapping", "environment mapping"},
      {"u_typeEnvironmentRefraction", "refraction"},
  };
  // These are strengths, compared with a threshold instead of 0: at 1/256, about 0.0039, a rim
  // light of 0.003 is let through and one of 0.004 stops the build.
  static const Switch kFloats[] = {
      {"u_fpLuminousTexture", "luminous textures"}, {"u_fMaterialRimLight", "rim light"},
      {"u_fpNormalTexture", "normal maps"},         {"u_fpBumpHeight", "height maps"},
  };
  for (const Switch &s : kInts) {
    if (IntUniform(call, s.uniform, 0) != 0) return s.feature;
  }
  for (const Switch &s : kFloats) {
    if (FloatUniform(call, s.uniform) > 1.0f / 256) return s.feature;
  }
  // Fog counts only when it is enabled and the material has not opted out of it.
  if (IntUniform(call, "u_bEnableFog", 0) != 0 && IntUniform(call, "u_bMaterialNoFogEffect", 0) == 0) return "fog";
  const auto types = call.uniforms.find("u_typeLighting");
  const int lights = IntUniform(call, "u_countLight", 0);
  // The light loop in kPhong ends after index 3, so a fifth light would silently go unlit.
  if (lights > 4) return "more than four lights";
  // The list of types may be shorter than the light count; the loop stops at whichever ends first.
  // kPhong treats type 2 as purely directional and gives all others a position without a cone, so
  // a light of type 6 would shine in all directions there.
  for (int i = 0; types != call.uniforms.end() && i < lights && i < static_cast<int>(types->second.ints.size()); ++i) {
    if (types->second.ints[static_cast<size_t>(i)] == 6) return "spot lights";
  }
  return nullptr;
}

}  // namespace

// Also cleans up after a Build that stopped halfway, because objects are put into these containers
// as they are made. A player that was never built has nothing in them and makes no GL call here.
BareFramePlayer::~BareFramePlayer() {
  for (auto &[key, image] : colourImages_) glDeleteTextures(1, &image.texture);
  for (auto &[key, image] : depthImages_) glDeleteTextures(1, &image.texture);
  for (auto &[key, texture] : staticTextures_) glDeleteTextures(1, &texture);
  for (auto &[key, framebuffer] : framebuffers_) glDeleteFramebuffers(1, &framebuffer);
  for (auto &[key, program] : programs_) glDeleteProgram(program);
  if (!buffers_.empty()) glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
  if (!vertexArrays_.empty()) glDeleteVertexArrays(static_cast<GLsizei>(vertexArrays_.size()), vertexArrays_.data());
  if (white_ != 0) glDeleteTextures(1, &white_);
}

// Links kVertex with the given fragment source, or returns the program made earlier. The cache is
// keyed by the address of the source and not by its text, so callers must pass one of the constant
// arrays above; a temporary string could be missed or confused with another.
GLuint BareFramePlayer::Program(const char *fragment, std::string *why) {
  if (const auto found = programs_.find(fragment); found != programs_.end()) return found->second;
  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex, why);
  const GLuint pixel = vertex != 0 ? Compile(GL_FRAGMENT_SHADER, fragment, why) : 0;
  // Covers both failures: when the vertex shader fails, pixel is 0 without having been compiled,
  // and only a vertex shader that exists needs deleting.
  if (pixel == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, pixel);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion, and GL frees them together with the program.
  glDeleteShader(vertex);
  glDeleteShader(pixel);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    *why = std::string("a peer program does not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  // glUniform1i acts on the current program, so the program is bound before its samplers are tied
  // to units 0 and 1, the units Draw binds to. This is done once, as Build skips samplers when it
  // collects uniforms. A program without one of them gets location -1, which GL ignores.
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "u_samplerMaterialTexture"), 0);
  glUniform1i(glGetUniformLocation(program, "u_bareShadowmap"), 1);
  programs_[fragment] = program;
  return program;
}

// Expects the target's images to exist already: the lookups with [] would otherwise insert an
// entry with texture 0. Build therefore finishes its image loop before asking for a framebuffer.
// The new framebuffer is left bound.
GLuint BareFramePlayer::FramebufferFor(const frame_capture::Target &target, bool depthOnly, std::string *why) {
  const std::string key = Key(target, depthOnly);
  if (const auto found = framebuffers_.find(key); found != framebuffers_.end()) return found->second;
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // A shadow map pass drops its colour image even when the captured target had one.
  if (target.hasColour && !depthOnly) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourImages_[target.colour].texture, 0);
  }
  if (target.hasDepth) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthImages_[target.depth].texture, 0);
  }
  const GLenum none = GL_NONE, first = GL_COLOR_ATTACHMENT0;
  // Without a colour attachment the draw buffer must be none, so that fragment output has nowhere
  // to go.
  glDrawBuffers(1, target.hasColour && !depthOnly ? &first : &none);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Stored before the status is looked at, so the destructor also frees an incomplete framebuffer.
  framebuffers_[key] = framebuffer;
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    char text[64];
    // The status is printed in hexadecimal, the way the GL headers list it:
    // GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT shows as 8CD6.
    std::snprintf(text, sizeof text, "a peer frame buffer is incomplete (%04X)", status);
    *why = text;
    return 0;
  }
  return framebuffer;
}

// Meant to run once on a player, since steps_ is only ever appended to. On false the player may be
// partly built and should just be destroyed. The order of the passes matters: shadow maps before
// steps, because a map is drawn before the call that samples it, and images before framebuffers,
// because those attach them.
bool BareFramePlayer::Build(const frame_capture::Frame &frame, std::string *why) {
  // The shadow maps: depth images that a later call samples. Calls drawing into them draw
  // depth only.
  std::set<ImageKey> shadowMaps;
  // This needs a pass of its own over the whole frame: when a depth image is drawn, only a later
  // call reveals that it is a shadow map.
  for (const Call &call : frame.calls) {
    ImageKey key;
    if (!call.clear && ShadowKey(call, &key)) shadowMaps.insert(key);
    if (!call.clear && IntUniform(call, "u_iEnableShadowmap", -1) >= 0) {
      // The lookup cannot fail here, since a result of 0 or more means the uniform exists and has
      // at least one integer.
      const auto found = call.uniforms.find("u_iEnableShadowmap");
      int active = 0;
      // An entry is the index of the light that casts the shadow, and a negative one is an unused
      // slot. The list {0, -1} counts 1 and passes; {0, 2} counts 2 and stops, as kPhong has room
      // for a single map.
      for (GLint v : found->second.ints) active += v >= 0 ? 1 : 0;
      if (active > 1) {
        *why = "a call uses more than one shadow map";
        return false;
      }
    }
  }
  // Every image a call draws into becomes one of the peer's.
  for (const Call &call : frame.calls) {
    const frame_capture::Target &t = call.target;
    // The first call that names an image decides its size; later calls, clears included, reuse it.
    if (t.hasColour && colourImages_.count(t.colour) == 0) {
      RenderImage image{0, t.colourWidth, t.colourHeight};
      glGenTextures(1, &image.texture);
      glBindTexture(GL_TEXTURE_2D, image.texture);
      // Storage made this way is immutable with one level, so the texture stays complete even if
      // the captured filter below asks for mipmaps.
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, image.width, image.height);
      // When ours also samples this image, its filters and wrap modes are carried over so that
      // later passes read it alike. An image that is only drawn into gets linear filtering and
      // clamped edges.
      const auto sampled = frame.textures.find(t.colour);
      const bool has = sampled != frame.textures.end();
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, has ? sampled->second.minFilter : GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, has ? sampled->second.magFilter : GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, has ? sampled->second.wrapS : GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, has ? sampled->second.wrapT : GL_CLAMP_TO_EDGE);
      colourImages_[t.colour] = image;
    }
    if (t.hasDepth && depthImages_.count(t.depth) == 0) {
      RenderImage image{0, t.depthWidth, t.depthHeight};
      glGenTextures(1, &image.texture);
      glBindTexture(GL_TEXTURE_2D, image.texture);
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, image.width, image.height);
      // GLES cannot filter a 32-bit float depth texture without a compare mode; with linear
      // filtering it would count as incomplete and kPhong would not read the stored depths.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      depthImages_[t.depth] = image;
    }
    // Checked for every call, not just for the one that made the image.
    if (t.hasColour && (t.colourWidth <= 0 || t.colourHeight <= 0)) {
      *why = "a colour target of unknown size";
      return false;
    }
    if (t.hasDepth && (t.depthWidth <= 0 || t.depthHeight <= 0)) {
      *why = "a depth target of unknown size";
      return false;
    }
  }
  // Sampled images nothing draws into are uploaded once.
  for (const auto &[key, texture] : frame.textures) {
    // An image that some call draws into must show the peer's own result, so the captured pixels
    // are not used for it.
    if (colourImages_.count(key) != 0) continue;
    // Missing pixels are no error yet. The build stops further down only if a call really needs
    // this texture.
    if (texture.rgba.empty()) continue;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are packed without gaps. An alignment of 8 left by other code would expect a row of 3
    // texels to take 16 bytes instead of 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width, texture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.rgba.data());
    // Filters other than these two read smaller levels. Only level 0 is uploaded, so the rest are
    // generated, without which the texture would be incomplete.
    const bool mipmaps = texture.minFilter != GL_LINEAR && texture.minFilter != GL_NEAREST;
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texture.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texture.wrapT);
    staticTextures_[key] = name;
  }
  // Stands in for a call that has no texture. No filter is set, which works because a 1 by 1 image
  // is already a full mip chain.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

  for (const Call &call : frame.calls) {
    Step step;
    step.call = &call;
    // Clears of a shadow map are marked as well, so they go to the same kind of framebuffer as the
    // draws.
    step.depthOnly = call.target.hasDepth && shadowMaps.count(call.target.depth) != 0;
    step.framebuffer = FramebufferFor(call.target, step.depthOnly, why);
    if (step.framebuffer == 0) return false;
    if (!call.clear) {
      // Blur calls skip the check because kBlur uses no material or light settings; draws into a
      // shadow map do not skip it.
      if (const char *missing = call.shading == Shading::blur ? nullptr : MissingFeature(call)) {
        *why = std::string("a call uses ") + missing + ", which the peer does not draw";
        return false;
      }
      // The order of the tests is the rule. Depth only wins over any shading kind, then the two
      // image copies, and only then do lit programs count. A phong or gouraud call with
      // u_bMaterialShading at 0 stays on kUnlit.
      const char *fragment = kUnlit;
      if (step.depthOnly) {
        fragment = kDepthOnly;
      } else if (call.shading == Shading::blur) {
        // Nine weights make 17 samples: the centre once, then eight pairs at growing steps along
        // u_vSamplingDirection.
        fragment = kBlur;
      } else if (call.shading == Shading::byteTexel) {
        fragment = kByteTexel;
      } else if (IntUniform(call, "u_bMaterialShading", 0) != 0) {
        fragment = call.shading == Shading::phong ? kPhong : call.shading == Shading::gouraud ? kGouraud : kUnlit;
      }
      step.program = Program(fragment, why);
      if (step.program == 0) return false;
      // With cover at 1, finish turns an untextured surface into a tint: its alpha is the share of
      // light it holds back. A shaded colour of (0.2, 0.6, 0.4) lets 0.05 + 0.3 + 0.1 = 0.45
      // through, giving 0.55 at full alpha, while pure white gives 0. kPhong always passes
      // textured as true and ignores this, so the 0 matters for phong calls with shading off,
      // which kUnlit draws with their plain alpha.
      step.cover = call.shading == Shading::phong ? 0 : 1;
      step.coverLocation = glGetUniformLocation(step.program, "u_bareCover");
      // The values of ours for every uniform of the same name.
      GLint count = 0, longest = 0;
      // Asking the linked program, instead of keeping a list, means a uniform added to a shader is
      // picked up by itself as long as its name matches ours.
      glGetProgramiv(step.program, GL_ACTIVE_UNIFORMS, &count);
      glGetProgramiv(step.program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
      // The extra byte keeps the buffer from being empty when a program has no active uniforms and
      // the longest name is 0.
      std::vector<char> name(static_cast<size_t>(longest) + 1);
      for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(step.program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size,
                           &type, name.data());
        // Samplers hold the texture units set in Program; a captured unit number would break that
        // link.
        if (type == GL_SAMPLER_2D) continue;
        std::string base(name.data(), static_cast<size_t>(length));
        // GL reports an array by its first element, while the captured names carry no index:
        // u_vLightColor[0], 16 characters, is looked up as the 13 of u_vLightColor.
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
        const auto found = call.uniforms.find(base);
        // A uniform ours does not have is passed over without an error. One of them is
        // u_bareCover, which is set through coverLocation instead.
        if (found == call.uniforms.end()) continue;
        // The captured value is handed to GL as it is, so a float on one side and an int on the
        // other cannot be bridged.
        if (found->second.type != type) {
          *why = "the uniform " + base + " has another type in ours";
          return false;
        }
        // Keeps a pointer to the captured value, not a copy. The count is the array length in the
        // peer's program, and the name still ends in [0], which GL accepts for the location of an
        // array.
        step.uniforms.push_back({glGetUniformLocation(step.program, name.data()), &found->second, size});
      }
      const auto material = call.samplers.find("u_samplerMaterialTexture");
      step.texture = white_;
      // Rendered images are tried before uploaded ones, so a pass that reads an earlier target
      // sees what the peer drew there. If neither has the key, white stays in place as long as
      // texturing is off. In mode 1, texel divides by alpha: a stored (0.2, 0.1, 0) at alpha 0.4
      // becomes (0.5, 0.25, 0).
      if (material != call.samplers.end()) {
        if (const auto drawn = colourImages_.find(material->second); drawn != colourImages_.end()) {
          step.texture = drawn->second.texture;
        } else if (const auto loaded = staticTextures_.find(material->second); loaded != staticTextures_.end()) {
          step.texture = loaded->second;
        } else if (IntUniform(call, "u_bMaterialTexture", 0) != 0 || call.shading == Shading::byteTexel) {
          *why = "a sampled texture could not be read back";
          return false;
        }
      }
      ImageKey shadow;
      if (ShadowKey(call, &shadow)) {
        // A map that no call draws into leaves shadowMap at 0. In kPhong a point is dark when its
        // depth exceeds the stored one by more than 1 minus the gap: with a gap of 0.998 and a
        // stored 0.500, from just above 0.502. Points outside the map are lit.
        if (const auto map = depthImages_.find(shadow); map != depthImages_.end()) step.shadowMap = map->second.texture;
      }
      GLuint buffer = 0, vertexArray = 0;
      glGenBuffers(1, &buffer);
      glGenVertexArrays(1, &vertexArray);
      // Recorded at once so the destructor frees both even if a later call makes Build fail.
      buffers_.push_back(buffer);
      vertexArrays_.push_back(vertexArray);
      glBindVertexArray(vertexArray);
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      // The only upload of these vertices; Draw just binds the vertex array, which keeps data
      // transfer out of the replayed frame.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.vertices.size() * sizeof(float)), call.vertices.data(),
                   GL_STATIC_DRAW);
      // Follows the layout locations 0 to 7 in kVertex and the order of floats in a captured
      // vertex. The three must change together: the sizes add up to 26 floats, and the stride is
      // kVertexFloats.
      const GLint sizes[8] = {4, 3, 3, 2, 4, 4, 3, 3};
      size_t offset = 0;
      for (GLuint a = 0; a < 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, frame_capture::kVertexFloats * sizeof(float),
                              reinterpret_cast<const void *>(offset * sizeof(float)));
        // Offsets are counted in floats: 0, 4, 7, 10, 12, 16, 20, 23. The texture coordinates at
        // location 3 thus start at byte 40.
        offset += static_cast<size_t>(sizes[a]);
      }
      // Unbound so that later attribute calls cannot alter this vertex array.
      glBindVertexArray(0);
      step.vertexArray = vertexArray;
      // An empty call gives 0 vertices, and its step then draws nothing.
      step.vertices = static_cast<GLsizei>(call.vertices.size() / frame_capture::kVertexFloats);
    }
    // Clears become steps too, with no program or vertex array, which keeps them in their place
    // between the draws.
    steps_.push_back(std::move(step));
  }
  // Errors are collected by GL and looked at once here, so one left over from before Build also
  // makes it fail.
  if (glGetError() != GL_NO_ERROR) {
    *why = "a GL error while building the peer";
    return false;
  }
  return true;
}

// Sets the state it relies on anew for each step, so nothing carries over wrongly from the step
// before. It does not restore anything at the end: framebuffer, masks, blending and the rest stay
// as the last step left them.
void BareFramePlayer::Draw() {
  // No step holds framebuffer 0, as Build rejects it, so the first step always binds its own
  // whatever was bound before. Later steps bind only on a change, which keeps passes whole.
  GLuint framebuffer = 0;
  for (const Step &step : steps_) {
    const frame_capture::Call &call = *step.call;
    const frame_capture::RasterState &s = call.state;
    if (step.framebuffer != framebuffer) {
      glBindFramebuffer(GL_FRAMEBUFFER, step.framebuffer);
      framebuffer = step.framebuffer;
    }
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    // Scissor and write masks come before the clear branch because glClear obeys them. A depth
    // mask left off by the previous draw would otherwise turn a depth clear into nothing.
    if (s.scissor) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(s.scissorBox[0], s.scissorBox[1], s.scissorBox[2], s.scissorBox[3]);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDepthMask(s.depthMask);
    if (step.depthOnly) {
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    } else {
      glColorMask(s.colourMask[0], s.colourMask[1], s.colourMask[2], s.colourMask[3]);
    }
    if (call.clear) {
      glClearColor(call.clearColour[0], call.clearColour[1], call.clearColour[2], call.clearColour[3]);
      glClearDepthf(call.clearDepth);
      // The peer's targets have no stencil, so that bit is dropped. A depth-only step loses the
      // colour bit as well, and a clear that has nothing left is not issued.
      GLbitfield mask = call.clearMask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      if (step.depthOnly) mask &= ~static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT);
      if (mask != 0) glClear(mask);
      // Blending, depth test and culling do not affect a clear, so the rest is for draws only.
      continue;
    }
    if (s.blend) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(s.blendSrcRGB, s.blendDstRGB, s.blendSrcAlpha, s.blendDstAlpha);
      glBlendEquationSeparate(s.blendEquationRGB, s.blendEquationAlpha);
    } else {
      glDisable(GL_BLEND);
    }
    if (s.depthTest) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(s.depthFunc);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    if (s.cull) {
      glEnable(GL_CULL_FACE);
      glCullFace(s.cullFace);
      glFrontFace(s.frontFace);
    } else {
      glDisable(GL_CULL_FACE);
    }
    glUseProgram(step.program);
    // Steps with the same shader share one program, and uniforms live in the program, so the
    // values have to be sent again for each step.
    for (const UniformSlot &slot : step.uniforms) frame_capture::SetUniform(step.program, slot.location, *slot.value, slot.count);
    if (step.coverLocation >= 0) glUniform1i(step.coverLocation, step.cover);
    // The units match those fixed in Program. Unit 0 comes last and so stays active, which is
    // where later texture binds are expected to land.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, step.shadowMap);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, step.texture);
    glBindVertexArray(step.vertexArray);
    // The vertices are a plain triangle list without indices.
    glDrawArrays(GL_TRIANGLES, 0, step.vertices);
  }
  glBindVertexArray(0);
}

// Finds colour images that calls draw into, not uploaded textures or depth maps. The contents are
// undefined until Draw has run, since Build only reserves the storage.
std::vector<uint8_t> BareFramePlayer::ReadColour(const ImageKey &key) const {
  const auto found = colourImages_.find(key);
  if (found == colourImages_.end()) return {};
  return frame_capture::ReadTexture(found->second.texture, found->second.width, found->second.height);
}

}  // namespace bench_scene
