/*
 * Records the draws and clears of a frame by defining the GL entry points in the binary itself and
 * forwarding to the library's versions. Between Start and Stop, each intercepted call first has
 * its target, raster state, uniforms, textures and transformed vertices read back from GL, and is
 * then appended to one shared frame under a lock. The vertices come from running the draw a second
 * time through a feedback program, built once for each engine program and cached. Whatever happens
 * during recording, the call is still passed on; the first failure is kept as text in the frame.
 * Stop hands the frame over and leaves an empty one behind.
 */
#include "bench/scene3d/frame_capture.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace frame_capture {

namespace {

// Stored with release and loaded with acquire, so a thread that sees true also sees the frame that
// Start has emptied.
std::atomic<bool> g_recording{false};
// Guards g_frame. It is not recursive and Fail takes it, so Fail must not be called while it is
// held.
std::mutex g_lock;
Frame g_frame;
// Our own GL calls while recording go straight to the library.
thread_local bool t_inside = false;

// The library's entry point behind the binary's own.
template <class Fn>
Fn Next(const char *name) {
  // RTLD_NEXT searches the objects loaded after this one, so the lookup skips the function of the
  // same name defined below. A plain lookup could find that one and recurse.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using DrawElementsFn = void(GL_APIENTRY *)(GLenum, GLsizei, GLenum, const void *);
using DrawElementsInstancedFn = void(GL_APIENTRY *)(GLenum, GLsizei, GLenum, const void *, GLsizei);
using DrawArraysFn = void(GL_APIENTRY *)(GLenum, GLint, GLsizei);
using DrawArraysInstancedFn = void(GL_APIENTRY *)(GLenum, GLint, GLsizei, GLsizei);
using ClearFn = void(GL_APIENTRY *)(GLbitfield);

// The recorded calls leave no GL error behind for the engine's own checks to find.
void DrainErrors() {
  // GL can hold several error flags, and each glGetError clears one. The limit of 16 ends the loop
  // even if the context keeps reporting an error.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

void Fail(const std::string &why) {
  std::lock_guard<std::mutex> hold(g_lock);
  // The first failure is kept, since later ones may merely follow from it.
  if (g_frame.failure.empty()) g_frame.failure = why;
}

// How many values one element takes in a Uniform. ReadUniforms packs by this number and SetUniform
// divides by it, so both must rely on the same table. Plain scalars and samplers fall to the
// default of 1.
int Components(GLenum type) {
  switch (type) {
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_BOOL_VEC4: case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return 1;
  }
}

// Decides whether a uniform's values live in floats or in ints, both when they are read and when
// they are set again.
bool IsFloat(GLenum type) {
  switch (type) {
    case GL_FLOAT: case GL_FLOAT_VEC2: case GL_FLOAT_VEC3: case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2: case GL_FLOAT_MAT3: case GL_FLOAT_MAT4:
      return true;
    default:
      return false;
  }
}

// Width and height of level 0 of a texture (2D or 2D array) or a render buffer, read through a
// spare unit so that no binding the engine relies on changes.
void ImageSize(const ImageKey &key, bool *array, GLint *width, GLint *height) {
  *width = *height = 0;
  // Render buffers have a single binding point and no units, so the old binding is saved and put
  // back. The array flag is left untouched on this path.
  if (key.renderBuffer) {
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, key.name);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return;
  }
  GLint active = 0, units = 1;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  // The last unit serves as the spare one: with 96 units that is GL_TEXTURE0 + 95. The maximum
  // guards the subtraction if the query left a value below 1.
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(std::max(units, 1) - 1));
  // Clears older errors so that the check after the bind sees only what the bind itself raised.
  DrainErrors();
  glBindTexture(GL_TEXTURE_2D, key.name);
  GLenum target = GL_TEXTURE_2D;
  // A texture first bound as a 2D array cannot be bound as GL_TEXTURE_2D and raises an error,
  // which is how the two kinds are told apart.
  if (glGetError() != GL_NO_ERROR) {
    target = GL_TEXTURE_2D_ARRAY;
    glBindTexture(target, key.name);
  }
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, width);
  glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, height);
  glBindTexture(target, 0);
  glActiveTexture(static_cast<GLenum>(active));
  // Callers that do not need the kind, such as ReadTarget, pass null.
  if (array != nullptr) *array = target == GL_TEXTURE_2D_ARRAY;
}

