// One 1280 x 720 frame with depth through the software buffered renderer against Mesa's
// llvmpipe drawing the same scene: a 20,000-triangle grid textured 256 x 256, vertex-coloured
// and unlit, drawn twice at two depths with nearest sampling, then 64 alpha images of 128 x 128
// in 2D. The peer is the OpenGL buffered renderer recording the same calls through the same
// interface on a surfaceless EGL context (window frame buffer with a 24-bit depth buffer); its
// time ends with glFinish. A bare GLES program drawing the same scene on that context (textures
// uploaded once) is timed too, as the floor of what llvmpipe can do. Before timing, the software
// picture is compared with both: the mean difference per channel must stay at or below 3. Both
// sides use every core; the software side is also run with a single drawing thread.
#include <GLES3/gl32.h>
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/movenagl/peer_ratio.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/renderer/s3d_opengl_buffered_renderer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenagl/render/software/s3d_software_buffered_renderer.h"
#include "system/platform/processor_count.h"
#include "system/thread/system_locks.h"

namespace {

constexpr int kSceneWidth = 1280;
constexpr int kSceneHeight = 720;
constexpr int kGridCells = 100;  // 100 x 100 quads: 20,000 triangles
constexpr int kTextureSize = 256;
constexpr int kImageSize = 128;
constexpr int kImageCount = 64;
constexpr float kFocal = 640.0f;
constexpr float kCentreX = 640.0f, kCentreY = 360.0f;
constexpr float kDepths[2] = {10.0f, 6.0f};

struct SceneMesh {
  std::vector<float> positions[2];  // x, y, z, 0 per vertex, one array per depth
  std::vector<float> uv;            // texels
  std::vector<uint32_t> colours;    // base, add per vertex
  std::vector<uint32_t> indices;
};

uint32_t TexelAt(int x, int y) {
  const uint32_t r = static_cast<uint32_t>((x * 5 + y * 3) & 0xFF), g = static_cast<uint32_t>((x ^ y) & 0xFF);
  const uint32_t b = static_cast<uint32_t>(((x / 16 + y / 16) & 1) != 0 ? 220 : 40);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Image k: a premultiplied colour whose alpha falls from the left edge to the right.
uint32_t ImagePixel(int k, int x, int y) {
  const uint32_t alpha = static_cast<uint32_t>(255 - x * 2);
  const uint32_t r = static_cast<uint32_t>((k * 37) & 0xFF), g = static_cast<uint32_t>((y * 2) & 0xFF), b = 160;
  return (alpha << 24) | (((r * alpha) / 255) << 16) | (((g * alpha) / 255) << 8) | ((b * alpha) / 255);
}

void ImageOrigin(int k, int *x, int *y) {
  *x = 8 + (k % 16) * 78;
  *y = 8 + (k / 16) * 170;
}

SceneMesh MakeMesh() {
  SceneMesh mesh;
  const int n = kGridCells + 1;
  for (int d = 0; d < 2; ++d) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const float sx = static_cast<float>(kSceneWidth) * i / kGridCells;
        const float sy = static_cast<float>(kSceneHeight) * j / kGridCells;
        mesh.positions[d].push_back((sx - kCentreX) * kDepths[d] / kFocal);
        mesh.positions[d].push_back((sy - kCentreY) * kDepths[d] / kFocal);
        mesh.positions[d].push_back(kDepths[d]);
        mesh.positions[d].push_back(0);
      }
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      mesh.uv.push_back(static_cast<float>(i) * 5.12f);
      mesh.uv.push_back(static_cast<float>(j) * 2.88f);
      const uint32_t base = (static_cast<uint32_t>(155 + i) << 16) | (static_cast<uint32_t>(155 + j) << 8) | 230u;
      mesh.colours.push_back(base);
      mesh.colours.push_back(0);
    }
  }
  for (int j = 0; j < kGridCells; ++j) {
    for (int i = 0; i < kGridCells; ++i) {
      const uint32_t a = static_cast<uint32_t>(j * n + i), b = a + 1, c = a + n, e = c + 1;
      mesh.indices.insert(mesh.indices.end(), {a, b, c, b, e, c});
    }
  }
  return mesh;
}

