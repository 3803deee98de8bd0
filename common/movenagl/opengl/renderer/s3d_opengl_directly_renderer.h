// The render context that turns render-context calls into GL calls at once. It lives on the GL
// side only: every buffered renderer owns one and replays its recorded frame into it. 2D paint
// operations, 3D primitive lists and vertex buffers are drawn through the current shader
// program (a default program of the device or an attached custom shader), or through the
// fixed-function context when there is none; targets are attached through the renderer's own
// frame buffer, and one renderer's target can be copied into another's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/fixed/mgl_opengl_rendering_context.h"
#include "common/movenagl/opengl/texture/mgl_opengl_frame_buffer.h"
#include "common/movenagl/opengl/view/view_projection.h"
#include "common/movenagl/render/context/s3d_render_parameter_context.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "common/movenagl/render/software/s3d_rendering_shader.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {

class MGLOpenGLContext;
class MGLOpenGLDefaultShader;
class MGLOpenGLShaderProgram;
class MGLOpenGLTextureBuffer;

// It listens to the device whose programs it selected: when that device releases its GL
// resources (a context loss), the renderer forgets every program it held and selects afresh on
// the next draw.
class S3DOpenGLDirectlyRenderer : public S3DRenderParameterContext, private S3DRenderDevice::Notify {
  BSL_DECLARE_RUNTIME_CLASS(S3DOpenGLDirectlyRenderer)

 public:
  S3DOpenGLDirectlyRenderer();
  ~S3DOpenGLDirectlyRenderer() override;

  // Targets (attached through the frame buffer), flushing and copies.
  int32_t AttachTargetImage(MGLImageObject *target, MGLImageObject *zBuffer, const MGLRect *clip) override;
  int32_t DetachTargetImage() override;
  int32_t AttachMultiTargetImages(MGLImageObject *const *images, uint32_t count) override;
  int32_t SelectParallaxView(int32_t view) override;
  int32_t Flush() override;
  int32_t Finish() override;
  int32_t CopyBufferFrom(S3DRenderContextInterface *source, uint32_t flags, int32_t x, int32_t y,
                         const MGLRect *rect) override;