Target ReadTarget() {
  Target t;
  GLint framebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  if (framebuffer == 0) {
    // The empty target is still returned and the caller goes on, so the failure text is what marks
    // the frame.
    Fail("a call drew into the default frame buffer");
    return t;
  }
  for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT}) {
    GLint type = GL_NONE, name = 0, layer = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // An empty attachment point has no name or size to ask for, so it is passed over and the
    // target's flag for it stays unset.
    if (type == GL_NONE) continue;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    // The layer can be asked for textures only; for a render buffer the query would be an error,
    // so the layer stays 0.
    if (type == GL_TEXTURE) {
      glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER,
                                            &layer);
    }
    ImageKey key{static_cast<GLuint>(name), layer, type == GL_RENDERBUFFER};
    GLint width = 0, height = 0;
    ImageSize(key, nullptr, &width, &height);
    if (attachment == GL_COLOR_ATTACHMENT0) {
      t.hasColour = true;
      t.colour = key;
      t.colourWidth = width;
      t.colourHeight = height;
    } else {
      t.hasDepth = true;
      t.depth = key;
      t.depthWidth = width;
      t.depthHeight = height;
    }
  }
  return t;
}

// Everything is read with queries, so nothing changes for the engine. Values are stored even when
// their test is off: scissorBox is filled while scissor may be false, so readers must check the
// flag first.
RasterState ReadState() {
  RasterState s;
  glGetIntegerv(GL_VIEWPORT, s.viewport);
  s.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
  s.blend = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRGB);
  glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRGB);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEquationRGB);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEquationAlpha);
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask);
  s.cull = glIsEnabled(GL_CULL_FACE);
  glGetIntegerv(GL_CULL_FACE_MODE, &s.cullFace);
  glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
  return s;
}

std::map<std::string, Uniform> ReadUniforms(GLuint program) {
  std::map<std::string, Uniform> uniforms;
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  // Sized from the longest active name, with room to spare; the maximum keeps the buffer usable
  // for a program without uniforms.
  std::vector<char> name(static_cast<size_t>(std::max(longest, 1)) + 1);
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                       name.data());
    std::string base(name.data(), static_cast<size_t>(length));
    // GL lists an array under its first element, so lights[0] is stored as lights. CaptureVertices
    // adds the suffix again when it looks up the location.
    if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0) base.resize(base.size() - 3);
    // Members of structures and GL's built-in uniforms are not recorded.
    if (base.find('.') != std::string::npos || base.compare(0, 3, "gl_") == 0) continue;
    Uniform u;
    u.type = type;
    u.size = size;
    const int n = Components(type);
    for (GLint e = 0; e < size; ++e) {
      // glGetUniform returns one array element at a time, so each element is looked up by its own
      // name. A vec3 array of two ends up as six floats, element after element.
      const std::string element = size > 1 ? base + "[" + std::to_string(e) + "]" : base;
      const GLint location = glGetUniformLocation(program, element.c_str());
      float f[16] = {};
      GLint k[16] = {};
      // Without a location, as for a member of a uniform block, the zeros remain and are still
      // appended, so the list keeps size times n values.
      if (location >= 0) {
        if (IsFloat(type)) {
          glGetUniformfv(program, location, f);
        } else {
          glGetUniformiv(program, location, k);
        }
      }
      for (int c = 0; c < n; ++c) {
        if (IsFloat(type)) {
          u.floats.push_back(f[c]);
        } else {
          u.ints.push_back(k[c]);
        }
      }
    }
    uniforms[base] = std::move(u);
  }
  return uniforms;
}

std::string ShaderSource(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
  // GL's length counts the closing zero while written does not: a source of two characters gives 3
  // and then 2, and the final resize drops the extra byte.
  std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
  GLsizei written = 0;
  glGetShaderSource(shader, static_cast<GLsizei>(text.size()), &written, text.data());
  text.resize(static_cast<size_t>(written));
  return text;
}

// Per engine program: what its fragment stage computes and the program that runs its vertex
// stages into a transform-feedback buffer.
struct ProgramInfo {
  Shading shading = Shading::plain;
  bool gouraud = false;
  // Zero means that no feedback program could be linked.
  GLuint feedback = 0;
  // Sets the stride of the feedback buffer, so it must equal the total size of the varyings named
  // at link time; otherwise vertices after the first would be read from the wrong place.
  int floatsPerVertex = 0;
};
std::map<GLuint, ProgramInfo> g_programs;