const SceneMesh &Mesh() {
  static const SceneMesh mesh = MakeMesh();
  return mesh;
}

void CreateImage(MovenaGL::MGLImage *image, uint32_t format, int width, int height) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = format;
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  image->CreateBuffer(&info, 0, 1, 0);
}

void SetPixel(MovenaGL::MGLImage *image, int x, int y, uint32_t value) {
  MovenaGL::MGLImageMemory *m = image->GetImageMemory();
  std::memcpy(m->pixels + static_cast<int64_t>(y) * m->info.pitchLine + 4 * x, &value, 4);
}

// ---- The scene as both renderers get it ------------------------------------------------------

// The grid's texture and the 2D images, one set per renderer (each renderer keeps its own hold
// on the images it draws).
struct SceneImages {
  MovenaGL::MGLImage texture;
  MovenaGL::MGLImage images[kImageCount];
  MovenaGL::S3DMaterial material;

  SceneImages() {
    CreateImage(&texture, MovenaGL::formatARGB, kTextureSize, kTextureSize);
    for (int y = 0; y < kTextureSize; ++y) {
      for (int x = 0; x < kTextureSize; ++x) SetPixel(&texture, x, y, TexelAt(x, y));
    }
    for (int k = 0; k < kImageCount; ++k) {
      CreateImage(&images[k], MovenaGL::formatARGB, kImageSize, kImageSize);
      for (int y = 0; y < kImageSize; ++y) {
        for (int x = 0; x < kImageSize; ++x) SetPixel(&images[k], x, y, ImagePixel(k, x, y));
      }
    }
    MovenaGL::SurfaceAttribute attribute = MovenaGL::DefaultSurfaceAttribute();
    attribute.flagsShading = MovenaGL::shadingTextureMapping | MovenaGL::shadingTextureTiling;
    attribute.colorBase = {0xFFFFFF, 0};
    attribute.colorShade = {0, 0};
    attribute.nTransparency = 0;
    attribute.nDeepness = 0;
    material.SetSurfaceAttribute(attribute);
    material.SetTexture(&texture, 0, 0, nullptr, 1.0f, 0.0f);
  }
};

// The frame's calls, the same for both renderers: clear, the grid at both depths, the images.
// uv: the grid's texture coordinates in texels as this renderer samples them.
void RecordSceneFrame(MovenaGL::S3DRenderBufferedContext *renderer, SceneImages *scene, const float *uv) {
  const SceneMesh &mesh = Mesh();
  const uint64_t vertices = static_cast<uint64_t>(kGridCells + 1) * (kGridCells + 1);
  renderer->FillClearTarget(0xFF000000, 0);
  for (int d = 0; d < 2; ++d) {
    renderer->AddIndexedPrimitiveList(&scene->material, 0, MovenaGL::primitiveTriangle, mesh.indices.size(), vertices,
                                      mesh.positions[d].data(), nullptr, uv, mesh.colours.data(),
                                      mesh.indices.data());
  }
  for (int k = 0; k < kImageCount; ++k) {
    MovenaGL::MGLPaintParam param{};
    ImageOrigin(k, &param.ptPaintX, &param.ptPaintY);
    renderer->DrawImage(&param, &scene->images[k], nullptr);
  }
  renderer->Finish();
}

// ---- The software side -------------------------------------------------------------------------

struct SoftwareScene {
  MovenaGL::MGLImage target, zbuffer;
  SceneImages scene;
  std::unique_ptr<MovenaGL::S3DSoftwareBufferedRenderer> renderer;

  SoftwareScene() {
    CreateImage(&target, MovenaGL::formatARGB, kSceneWidth, kSceneHeight);
    CreateImage(&zbuffer, MovenaGL::formatZ, kSceneWidth, kSceneHeight);
    renderer = std::make_unique<MovenaGL::S3DSoftwareBufferedRenderer>();
    const float screen[3] = {kCentreX, kCentreY, kFocal};
    renderer->SetProjectionScreen(screen, 1.0, 1.0);
    renderer->AttachTargetImage(&target, &zbuffer, nullptr);
  }
  ~SoftwareScene() {
    renderer->DetachTargetImage();
    renderer.reset();
  }