  // 2D painting.
  int32_t FillClearTarget(uint32_t argb, uint32_t flags) override;
  int32_t FillRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb, uint32_t flags,
                        double z) override;
  int32_t FillPolygon(const float *points, uint32_t count, uint32_t argb, uint32_t flags, double z) override;
  int32_t DrawImage(const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;
  int32_t DrawMesh(const float *dstMesh, const float *srcMesh, uint32_t widthMesh, uint32_t heightMesh,
                   const MGLPaintParam *param, MGLImageObject *image, const MGLRect *srcClip) override;

  // Parameters that reach GL at once while the renderer is live.
  int32_t AttachCustomShader(S3DCustomShader *shader) override;
  S3DCustomShader *GetCustomShader() override;
  int32_t SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) override;
  int32_t GetPerspectiveMatrix(S3DMatrix *matrix) override;
  int32_t SetCamera(const double matrix[9], const double position[3]) override;
  int32_t SetZClipRange(double zNear, double zFar) override;
  int32_t SetLightEntries(const Light *entries, uint32_t count) override;
  int32_t SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                       MGLImageObject *second) override;
  int32_t SetFog(uint32_t colour, double fogNear, double fogFar) override;
  int32_t EnableFog(bool enable) override;
  int32_t SetShadingFlag(uint64_t flags) override;
  int32_t SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) override;
  int32_t SetEnvironmentMappingMatrix(const float matrix[12]) override;
  int32_t SetOffsetBorderColor(uint32_t colour) override;
  int32_t SetOffsetBorderCoefficient(float a, float b) override;
  int32_t SetOptionalFeature(int32_t feature, int32_t param1, const void *data, uint64_t size) override;
  int32_t SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data, uint64_t count) override;
  int32_t GetRenderingCapacity(RenderingCapacity *capacity) override;
  // The capacity record as the given device (null: none) makes it.
  static int32_t FillRenderingCapacity(MGLOpenGLContext *device, RenderingCapacity *capacity);
  int32_t Begin3DRenderer(uint64_t flags) override;
  int32_t End3DRenderer(uint64_t flags) override;
  S3DRenderDevice *GetRenderDeviceObject() override;

  // 3D primitives.
  int32_t AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type, uint64_t indexCount,
                                  uint64_t vertexCount, const float *positions, const float *normals,
                                  const float *texCoords, const uint32_t *colours, const uint32_t *indices) override;
  int32_t AddVertexBuffer(S3DMaterial *material, uint32_t flags, S3DVertexBufferInterface *buffer, int64_t firstMesh,
                          int64_t endMesh, uint64_t instanceCount, const float *instanceMatrices,
                          const Color3D *instanceColours) override;

  // Draws the triangle lists waiting to go to GL as one draw (the entries do it themselves; the
  // buffered renderer after each replay).
  void DrawPendingLists();
  // What the buffered renderer hands over and compares, as part of taking over a device.
  void SetLive(bool live) { live_ = live; }
  bool IsLive() const { return live_; }
  bool HasDrawn() const { return drawn_; }
  // The window producer's renderer takes its view sizes from the window, not from the target.
  void SetKeepViewSize(bool keep) { keepViewSize_ = keep; }
  // Image and fill draws whose material allows it go through the device's plain image program
  // (on by default; off draws them with the full non-shading program, for comparisons).
  void SetPlainImageDraws(bool on) { plainImageDraws_ = on; }
  // Whether lit 3D draws use the variant of their features (on by default; off draws
  // everything through the full program from the next draw on, for comparing the two).
  void SetDrawVariants(bool on) { drawVariants_ = on; }
  bool IsFlipY() const { return flipY_; }
  MGLOpenGLShaderProgram *GetCurrentProgram() const { return program_; }
  MGLOpenGLFrameBuffer &GetFrameBuffer() { return frameBuffer_; }
  ViewProjection &GetViewState() { return view_; }
  MGLOpenGLRenderingContext &GetFixedContext() { return fixed_; }
  MGLOpenGLTextureBuffer *GetColorTexture() const { return colorTexture_; }
  MGLOpenGLTextureBuffer *GetDepthTexture() const { return depthTexture_; }
  // Forgets the target textures without GL work (the buffered renderer's detach).
  void ForgetTargetTextures() {
    colorTexture_ = nullptr;
    depthTexture_ = nullptr;
  }
  void ReleaseHeldObjects() { DeleteTemporaryObjects(); }
  // Watches no image any more (the owner's end).
  void LetGoOfImages() {
    ForgetTargetWatches();
    ForgetHeldImages();
    fixed_.ForgetCached();
  }
  // Whether targets were let go of on a thread without the device (an image that ended there):
  // the frame buffer still names their textures until the targets are attached again.
  bool TakeTargetsLetGoOffThread() { return std::exchange(targetsLetGoOffThread_, false); }
  // Applies the whole 3D state (program, projection, camera, lights, environment, border).
  void ApplyRenderState();
  void ApplyFeatureValue();

  // The first OpenGL context of the process list that is on the calling thread, or null.
  static MGLOpenGLContext *FindRenderThreadDevice();
  // The OpenGL texture of an image (made and linked to the image when it has none), or null.
  static MGLOpenGLTextureBuffer *ImageTexture(MGLOpenGLContext *device, MGLImageObject *image, MGLRect *rect);

 private:
  // The device released its programs (and the custom shaders of its table).
  void OnReleaseDevice(S3DRenderDevice *device) override;
  // Custom shaders of the table go: the renderer draws with none of them afterwards.
  void OnRemoveCustomShaders(S3DRenderDevice *device) override;
  // Its lists and programs are the render thread's: a removal on a script thread must not
  // change them under a draw.
  bool HearsRemovalsOnRenderThread() const override { return true; }
  // Hears the releases of the device the renderer takes programs from.
  void WatchDevice(MGLOpenGLContext *device);
  // After a release: attaches the targets and selects a program of the current device again
  // (when there is one).
  void ReacquireProgram() {
    if (programLost_) ReselectAfterRelease();
  }
  void ReselectAfterRelease();
  // Program selection for the stored shading flags.
  void SelectProgram();
  // While one of the device's lit programs is selected: draws with its variant for the
  // features `material` needs (the full program when that is all of them or a variant cannot
  // be built).
  void UseDrawVariant(const S3DMaterial *material);
  // The program about to draw for this renderer hears the ends of what it keeps (its material,
  // the images its slots bound) in this renderer's scope.
  void HearEndsIn(MGLOpenGLDefaultShader *program) const;
  // Shading and extended flags of surfaces or'ed together.
  struct SurfaceFlags {
    uint64_t shading = 0;
    uint32_t ex = 0;
    void Add(const S3DMaterial &material);
  };
  // The same for surfaces of these flags (none: the full program).
  void UseDrawVariant(std::optional<SurfaceFlags> surfaces);
  // The flags of the materials of meshes [first, end) of a vertex buffer already on the device.
  static std::optional<SurfaceFlags> VertexBufferSurfaceFlags(S3DVertexBufferInterface *buffer, int64_t firstMesh,
                                                              int64_t endMesh);
  // The device's lit program (Gouraud or Phong) when `program` is it or one of its variants,
  // else null.
  MGLOpenGLDefaultShader *LitBaseOf(MGLOpenGLContext *device, MGLOpenGLShaderProgram *program) const;
  // Makes `program` the selected one and brings the 3D state into it, as a program change does.
  void AdoptProgram(MGLOpenGLContext *device, MGLOpenGLShaderProgram *program);
  // Keeps the hold of `program` when it is a draw variant of `device`, else none.
  void HoldVariant(MGLOpenGLContext *device, MGLOpenGLShaderProgram *program);
  MGLOpenGLDefaultShader *DefaultProgram() const;
  void ApplyProjection();
  void Load2DProjection();
  void Apply3DProjection();
  void ApplyCamera();
  void ApplyLights();
  void ApplyEnvironment();
  void ApplyOffsetBorder();
  void FillCameraMatrix(float out[16]) const;
  // The model-to-view matrix (4 x 4 floats by rows) of the current level, mirrored for texture
  // targets.
  void ModelViewMatrix(float out[16]) const;
  void ApplyProgramStates(int32_t cullMode, int32_t depthMode, int32_t blendMode);

  // 2D helpers.
  struct PaintVertex {
    float x, y, z, w;
  };
  bool IsOrthographic() const;
  // Pixel texture coordinates of the image bound on the fixed-function path, normalised in place.
  void ToFixedTextureCoords(float *coords, uint64_t count) const;
  void ApplyPaintState(uint32_t flags);
  // The effect colour and transparency a 2D draw sends (images with a texture bound, fills
  // without), and what else the plain program's kind depends on.
  struct PaintColours {
    Color3D effect{0xFFFFFF, 0};
    int32_t transparency = 0;
    bool textured = false;
    const Color3D *vertexColours = nullptr;  // null: the white default
    uint64_t vertexCount = 0;
  };
  PaintColours ComputePaintColours(uint32_t argb, int32_t transparency, bool textured) const;
  // The plain program's kind a draw's material and colours suggest; the program checks the
  // values it was sent before it draws (PlainKindFits).
  static int32_t SuggestedPlainKind(const S3DMaterial *material, const PaintColours &colours, bool byteTarget);
  void ApplyPaintColor(uint32_t argb, int32_t transparency);
  // false when nothing is to be drawn (a depth below 1 under perspective).
  bool PreparePaintVertices(const float *points, uint64_t count, uint32_t flags, const MGLAffine *affine,
                            double z);
  void BeginPaint();
  void EndPaint();
  // Sets the material of a 2D draw on the program that draws it: the device's plain image
  // variant when the non-shading program is in use and the material needs nothing more (of the
  // narrowest kind whose neutral terms the draw's colours keep, those set here too), else the
  // program in use. Answers that program (null without a default-shader program). The 2D draws
  // first take the draw variant of their own material (UseDrawVariant), as the lists do, so
  // that none draws with the features of the list before it.
  MGLOpenGLDefaultShader *UsePaintMaterial(const S3DMaterial *material, const PaintColours &colours);
  MGLOpenGLDefaultShader *CurrentPaintShader() const;
  // After a draw through UsePaintMaterial: the draw's program is no longer the paint program.
  void EndPaintProgram();
  // Draws the waiting lists, then makes the selected program current again when a plain draw
  // left the plain one in use; every path other than the 2D draws calls it before it sends to
  // the selected program.
  void RestoreSelectedProgram();
  bool OneDrawBufferBound(MGLOpenGLContext *device);
  // Whether the bound frame buffer's colour stores 8-bit linear unorm red, green and blue (and
  // alpha, or none); asked with OneDrawBufferBound.
  bool ByteTargetBound(MGLOpenGLContext *device);
  bool SetUpImageTexture(uint32_t *flags, MGLImageObject *image, const MGLRect *rect, const PaintColours &colours);
  int32_t DrawFixedPrimitive(S3DMaterial *material, int32_t type, uint64_t indexCount, uint64_t vertexCount,
                             const float *positions, const float *normals, const float *texCoords,
                             const uint32_t *colours, const uint32_t *indices);

  // Consecutive single-pass triangle lists the plain program draws with the same material,
  // flags, effect colour and model-view wait here and go to GL as one draw: GL keeps the order
  // of the triangles inside a draw, so the pixels are those of one draw each. A plain program
  // that takes vertex model-views joins lists of different model-views too, each list's
  // vertices carrying its own. Every other entry draws them first.
  struct PendingLists {
    MGLOpenGLDefaultShader *drawer = nullptr;  // null: nothing waits
    const S3DMaterial *material = nullptr;
    SurfaceAttribute surface{};  // the material's front surface when the first list came
    uint32_t flags = 0;
    Color3D effect{0xFFFFFF, 0};
    int32_t transparency = 0;
    bool fog = false;
    float modelView[16] = {};  // the last list's
    // Where each list of another model-view than the one before begins, with that model-view's
    // columns (the drawer's own is the first's).
    struct ModelViewRun {
      uint32_t firstVertex;
      float columns[16];
    };
    std::vector<ModelViewRun> modelViewRuns;
    std::vector<float> vertexModelViews;
    bool normals = false, texCoords = false, colours = false;
    std::vector<MGLVector4> positions, normalData;
    std::vector<float> texCoordData;
    std::vector<Color3D> colourData;
    std::vector<uint32_t> indices;
  };
  // What a list must share with the waiting ones to join them.
  struct ListDraw {
    const S3DMaterial *material;
    uint32_t flags;
    Color3D effect;
    int32_t transparency;
    const float *modelView;
    const MGLVector4 *positions, *normals;
    const float *texCoords;
    const Color3D *colours;
    const uint32_t *indices;
    uint32_t indexCount, vertexCount;
  };
  bool JoinsPendingLists(const ListDraw &list) const;
  void AppendPendingList(const ListDraw &list);
  // False (nothing waits) for a list too large to wait.
  bool StartPendingLists(MGLOpenGLDefaultShader *drawer, const ListDraw &list);
  PendingLists pending_;

  MGLOpenGLRenderingContext fixed_;
  ViewProjection view_;
  MGLOpenGLFrameBuffer frameBuffer_;
  MGLOpenGLShaderProgram *program_ = nullptr;
  S3DCustomShader *customShader_ = nullptr;
  // The device whose release the renderer hears (cleared when that device goes).
  SSystem::SSmartReference<MGLOpenGLContext> watchedDevice_;
  bool programLost_ = false;  // the device released the program selected
  bool targetsLost_ = false;  // ... and the GL objects of the attached target images
  bool targetsLetGoOffThread_ = false;
  bool attachedWithClip_ = false;
  MGLRect attachedClip_{0, 0, 0, 0};
  MGLOpenGLTextureBuffer *colorTexture_ = nullptr;
  MGLOpenGLTextureBuffer *depthTexture_ = nullptr;
  bool drawn_ = false;
  bool live_ = false;
  uint32_t liveShadowMaps_ = 0;                     // shadow maps handed over by the last light set-up
  bool liveSpotLights_ = false;                     // a spot light among them
  std::shared_ptr<const void> variantHold_;        // the hold of the draw variant in use
  bool textureBound_ = false;
  bool keepViewSize_ = false;
  bool flipY_ = false;
  bool projection3D_ = false;  // the loaded projection is the 3D one
  bool plainImageDraws_ = true;
  bool drawVariants_ = true;
  MGLOpenGLDefaultShader *paintShader_ = nullptr;  // the program of the 2D draw under way
  MGLOpenGLDefaultShader *plainInUse_ = nullptr;   // the plain program a plain draw left in use
  // Whether only draw buffer 0 was bound, asked of GL once per bound frame buffer; forgotten
  // whenever the renderer's targets change.
  struct DrawBufferCheck {
    bool known = false;
    bool one = false;
    bool bytes = false;  // draw buffer 0 stores 8-bit linear unorm channels
    MGLOpenGLContext *device = nullptr;
    MGLOpenGLFrameBuffer *frameBuffer = nullptr;
    uint32_t name = 0;
  };
  DrawBufferCheck drawBufferCheck_;
  std::vector<Light> glLights_;
  std::vector<PaintVertex> paintVertices_;
  std::vector<float> paintTexCoords_;
  std::vector<uint16_t> meshIndices_;
  std::vector<MGLVector4> positions_;
  std::vector<MGLVector4> normals_;
  std::vector<Color3D> colours_;
  S3DMaterial fillMaterial_;
  // Lit vertex colours of the path without programs.
  S3DRenderingShader software_;
};

}  // namespace MovenaGL