ProgramInfo *LookUpProgram(GLuint program) {
  auto found = g_programs.find(program);
  // A program that failed before stays in the map with feedback 0, so linking is not tried again
  // at each draw.
  if (found != g_programs.end()) return found->second.feedback != 0 ? &found->second : nullptr;
  // References into a std::map survive later insertions, so the pointer returned here stays good
  // while other programs are added.
  ProgramInfo &info = g_programs[program];
  GLuint shaders[4] = {};
  GLsizei count = 0;
  // Only shaders still attached to the program are found, and they serve both for the source
  // search and for the feedback program.
  glGetAttachedShaders(program, 4, &count, shaders);
  std::string fragment;
  for (GLsizei i = 0; i < count; ++i) {
    GLint type = 0;
    glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
    if (type == GL_FRAGMENT_SHADER) fragment = ShaderSource(shaders[i]);
  }
  // The tests run in order and the first match wins, so a source with both the byte texel and the
  // Phong define counts as byteTexel. A define set to 0 does not match, because the value is part
  // of the text searched for.
  if (fragment.find("#define _PLAIN_BYTE_TEXEL_ 1") != std::string::npos) {
    info.shading = Shading::byteTexel;
  } else if (fragment.find("u_fpGaussianWeight") != std::string::npos) {
    info.shading = Shading::blur;
  } else if (fragment.find("#define _DISABLE_SHADING 1") != std::string::npos) {
    info.shading = Shading::plain;
  } else if (fragment.find("#define _PHONG_SHADING_ 1") != std::string::npos) {
    info.shading = Shading::phong;
  } else {
    info.shading = Shading::gouraud;
  }
  // The vertex stage hands on its light only in the Gouraud forms: with those outputs first,
  // else without them.
  for (const bool gouraud : {true, false}) {
    const GLuint feedback = glCreateProgram();
    // The compiled shader objects are shared with the engine's program, so nothing is compiled
    // again.
    for (GLsizei i = 0; i < count; ++i) glAttachShader(feedback, shaders[i]);
    // The engine's attribute locations, so that its vertex arrays feed the same inputs.
    GLint attributes = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &attributes);
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    std::vector<char> name(static_cast<size_t>(std::max(longest, 1)) + 1);
    for (GLint i = 0; i < attributes; ++i) {
      GLsizei length = 0;
      GLint size = 0;
      GLenum type = 0;
      glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                        name.data());
      // Built-in inputs such as gl_VertexID have no location to bind.
      if (std::strncmp(name.data(), "gl_", 3) == 0) continue;
      const GLint location = glGetAttribLocation(program, name.data());
      if (location >= 0) glBindAttribLocation(feedback, static_cast<GLuint>(location), name.data());
    }
    // This order is the layout of each captured vertex: position first, the two light outputs
    // last, so the first 20 floats mean the same with and without them.
    std::vector<const char *> varyings = {"gl_Position", "v_vPosition", "v_vNormal", "v_vTextureCoord",
                                          "v_vVertexMulColor", "v_vVertexAddColor"};
    if (gouraud) {
      varyings.push_back("v_vDiffuse");
      varyings.push_back("v_vSpecular");
    }
    // Varyings and attribute locations take effect at the next link, so both must be set before
    // glLinkProgram.
    glTransformFeedbackVaryings(feedback, static_cast<GLsizei>(varyings.size()), varyings.data(),
                                GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(feedback);
    GLint linked = 0;
    glGetProgramiv(feedback, GL_LINK_STATUS, &linked);
    // The linked program keeps its own executable; detaching lets the shaders be freed when the
    // engine deletes them.
    for (GLsizei i = 0; i < count; ++i) glDetachShader(feedback, shaders[i]);
    if (linked) {
      info.gouraud = gouraud;
      // The two light outputs account for the difference of six floats.
      info.floatsPerVertex = gouraud ? 26 : 20;
      info.feedback = feedback;
      break;
    }
    // A failure of the first try is expected for shaders without the light outputs, so only the
    // second one is reported.
    if (!gouraud) {
      char log[1024] = {};
      glGetProgramInfoLog(feedback, sizeof log, nullptr, log);
      Fail(std::string("the vertex stages of a program could not be linked for feedback: ") + log);
    }
    glDeleteProgram(feedback);
  }
  DrainErrors();
  if (info.feedback == 0) return nullptr;
  return &info;
}