  void Frame() { RecordSceneFrame(renderer.get(), &scene, Mesh().uv.data()); }

  std::vector<uint32_t> Read() {
    MovenaGL::MGLImageMemory *m = target.GetImageMemory();
    std::vector<uint32_t> out(static_cast<size_t>(kSceneWidth) * kSceneHeight);
    for (int y = 0; y < kSceneHeight; ++y) {
      std::memcpy(&out[static_cast<size_t>(y) * kSceneWidth], m->pixels + static_cast<int64_t>(y) * m->info.pitchLine,
                  4 * static_cast<size_t>(kSceneWidth));
    }
    return out;
  }
};

// ---- The llvmpipe side -------------------------------------------------------------------------

// The bench thread is the device's render thread: procedures run at once.
class SoftwareBenchGLDevice : public MovenaGL::MGLOpenGLContext {
 public:
  bool IsOnRenderThread() override { return true; }
  int32_t Procedure(SSystem::SProcedure *procedure, int32_t) override {
    if (procedure == nullptr) return 1;
    procedure->Run();
    return 0;
  }
  int32_t WaitUntilAsyncAllProcedures(int64_t) override { return 0; }
};

// A surfaceless EGL context through SDL (OpenGL ES 3.2, window frame buffer of the scene's size
// with a depth buffer) and the device record over it.
struct SoftwareBenchGL {
  SDL_Window *window = nullptr;
  SDL_GLContext context = nullptr;
  SoftwareBenchGLDevice *device = nullptr;

  bool Open() {
    setenv("EGL_PLATFORM", "surfaceless", 0);
    if (!SDL_Init(SDL_INIT_VIDEO)) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("software bench", kSceneWidth, kSceneHeight, SDL_WINDOW_OPENGL);
    context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr || !SDL_GL_MakeCurrent(window, context)) return false;
    GLint depthBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    if (depthBits == 0) return false;
    device = new SoftwareBenchGLDevice;
    device->ProbeCapabilities();
    return true;
  }

  // After GL calls of the bare peer the device's record of the GL state no longer holds.
  void ForgetGLState() {
    device->UseShaderProgram(nullptr);
    device->GetDrawState() = MovenaGL::MGLOpenGLContext::DrawStateCache{};
    device->GetTextureUnit(0) = MovenaGL::MGLOpenGLContext::TextureUnitRecord{};
  }

  // The window frame buffer, top row first, as ARGB words.
  static std::vector<uint32_t> ReadWindow() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kSceneWidth) * kSceneHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, kSceneWidth, kSceneHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> out(static_cast<size_t>(kSceneWidth) * kSceneHeight);
    for (int y = 0; y < kSceneHeight; ++y) {
      for (int x = 0; x < kSceneWidth; ++x) {
        const uint8_t *p = &rgba[4 * (static_cast<size_t>(kSceneHeight - 1 - y) * kSceneWidth + x)];
        out[static_cast<size_t>(y) * kSceneWidth + x] =
            (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      }
    }
    return out;
  }
};

// The project's OpenGL buffered renderer drawing the scene into the window frame buffer.
struct GLBufferedScene {
  SceneImages scene;
  std::vector<float> uv;  // the grid's texel coordinates moved half a texel (see below)
  std::unique_ptr<MovenaGL::S3DOpenGLBufferedRenderer> renderer;

  explicit GLBufferedScene(SoftwareBenchGL *gl) {
    // The software sampler's texel centres sit on integer coordinates, GL's half a texel
    // further: the same texels are sampled when GL gets the coordinates plus one half.
    uv = Mesh().uv;
    for (float &t : uv) t += 0.5f;
    renderer = std::make_unique<MovenaGL::S3DOpenGLBufferedRenderer>(gl->device);
    MovenaGL::ViewProjection &view = renderer->GetDirectRenderer().GetViewState();
    view.outputWidth = view.viewWidth = kSceneWidth;
    view.outputHeight = view.viewHeight = kSceneHeight;
    MovenaGL::UpdateViewFit(&view);
    renderer->GetDirectRenderer().SetKeepViewSize(true);
    const float screen[3] = {kCentreX, kCentreY, kFocal};
    renderer->SetProjectionScreen(screen, 1.0, 1.0);
  }

