// What one frame of ours drew, taken at the GL boundary of the benchmark binary: every clear and
// draw call with its target, state and uniforms, the vertices as the program's last vertex stage
// wrote them (skinned, instanced and projected: read back through transform feedback) and the
// pixels of every texture it sampled. Only the benchmark links this: the binary's own GL draw
// and clear functions stand in front of the library's and hand on to it.
#pragma once

#include <GLES3/gl32.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace frame_capture {

// A colour or depth image some call drew into or sampled: a texture name (and layer), or a
// render buffer's name with renderBuffer set.
struct ImageKey {
  GLuint name = 0;
  GLint layer = 0;
  bool renderBuffer = false;
  bool operator<(const ImageKey &o) const {
    if (name != o.name) return name < o.name;
    if (layer != o.layer) return layer < o.layer;
    return renderBuffer < o.renderBuffer;
  }
  bool operator==(const ImageKey &o) const { return name == o.name && layer == o.layer && renderBuffer == o.renderBuffer; }
};

struct Target {
  bool hasColour = false;
  bool hasDepth = false;
  ImageKey colour, depth;
  GLint colourWidth = 0, colourHeight = 0, depthWidth = 0, depthHeight = 0;
};

// One uniform's values, flattened (matrices column by column, arrays element by element).
struct Uniform {
  GLenum type = 0;
  GLint size = 0;
  std::vector<float> floats;
  std::vector<GLint> ints;
};

// What a program's fragment stage computes, as far as the peer needs to know.
enum class Shading { plain, gouraud, phong, blur, byteTexel };

// A sampled 2D texture: its size and filtering, and its pixels unless some call drew into it.
struct Texture {
  GLint width = 0, height = 0;
  GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR, wrapS = GL_CLAMP_TO_EDGE, wrapT = GL_CLAMP_TO_EDGE;
  std::vector<uint8_t> rgba;  // rows from texel row 0
};

struct RasterState {
  GLint viewport[4] = {0, 0, 0, 0};
  bool scissor = false;
  GLint scissorBox[4] = {0, 0, 0, 0};
  bool blend = false;
  GLint blendSrcRGB = GL_ONE, blendDstRGB = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;
  GLint blendEquationRGB = GL_FUNC_ADD, blendEquationAlpha = GL_FUNC_ADD;
  bool depthTest = false;
  GLint depthFunc = GL_LESS;
  GLboolean depthMask = GL_TRUE;
  GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  bool cull = false;
  GLint cullFace = GL_BACK, frontFace = GL_CCW;
};

// Floats per captured vertex: clip position 4, view position 3, normal 3, texture coordinate 2,
// multiply colour 4, add colour 4, and (Gouraud programs) diffuse 3 and specular 3.
constexpr int kVertexFloats = 26;

struct Call {
  bool clear = false;
  GLbitfield clearMask = 0;
  float clearColour[4] = {0, 0, 0, 0};
  float clearDepth = 1;
  Target target;
  RasterState state;
  // Draws only.
  GLuint program = 0;
  Shading shading = Shading::plain;
  std::map<std::string, Uniform> uniforms;
  std::vector<float> vertices;  // kVertexFloats a vertex, a triangle list
  // Sampler uniform name -> the image bound to its unit (2D or a layer of a 2D array).
  std::map<std::string, ImageKey> samplers;
};

struct Frame {
  std::vector<Call> calls;
  std::map<ImageKey, Texture> textures;
  // Why the capture is unusable; empty when it is fine.
  std::string failure;
};

// Starts recording on the next GL call of any thread; Stop ends it and hands the frame over.
void Start();
Frame Stop();

// Pixels (RGBA, rows from texel row 0) of a colour texture of the current context; empty when
// it cannot be read.
std::vector<uint8_t> ReadTexture(GLuint texture, GLint width, GLint height);

// Sets count elements of a uniform of a program of the current context from captured values.
void SetUniform(GLuint program, GLint location, const Uniform &uniform, GLint count);

}  // namespace frame_capture