// Runs the draw once more through the feedback program with rasterisation off and keeps the
// vertices its last vertex stage wrote.
bool CaptureVertices(Call &call, const ProgramInfo &info, GLsizei maxVertices, void (*draw)(void *), void *data) {
  // A program has its own uniform values, so the engine's are copied over before each run.
  // Uniforms that the feedback program does not use have no location and are skipped.
  for (const auto &[name, uniform] : call.uniforms) {
    const std::string element = uniform.size > 1 ? name + "[0]" : name;
    const GLint location = glGetUniformLocation(info.feedback, element.c_str());
    if (location >= 0) SetUniform(info.feedback, location, uniform, uniform.size);
  }
  const size_t stride = static_cast<size_t>(info.floatsPerVertex) * sizeof(float);
  GLuint buffer = 0, query = 0;
  glGenBuffers(1, &buffer);
  glGenQueries(1, &query);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
  // Room for the largest number of vertices the draw can give: at 26 floats a vertex takes 104
  // bytes, so 300 vertices need 31,200.
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(stride * static_cast<size_t>(maxVertices)), nullptr,
               GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
  DrainErrors();
  // With rasterisation off, the extra run writes no colour or depth, so the real draw finds the
  // target unchanged.
  glEnable(GL_RASTERIZER_DISCARD);
  glUseProgram(info.feedback);
  glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
  glBeginTransformFeedback(GL_TRIANGLES);
  draw(data);
  glEndTransformFeedback();
  glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
  // Read before the cleanup, and after the drain above, so it covers the feedback run and nothing
  // older.
  const GLenum error = glGetError();
  glDisable(GL_RASTERIZER_DISCARD);
  // The engine's program must be current again before the real draw follows.
  glUseProgram(call.program);
  GLuint primitives = 0;
  // Asking for the result waits until the GPU has finished the run, so the count is final before
  // the buffer is mapped.
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
  // Each written primitive has three vertices: 4 triangles give 12. The cap keeps the mapped range
  // inside the buffer.
  const size_t vertices = std::min<size_t>(static_cast<size_t>(primitives) * 3, static_cast<size_t>(maxVertices));
  bool ok = error == GL_NO_ERROR;
  // A draw that yields no triangles is not an error: mapping is skipped, since an empty range
  // cannot be mapped, and the call is kept without vertices.
  if (ok && vertices > 0) {
    const auto *mapped = static_cast<const float *>(
        glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, static_cast<GLsizeiptr>(stride * vertices), GL_MAP_READ_BIT));
    if (mapped != nullptr) {
      // Each vertex gets kVertexFloats slots; those that a program without light outputs does not
      // fill stay zero.
      call.vertices.assign(vertices * kVertexFloats, 0.0f);
      for (size_t v = 0; v < vertices; ++v) {
        std::memcpy(&call.vertices[v * kVertexFloats], mapped + v * static_cast<size_t>(info.floatsPerVertex), stride);
      }
      glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
    } else {
      ok = false;
    }
  }
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
  glDeleteQueries(1, &query);
  DrainErrors();
  if (!ok) Fail("a draw's vertices could not be read back through transform feedback");
  return ok;
}

void ReadSamplers(Call &call) {
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (const auto &[name, uniform] : call.uniforms) {
    const bool plain = uniform.type == GL_SAMPLER_2D;
    if (!plain && uniform.type != GL_SAMPLER_2D_ARRAY) continue;
    // A sampler's value is the number of its texture unit, so without a value there is no unit to
    // look at. Only the first element of a sampler array is followed.
    if (uniform.ints.empty()) continue;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(uniform.ints[0]));
    GLint texture = 0;
    glGetIntegerv(plain ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_2D_ARRAY, &texture);
    if (texture == 0) continue;
    // Formed as ReadTarget forms the key of a 2D texture attachment, so an image drawn into and
    // sampled later has the same key in both places.
    const ImageKey key{static_cast<GLuint>(texture), 0, false};
    call.samplers[name] = key;
    // Array textures are noted by key, but their pixels are not copied.
    if (!plain) continue;
    // Held through the copy until the end of the loop step; ReadTexture does not take this lock
    // itself.
    std::lock_guard<std::mutex> hold(g_lock);
    // Each texture is copied once a frame, with the contents it has at its first use.
    if (g_frame.textures.count(key) != 0) continue;
    Texture t;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &t.magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &t.wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t.wrapT);
    t.rgba = ReadTexture(key.name, t.width, t.height);
    g_frame.textures[key] = std::move(t);
  }
  glActiveTexture(static_cast<GLenum>(active));
}