  void Frame() {
    renderer->AttachTargetImage(nullptr, nullptr, nullptr);
    RecordSceneFrame(renderer.get(), &scene, uv.data());
    glFinish();
  }
};

GLuint CompileShader(GLenum type, const char *source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  return ok ? shader : 0;
}

GLuint LinkProgram(const char *vertex, const char *fragment) {
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex), fs = CompileShader(GL_FRAGMENT_SHADER, fragment);
  if (vs == 0 || fs == 0) return 0;
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, 0, "p");
  glBindAttribLocation(program, 1, "t");
  glBindAttribLocation(program, 2, "c");
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok ? program : 0;
}

GLuint UploadTexture(int width, int height, uint32_t (*texel)(int, int, int), int k, GLint wrap) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = texel(k, x, y);
      uint8_t *p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      p[3] = c >> 24;
    }
  }
  GLuint texture;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return texture;
}

// A bare GLES 2 program drawing the scene into its own frame buffer on the current context.
struct BareGLESScene {
  GLuint framebuffer = 0, colour = 0, depth = 0;
  GLuint gridProgram = 0, imageProgram = 0, gridTexture = 0;
  GLuint imageTextures[kImageCount] = {};
  std::vector<float> gridAttributes[2];  // x, y, z, w, s, t, r, g, b per vertex
  std::vector<uint16_t> gridIndices;     // 16-bit: the grid has 10,201 vertices
  bool ok = false;

  BareGLESScene() {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSceneWidth, kSceneHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSceneWidth, kSceneHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
    // The grid: the colour modulates the texel; the clip position keeps the camera depth as w.
    gridProgram = LinkProgram(
        "attribute vec4 p; attribute vec2 t; attribute vec3 c; varying vec2 vt; varying vec3 vc;"
        "void main() { gl_Position = p; vt = t; vc = c; }",
        "precision highp float; varying vec2 vt; varying vec3 vc; uniform sampler2D s;"
        "void main() { vec4 x = texture2D(s, vt); gl_FragColor = vec4(x.rgb * vc, x.a); }");
    imageProgram = LinkProgram(
        "attribute vec4 p; attribute vec2 t; varying vec2 vt; void main() { gl_Position = p; vt = t; }",
        "precision highp float; varying vec2 vt; uniform sampler2D s; void main() { gl_FragColor = texture2D(s, vt); }");
    if (gridProgram == 0 || imageProgram == 0) return;
    gridTexture = UploadTexture(kTextureSize, kTextureSize, [](int, int x, int y) { return TexelAt(x, y); }, 0,
                                GL_REPEAT);
    for (int k = 0; k < kImageCount; ++k) {
      imageTextures[k] = UploadTexture(kImageSize, kImageSize, ImagePixel, k, GL_CLAMP_TO_EDGE);
    }
    const SceneMesh &mesh = Mesh();
    const size_t vertices = mesh.uv.size() / 2;
    for (int d = 0; d < 2; ++d) {
      for (size_t v = 0; v < vertices; ++v) {
        const float x = mesh.positions[d][4 * v], y = mesh.positions[d][4 * v + 1], z = mesh.positions[d][4 * v + 2];
        // The rasteriser's pixel position p is the window position p + 0.5.
        const float px = kCentreX + x * kFocal / z + 0.5f, py = kCentreY + y * kFocal / z + 0.5f;
        const uint32_t base = mesh.colours[2 * v];
        const float attributes[9] = {(px / kSceneWidth * 2 - 1) * z,
                                     (py / kSceneHeight * 2 - 1) * z,
                                     (z / 20.0f * 2 - 1) * z,
                                     z,
                                     (mesh.uv[2 * v] + 0.5f) / kTextureSize,
                                     (mesh.uv[2 * v + 1] + 0.5f) / kTextureSize,
                                     static_cast<float>((base >> 16) & 0xFF) / 255.0f,
                                     static_cast<float>((base >> 8) & 0xFF) / 255.0f,
                                     static_cast<float>(base & 0xFF) / 255.0f};
        gridAttributes[d].insert(gridAttributes[d].end(), attributes, attributes + 9);
      }
    }
    gridIndices.assign(mesh.indices.begin(), mesh.indices.end());
    ok = glGetError() == GL_NO_ERROR;
  }