GLsizei TriangleVertices(GLenum mode, GLsizei count, GLsizei instances) {
  // A strip or fan of 6 vertices makes 4 triangles, so 12 vertices, and with 2 instances 24. Fewer
  // than 3 vertices give 0, not a negative size.
  const GLsizei perInstance = mode == GL_TRIANGLES ? count : std::max<GLsizei>(count - 2, 0) * 3;
  return perInstance * std::max<GLsizei>(instances, 1);
}

// Reads all state first and then replays the draw through the callback. On an early return the
// call is left out of the frame, though the wrapper still draws it.
void RecordDraw(GLenum mode, GLsizei count, GLsizei instances, void (*draw)(void *), void *data) {
  if (mode != GL_TRIANGLES && mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN) {
    Fail("a draw of points or lines");
    return;
  }
  Call call;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  if (program == 0) {
    Fail("a draw without a shader program");
    return;
  }
  call.program = static_cast<GLuint>(program);
  call.target = ReadTarget();
  call.state = ReadState();
  call.uniforms = ReadUniforms(call.program);
  ProgramInfo *info = LookUpProgram(call.program);
  if (info == nullptr) return;
  call.shading = info->shading;
  // Needs the uniforms read above, because they say which unit each sampler uses.
  ReadSamplers(call);
  if (!CaptureVertices(call, *info, TriangleVertices(mode, count, instances), draw, data)) return;
  DrainErrors();
  std::lock_guard<std::mutex> hold(g_lock);
  g_frame.calls.push_back(std::move(call));
}

void RecordClear(GLbitfield mask) {
  Call call;
  call.clear = true;
  call.clearMask = mask;
  call.target = ReadTarget();
  // Clears obey the scissor box and the colour and depth write masks, so the raster state matters
  // here as well.
  call.state = ReadState();
  // Both clear values are stored whatever the mask holds; clearMask tells which of them apply.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, call.clearColour);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &call.clearDepth);
  DrainErrors();
  std::lock_guard<std::mutex> hold(g_lock);
  g_frame.calls.push_back(std::move(call));
}

bool Recording() { return g_recording.load(std::memory_order_acquire) && !t_inside; }

// Holds the flag for the scope of a recording, so that early returns clear it too. It need not
// nest, because Recording is false while the flag is set.
struct Inside {
  Inside() { t_inside = true; }
  ~Inside() { t_inside = false; }
};

}  // namespace

void Start() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_frame = Frame{};
  }
  // Raised after the frame has been emptied, so no call is added to the old one and then lost.
  g_recording.store(true, std::memory_order_release);
}

Frame Stop() {
  // Lowered before the frame is taken, so calls that test the flag from here on go straight to the
  // library.
  g_recording.store(false, std::memory_order_release);
  std::lock_guard<std::mutex> hold(g_lock);
  Frame frame = std::move(g_frame);
  // A moved-from frame has no specified contents, so it is set to an empty one explicitly.
  g_frame = Frame{};
  return frame;
}

// Copies level 0 of a 2D texture as four bytes a pixel, bottom row first, by attaching it to a
// temporary frame buffer. An empty result means that the size was out of range or the texture
// could not be read.
std::vector<uint8_t> ReadTexture(GLuint texture, GLint width, GLint height) {
  std::vector<uint8_t> pixels;
  // The limit also bounds the memory: 16384 x 16384 x 4 bytes is 1 GiB.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return pixels;
  GLint readFramebuffer = 0, packBuffer = 0, alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // A format that cannot be rendered to leaves the frame buffer incomplete, and the result stays
  // empty.
  if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    // With a pack buffer bound, GL would take the pointer as an offset into that buffer and not
    // write to pixels.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Packs rows without gaps: at width 3 a row is 12 bytes, which an alignment of 8 would pad to
    // 16, past the size reserved.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) pixels.clear();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
  }
  // Outside the branch, so the engine's binding also comes back when nothing could be read.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  glDeleteFramebuffers(1, &framebuffer);
  DrainErrors();
  return pixels;
}

void SetUniform(GLuint program, GLint location, const Uniform &u, GLint count) {
  const int n = Components(u.type);
  // Whole elements held by the uniform: 32 floats of a mat4 make 2. Clamping count to this keeps
  // GL from reading past the end of the vector.
  const GLint available = static_cast<GLint>((IsFloat(u.type) ? u.floats.size() : u.ints.size()) / static_cast<size_t>(n));
  count = std::min(count, available);
  if (location < 0 || count <= 0) return;
  const float *f = u.floats.data();
  const GLint *k = u.ints.data();
  // The glProgramUniform calls name their program, so the current one stays as it is. Matrices go
  // back untransposed, in the column order in which glGetUniformfv returned them.
  switch (u.type) {
    case GL_FLOAT: glProgramUniform1fv(program, location, count, f); break;
    case GL_FLOAT_VEC2: glProgramUniform2fv(program, location, count, f); break;
    case GL_FLOAT_VEC3: glProgramUniform3fv(program, location, count, f); break;
    case GL_FLOAT_VEC4: glProgramUniform4fv(program, location, count, f); break;
    case GL_FLOAT_MAT2: glProgramUniformMatrix2fv(program, location, count, GL_FALSE, f); break;
    case GL_FLOAT_MAT3: glProgramUniformMatrix3fv(program, location, count, GL_FALSE, f); break;
    case GL_FLOAT_MAT4: glProgramUniformMatrix4fv(program, location, count, GL_FALSE, f); break;
    case GL_INT_VEC2: case GL_BOOL_VEC2: glProgramUniform2iv(program, location, count, k); break;
    case GL_INT_VEC3: case GL_BOOL_VEC3: glProgramUniform3iv(program, location, count, k); break;
    case GL_INT_VEC4: case GL_BOOL_VEC4: glProgramUniform4iv(program, location, count, k); break;
    // Covers int, bool and samplers, whose value is a texture unit.
    default: glProgramUniform1iv(program, location, count, k); break;
  }
}

}  // namespace frame_capture

// The binary's own draw and clear entry points: while a capture runs, each call is recorded
// (and drawn once more into the feedback buffer) before the library draws it.
extern "C" {

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices) {
  using namespace frame_capture;
  // Looked up once, at the first call. Being static, it can be used in the lambda below without a
  // capture.
  static const auto next = Next<DrawElementsFn>("glDrawElements");
  if (Recording()) {
    Inside inside;
    struct Args { GLenum mode; GLsizei count; GLenum type; const void *indices; } args{mode, count, type, indices};
    // A lambda without captures converts to the plain function pointer RecordDraw takes, so the
    // arguments travel through the void pointer. They live on this stack frame, which is enough
    // because RecordDraw runs the callback before it returns.
    RecordDraw(mode, count, 1, [](void *p) {
      auto *a = static_cast<Args *>(p);
      next(a->mode, a->count, a->type, a->indices);
    }, &args);
  }
  next(mode, count, type, indices);
}

GL_APICALL void GL_APIENTRY glDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void *indices,
                                                    GLsizei instances) {
  using namespace frame_capture;
  static const auto next = Next<DrawElementsInstancedFn>("glDrawElementsInstanced");
  if (Recording()) {
    Inside inside;
    struct Args { GLenum mode; GLsizei count; GLenum type; const void *indices; GLsizei instances; } args{
        mode, count, type, indices, instances};
    // The instance count is needed twice: to size the feedback buffer and to repeat the draw as it
    // was.
    RecordDraw(mode, count, instances, [](void *p) {
      auto *a = static_cast<Args *>(p);
      next(a->mode, a->count, a->type, a->indices, a->instances);
    }, &args);
  }
  next(mode, count, type, indices, instances);
}

GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  using namespace frame_capture;
  static const auto next = Next<DrawArraysFn>("glDrawArrays");
  if (Recording()) {
    Inside inside;
    struct Args { GLenum mode; GLint first; GLsizei count; } args{mode, first, count};
    // The replay keeps first, so it fetches the same vertices; the buffer size depends on count
    // alone.
    RecordDraw(mode, count, 1, [](void *p) {
      auto *a = static_cast<Args *>(p);
      next(a->mode, a->first, a->count);
    }, &args);
  }
  next(mode, first, count);
}

GL_APICALL void GL_APIENTRY glDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
  using namespace frame_capture;
  static const auto next = Next<DrawArraysInstancedFn>("glDrawArraysInstanced");
  if (Recording()) {
    Inside inside;
    struct Args { GLenum mode; GLint first; GLsizei count; GLsizei instances; } args{mode, first, count, instances};
    RecordDraw(mode, count, instances, [](void *p) {
      auto *a = static_cast<Args *>(p);
      next(a->mode, a->first, a->count, a->instances);
    }, &args);
  }
  next(mode, first, count, instances);
}

GL_APICALL void GL_APIENTRY glClear(GLbitfield mask) {
  using namespace frame_capture;
  static const auto next = Next<ClearFn>("glClear");
  if (Recording()) {
    Inside inside;
    // Nothing is replayed for a clear; its mask, values, target and state describe it fully.
    RecordClear(mask);
  }
  next(mask);
}

}  // extern "C"