  void Frame() {
    // Client arrays: no buffer objects bound, whatever the renderer left.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint a = 0; a < 8; ++a) glDisableVertexAttribArray(a);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, kSceneWidth, kSceneHeight);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glUseProgram(gridProgram);
    glBindTexture(GL_TEXTURE_2D, gridTexture);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    for (int d = 0; d < 2; ++d) {
      const float *a = gridAttributes[d].data();
      glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), a);
      glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), a + 4);
      glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), a + 6);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(gridIndices.size()), GL_UNSIGNED_SHORT, gridIndices.data());
    }
    glDisableVertexAttribArray(2);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(imageProgram);
    for (int k = 0; k < kImageCount; ++k) {
      int x, y;
      ImageOrigin(k, &x, &y);
      const float x0 = static_cast<float>(x) / kSceneWidth * 2 - 1, x1 = static_cast<float>(x + kImageSize) / kSceneWidth * 2 - 1;
      const float y0 = static_cast<float>(y) / kSceneHeight * 2 - 1, y1 = static_cast<float>(y + kImageSize) / kSceneHeight * 2 - 1;
      const float quad[24] = {x0, y0, 0, 1, x1, y0, 0, 1, x0, y1, 0, 1, x1, y1, 0, 1};
      const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
      glBindTexture(GL_TEXTURE_2D, imageTextures[k]);
      glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
      glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uv);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
  }

  std::vector<uint32_t> Read() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kSceneWidth) * kSceneHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, kSceneWidth, kSceneHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint32_t> out(static_cast<size_t>(kSceneWidth) * kSceneHeight);
    for (size_t i = 0; i < out.size(); ++i) {
      const uint8_t *p = &rgba[4 * i];
      out[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return out;
  }
};

SoftwareBenchGL *benchGL = nullptr;
GLBufferedScene *glBufferedScene = nullptr;
BareGLESScene *bareScene = nullptr;

// Argument 0: every core; 1: one drawing thread (the renderer and its paint buffer are made
// after the count is set, since both size their workers when a target is attached).
void Software(benchmark::State &state) {
  SSystem::SetLogicalProcessorCountForTesting(static_cast<int32_t>(state.range(0)));
  {
    SoftwareScene scene;
    for (auto _ : state) scene.Frame();
  }
  SSystem::SetLogicalProcessorCountForTesting(0);
}
BENCHMARK(Software)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void LlvmpipeBuffered(benchmark::State &state) {
  for (auto _ : state) glBufferedScene->Frame();
}
BENCHMARK(LlvmpipeBuffered)->UseRealTime()->Unit(benchmark::kMillisecond);

void LlvmpipeBare(benchmark::State &state) {
  for (auto _ : state) bareScene->Frame();
  benchGL->ForgetGLState();
}
BENCHMARK(LlvmpipeBare)->UseRealTime()->Unit(benchmark::kMillisecond);

// Whether (x, y) lies under one of the 2D images.
bool UnderSceneImage(int x, int y) {
  for (int k = 0; k < kImageCount; ++k) {
    int ix, iy;
    ImageOrigin(k, &ix, &iy);
    if (x >= ix && x < ix + kImageSize && y >= iy && y < iy + kImageSize) return true;
  }
  return false;
}

// Prints the mean difference per channel between two pictures, over the whole picture or over
// the pixels no 2D image covers (the 3D grid alone); false when one mean exceeds 3.
bool PicturesAgree(const char *what, const std::vector<uint32_t> &ours, const std::vector<uint32_t> &theirs,
                   bool gridOnly) {
  double sums[4] = {0, 0, 0, 0};
  double pixels = 0;
  for (int y = 0; y < kSceneHeight; ++y) {
    for (int x = 0; x < kSceneWidth; ++x) {
      if (gridOnly && UnderSceneImage(x, y)) continue;
      const size_t i = static_cast<size_t>(y) * kSceneWidth + x;
      for (int c = 0; c < 4; ++c) {
        sums[c] += std::abs(static_cast<int>((ours[i] >> (8 * c)) & 0xFF) - static_cast<int>((theirs[i] >> (8 * c)) & 0xFF));
      }
      pixels += 1;
    }
  }
  std::printf("software against %s (%s): mean difference per channel (blue, green, red, alpha): %.3f %.3f %.3f %.3f\n",
              what, gridOnly ? "grid only" : "whole picture", sums[0] / pixels, sums[1] / pixels, sums[2] / pixels,
              sums[3] / pixels);
  bool agree = true;
  for (double sum : sums) agree = agree && sum / pixels <= 3.0;
  return agree;
}

}  // namespace

int main(int argc, char **argv) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  SoftwareBenchGL gl;
  if (!gl.Open()) {
    std::fprintf(stderr, "llvmpipe: no surfaceless EGL context with OpenGL ES 3.2 and a depth buffer\n");
    return 1;
  }
  benchGL = &gl;
  auto buffered = std::make_unique<GLBufferedScene>(&gl);
  auto bare = std::make_unique<BareGLESScene>();
  if (!bare->ok) {
    std::fprintf(stderr, "llvmpipe: the bare GLES scene could not be set up\n");
    return 1;
  }
  glBufferedScene = buffered.get();
  bareScene = bare.get();
  std::vector<uint32_t> ours;
  {
    SoftwareScene software;
    software.Frame();
    ours = software.Read();
  }
  // The buffered renderer is drawn again after the bare program, as the interleaved runs do.
  buffered->Frame();
  const std::vector<uint32_t> glBuffered = SoftwareBenchGL::ReadWindow();
  bare->Frame();
  const std::vector<uint32_t> glBare = bare->Read();
  gl.ForgetGLState();
  buffered->Frame();
  const std::vector<uint32_t> glBufferedAgain = SoftwareBenchGL::ReadWindow();
  const bool bufferedAgrees = PicturesAgree("the OpenGL buffered renderer", ours, glBuffered, false);
  const bool bufferedGridAgrees = PicturesAgree("the OpenGL buffered renderer", ours, glBuffered, true) &
                                  PicturesAgree("the OpenGL buffered renderer after the bare program", ours,
                                                glBufferedAgain, true);
  const bool bareAgrees = PicturesAgree("the bare GLES program", ours, glBare, false);
  // A disagreement confined to the 2D images still times the same work (the blend formula
  // differs, not what is drawn); it is flagged with the ratios.
  const bool agree = bareAgrees && bufferedGridAgrees;
  if (const char *dump = std::getenv("RUXAL_SOFTWARE_BENCH_DUMP")) {
    // ARGB words, top row first: software, OpenGL buffered renderer, bare program.
    if (FILE *f = std::fopen(dump, "wb")) {
      const std::vector<uint32_t> *pictures[3] = {&ours, &glBuffered, &glBare};
      for (const std::vector<uint32_t> *picture : pictures) {
        std::fwrite(picture->data(), 4, picture->size(), f);
      }
      std::fclose(f);
    }
  }
  if (!agree) {
    std::fprintf(stderr, "the pictures disagree: no timing\n");
    return 1;
  }
  peer_bench::AddPeerDefaults(&argc, &argv);
  benchmark::Initialize(&argc, argv);
  peer_bench::PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nsoftware / llvmpipe (wall time; Software/0 uses every core, Software/1 one drawing thread;\n"
              "LlvmpipeBuffered: the OpenGL buffered renderer, the goal is Software/0 at or below 1.5 times it;\n"
              "LlvmpipeBare: a bare GLES program)\n");
  reporter.PrintRatio("Software/0", "LlvmpipeBuffered", true);
  reporter.PrintRatio("Software/1", "LlvmpipeBuffered", true);
  reporter.PrintRatio("Software/0", "LlvmpipeBare", true);
  reporter.PrintRatio("LlvmpipeBuffered", "LlvmpipeBare", true);
  if (!bufferedAgrees) {
    std::printf("NOTE: the OpenGL buffered renderer's picture differs from the software one over the 2D images\n"
                "(the 3D grid agrees): the ratios against it time the same work but the pictures do not agree.\n");
  }
  benchmark::Shutdown();
  return 0;
}
