/*
 * Turns recorded 3D state and primitives into OpenGL calls on the thread where a device is
 * current. Setters store a value in the base context and, while 3D drawing is live, send it on to
 * the selected program; Begin3DRenderer sends the whole state again. SelectProgram picks a custom
 * shader, one of the device's default programs or, with no program, the fixed-function path, and
 * UseDrawVariant may swap a lit program for a narrower variant just before a draw. Simple triangle
 * lists can wait as pending lists and are drawn before a draw that cannot join them. Device
 * release and shader removal only mark the loss here; the program is chosen again later.
 */
#include "common/movenagl/opengl/renderer/s3d_opengl_directly_renderer.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "common/movenagl/opengl/device/gl_check.h"
#include "common/movenagl/opengl/device/mgl_opengl_context.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/shader/default/default_shader_draw_features.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_variant_buffer.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DOpenGLDirectlyRenderer, "MovenaGL::S3DOpenGLDirectlyRenderer",
                            S3DRenderParameterContext)

namespace {

// The shading flags copied into a program, one switch each.
void CopyDirectShadingFlags(MGLOpenGLDefaultShader *program, uint64_t flags) {
  // The switches live in the program's own renderState, not in the renderer, so they have to be
  // written again whenever another program is taken up as well as when the flags change.
  MGLOpenGLDefaultShader::RenderState &state = program->renderState;
  state.allowSmoothing = (flags & shadingTextureSmoothing) != 0;
  state.noDepthWrite = (flags & shadingZBufferNoWrite) != 0;
  state.forceToon = (flags & shadingMethodToon) != 0;
  state.forceBorder = (flags & shadingDrawOffsetBorder) != 0;
  state.noDrawBorder = (flags & shadingNoDrawOffsetBorder) != 0;
  state.meshSurfaceOffset = (flags & shadingMeshSurfaceOffset) != 0;
  state.forceEmission = (flags & shadingEmisiveTarget) != 0;
}

// Inverse of a row-major 3 x 3 matrix in floats; a singular matrix gives zeros.
void InverseDirect3x3(const double m[9], float out[9]) {
  // Named so that the cofactors below can be checked by eye: a b c is the first row, d e f the
  // second, g h i the third. The arithmetic stays in double and is narrowed at the very end.
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // A determinant that overflowed or came from NaN input is treated like a singular matrix, so the
  // caller gets nine zeros rather than infinities that would spread into the uniforms.
  if (det == 0 || !std::isfinite(det)) {
    std::fill(out, out + 9, 0.0f);
    return;
  }
  const double s = 1.0 / det;
  // The transposed cofactors over the determinant. For the diagonal matrix 2, 4, 5 the determinant
  // is 40, and the first element becomes 4 * 5 / 40 = 0.5, which is 1 / 2 as expected.
  const double r[9] = {(e * i - f * h) * s, (c * h - b * i) * s, (b * f - c * e) * s,
                       (f * g - d * i) * s, (a * i - c * g) * s, (c * d - a * f) * s,
                       (d * h - e * g) * s, (b * g - a * h) * s, (a * e - b * d) * s};
  for (int k = 0; k < 9; ++k) out[k] = static_cast<float>(r[k]);
}

// An image target is drawn upside down (its rows run up in GL), and the 3D model-view mirrors
// view y for it. A perspective the game gives as a whole matrix is conjugated by that mirror,
// so it places its centre where the mirrored view puts it, as the built perspective does by
// mirroring its centre: row 1 and column 1 negated, the element they share twice. Flipping
// only the row would undo the model-view's mirror and draw the scene the wrong way up.
void MirrorForFlippedTarget(S3DMatrix &m) {
  for (int c = 0; c < 4; ++c) m.m[4 + c] = -m.m[4 + c];
  for (int r = 0; r < 4; ++r) m.m[r * 4 + 1] = -m.m[r * 4 + 1];
}

}  // namespace

// Sets up a usable view and context before any device need exist. SelectProgram comes last because
// it reads the shading flags stored just before it; with no current device it leaves no program
// selected, and a later selection finds one.
S3DOpenGLDirectlyRenderer::S3DOpenGLDirectlyRenderer() {
  view_.outputWidth = 800;
  view_.outputHeight = 480;
  view_.viewWidth = 640;
  view_.viewHeight = 480;
  view_.depthMode = 1;
  view_.nearDistance = 10.0f;
  view_.farDistance = 100000.0f;
  // Called after the sizes above are in place, since it works on the view they describe.
  UpdateViewFit(&view_);
  SurfaceAttribute fill = DefaultSurfaceAttribute();
  fill.flagsShading = shadingVertexAlpha | shadingNoZBuffer;
  fillMaterial_.SetSurfaceAttribute(fill);
  contextSet_.nShadingFlags = shadingTextureSmoothing;
  SelectProgram();
}

// The order matters: the notification link goes first, then the waiting lists, then the frame
// buffer. If the device that owns the lists' program is not the current one, the lists are dropped
// undrawn, because drawing them would need a context this thread does not have.
S3DOpenGLDirectlyRenderer::~S3DOpenGLDirectlyRenderer() {
  // First: a release running on the render thread must not reach a renderer half destroyed.
  UnlinkNotify();
  // Lists still waiting are drawn where their program's device is current.
  if (pending_.drawer != nullptr && pending_.drawer->GetOwner() == FindRenderThreadDevice()) DrawPendingLists();
  // The frame buffer's GL name goes on the thread of its device (its own destructor).
  frameBuffer_.ReleaseBuffer();
}

// Links this renderer to the device's release and shader-removal notices. A null device leaves the
// present link as it is.
void S3DOpenGLDirectlyRenderer::WatchDevice(MGLOpenGLContext *device) {
  if (device == nullptr) return;
  SSystem::SCriticalSection::ScopedLock scoped(SSystem::ReferenceLock);
  // Both tests are needed: the remembered device alone does not prove that the link still stands.
  // The early return makes it cheap to call from every selection.
  if (watchedDevice_.GetTarget() == static_cast<SSystem::SObject *>(device) && IsNotifyLinked()) return;
  LinkNotify(device);
  watchedDevice_ = device;
}

// Milder than a device release: the default programs, the targets and the link to the device stay,
// and just the custom shader and the lists that may depend on it go.
void S3DOpenGLDirectlyRenderer::OnRemoveCustomShaders(S3DRenderDevice *device) {
  (void)device;
  // The two can differ: AttachCustomShader hands whatever shader it gets to the base context, but
  // keeps it in customShader_ only when it is of the OpenGL class. With neither set, the pending
  // lists are left to be drawn.
  if (customShader_ == nullptr && S3DRenderParameterContext::GetCustomShader() == nullptr) return;
  // What waited to be drawn may name the shader; the default program is taken up again.
  pending_ = PendingLists{};
  ForgetCustomShader();
  customShader_ = nullptr;
  // Nothing is selected here, since the removal can arrive on a thread without a context. The mark
  // stays up until ReselectAfterRelease runs with a device current.
  programLost_ = true;
}

// Makes no GL call and selects nothing: it clears pointers and raises marks. After it the renderer
// holds no program and no link, and ReselectAfterRelease builds both up again from the parameters,
// which are kept.
void S3DOpenGLDirectlyRenderer::OnReleaseDevice(S3DRenderDevice *device) {
  (void)device;
  // The programs are gone already: nothing here may reach them, and what waited to be drawn
  // with them goes too.
  pending_ = PendingLists{};
  program_ = nullptr;
  paintShader_ = nullptr;
  plainInUse_ = nullptr;
  variantHold_.reset();
  // Also from the levels the stack would restore: a pop must not bring a deleted shader back.
  ForgetCustomShader();
  customShader_ = nullptr;
  // The remembered answer about the bound draw buffers belonged to the old device's state, so it
  // starts over with the programs.
  drawBufferCheck_ = DrawBufferCheck{};
  textureBound_ = false;
  programLost_ = true;
  // The frame buffer and the targets' textures dropped their GL objects on their own.
  targetsLost_ = targetsLost_ || colorTexture_ != nullptr;
  // Cleared after targetsLost_ was worked out from the old pointer; the other way round, the loss
  // of a target would go unseen. The mark is also kept from an earlier release that has not been
  // dealt with yet.
  colorTexture_ = nullptr;
  depthTexture_ = nullptr;
  UnlinkNotify();
  // With the watched device forgotten, the next WatchDevice call links afresh, even if the new
  // device should have the same address.
  watchedDevice_.Detach();
}

// Brings the renderer back after a release or a shader removal. If no target texture was lost,
// choosing a program is enough; otherwise the same targets are attached again so that they get new
// textures.
void S3DOpenGLDirectlyRenderer::ReselectAfterRelease() {
  // Without a current device nothing can be rebuilt, so both marks stay up and a later call tries
  // again.
  if (FindRenderThreadDevice() == nullptr) return;
  programLost_ = false;
  if (!targetsLost_) {
    SelectProgram();
    return;
  }
  targetsLost_ = false;
  // The further targets and the clip are copied first, because the attach calls below set this
  // renderer's own target state and must not read their arguments from members they may be
  // changing.
  const std::vector<MGLImageObject *> extra = multiTargets_;
  const MGLRect clip = attachedClip_;
  AttachTargetImage(target_, zBuffer_, attachedWithClip_ ? &clip : nullptr);
  if (!extra.empty()) AttachMultiTargetImages(extra.data(), static_cast<uint32_t>(extra.size()));
}

// Looked up at each use rather than kept. Null is an ordinary answer here, and the callers have a
// path for it.
MGLOpenGLContext *S3DOpenGLDirectlyRenderer::FindRenderThreadDevice() { return MGLOpenGLContext::FindCurrentContext(); }

MGLOpenGLTextureBuffer *S3DOpenGLDirectlyRenderer::ImageTexture(MGLOpenGLContext *device, MGLImageObject *image,
                                                               MGLRect *rect) {
  if (image == nullptr) return nullptr;
  return MGLOpenGLTextureBuffer::AttachToImage(device, image, rect);
}

S3DRenderDevice *S3DOpenGLDirectlyRenderer::GetRenderDeviceObject() { return FindRenderThreadDevice(); }

// ---- Program selection and state ----------------------------------------------------------------

MGLOpenGLDefaultShader *S3DOpenGLDirectlyRenderer::DefaultProgram() const {
  MGLOpenGLContext *device = FindRenderThreadDevice();
  if (device == nullptr) return nullptr;
  // The low byte of the flags holds the shading method. Phong and toon prefer slot 2 and fall back
  // to slot 1; Gouraud prefers slot 1 and falls back to slot 2. With toon asked for and just slot
  // 1 loaded, slot 1 is used; with neither lit program, slot 0 is, which may itself be null.
  const uint64_t method = contextSet_.nShadingFlags & 0xFF;
  MGLOpenGLDefaultShader *nonShading = device->GetDefaultShader(0);
  MGLOpenGLDefaultShader *gouraud = device->GetDefaultShader(1);
  MGLOpenGLDefaultShader *phong = device->GetDefaultShader(2);
  if (method & (shadingMethodPhong | shadingMethodToon)) {
    if (phong) return phong;
    if (gouraud) return gouraud;
  } else if (method & shadingMethodGouraud) {
    if (gouraud) return gouraud;
    if (phong) return phong;
  }
  return nonShading;
}

// Brings program_, the program current in GL and the state sent to it into line with the flags,
// the custom shader and the device. It may be called at any change: when the right program is
// already current, it merely refreshes the shading switches and the variant hold.
void S3DOpenGLDirectlyRenderer::SelectProgram() {
  RestoreSelectedProgram();
  MGLOpenGLContext *device = FindRenderThreadDevice();
  MGLOpenGLShaderProgram *chosen = nullptr;
  // A custom shader wins over the default programs whatever the shading method is. If it is not a
  // shader program by class, chosen stays null.
  if (customShader_ != nullptr) {
    chosen = static_cast<MGLOpenGLShaderProgram *>(
        customShader_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLShaderProgram)));
  } else if (device != nullptr) {
    chosen = DefaultProgram();
    // The draw variant in use stands for the lit program it was made from (while variants
    // are on).
    if (drawVariants_ && chosen != nullptr && chosen != program_ && LitBaseOf(device, program_) == chosen &&
        device->GetCurrentProgram() == program_) {
      // Without this, each call would throw the variant out for its full program, and the next
      // draw would have to switch back, sending the state twice.
      chosen = program_;
    }
  }
  // The second test catches a program that is still the selected one here but no longer current,
  // as when something else has used the device in between. It then goes through the whole set-up
  // again.
  if (chosen != program_ || (device != nullptr && device->GetCurrentProgram() != chosen)) {
    const bool hadProgram = program_ != nullptr;
    program_ = chosen;
    if (device != nullptr) device->AddCounter(counterShaderChanges, 1);
    if (chosen != nullptr) {
      auto *shader = static_cast<MGLOpenGLDefaultShader *>(chosen->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)));
      if (shader != nullptr) {
        // A default program is started through its own BeginProgram, while another kind is simply
        // made current through the device. Neither branch calls glUseProgram directly, so the
        // device's record of the current program stays right for the test above.
        shader->BeginProgram();
      } else if (device != nullptr) {
        device->UseShaderProgram(chosen);
      }
    } else if (device != nullptr) {
      // No program is a valid choice: drawing then takes the fixed-function path in
      // DrawFixedPrimitive.
      device->UseShaderProgram(nullptr);
    } else if (hadProgram && mglGates().glsl) {
      // Reached when a program was held but there is no device to switch through; the gate keeps
      // the call away from a GL without shader support.
      glUseProgram(0);
      mglCheckGLError("glUseProgram");
    }
    if (device != nullptr || chosen != nullptr) {
      ApplyProjection();
      // The program in slot 0 gets the projection alone, without camera, lights, environment and
      // border. Outside 3D drawing these are skipped for the other programs too, and
      // Begin3DRenderer sends them later.
      if (live_ && !(device != nullptr && chosen == device->GetDefaultShader(0))) {
        ApplyCamera();
        ApplyLights();
        ApplyEnvironment();
        ApplyOffsetBorder();
      }
    }
  }
  // Without a device the program is a custom one or none: no variant stays held.
  HoldVariant(device, program_);
  // The link is made as soon as a program is held, because from then on program_ would dangle if
  // the device deleted its programs without this renderer hearing of it.
  if (program_ != nullptr) WatchDevice(device);
  const uint64_t flags = contextSet_.nShadingFlags;
  if (auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                    program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                              : nullptr) {
    // Done even when the program did not change: SetShadingFlag may alter a switch such as
    // smoothing while the choice of program stays the same.
    CopyDirectShadingFlags(shader, flags);
  } else if (program_ == nullptr) {
    // This decides who lights the vertices on the fixed path: with the bit set, the GL lights do,
    // and without it, DrawFixedPrimitive computes the colours in software.
    fixed_.lighting = (flags & 0x80) != 0;
    fixed_.smoothingAllowed = (flags & shadingTextureSmoothing) != 0;
  }
}

// Answers which full lit program stands behind the given one: slots 1 and 2 stand for themselves,
// a variant stands for the slot of its shading mode, and the rest, slot 0 included, gives null,
// which makes UseDrawVariant leave it alone.
MGLOpenGLDefaultShader *S3DOpenGLDirectlyRenderer::LitBaseOf(MGLOpenGLContext *device,
                                                             MGLOpenGLShaderProgram *program) const {
  if (device == nullptr || program == nullptr) return nullptr;
  for (int32_t kind : {1, 2}) {
    if (program == device->GetDefaultShader(kind)) return device->GetDefaultShader(kind);
  }
  // A variant is held by its renderer, so it is still alive here.
  if (!device->IsDrawVariant(program)) return nullptr;
  const auto *variant = static_cast<MGLOpenGLDefaultShader *>(program->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)));
  // The slot can be empty although the variant is still alive; the null that comes back then is
  // what makes UseDrawVariant select afresh.
  return variant != nullptr ? device->GetDefaultShader(variant->GetShadingMode()) : nullptr;
}

void S3DOpenGLDirectlyRenderer::HoldVariant(MGLOpenGLContext *device, MGLOpenGLShaderProgram *program) {
  // The new hold is taken before the old one is let go, so a variant that stays in use is not
  // without a holder for a moment. Without a device the hold is simply dropped.
  MGLDrawVariantCache::Hold next = device != nullptr ? device->HoldDrawVariant(program) : nullptr;
  if (next != variantHold_) variantHold_ = std::move(next);
}

// Swaps a full program and a variant while keeping the renderer's view of the state. SelectProgram
// cannot do this, as it would choose from the flags alone and not from what the next surface
// needs. program_ must not be null here.
void S3DOpenGLDirectlyRenderer::AdoptProgram(MGLOpenGLContext *device, MGLOpenGLShaderProgram *program) {
  RestoreSelectedProgram();
  auto *previous = static_cast<MGLOpenGLDefaultShader *>(program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)));
  auto *next = static_cast<MGLOpenGLDefaultShader *>(program->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)));
  // Both must be default programs, since the render state is carried from one to the other; if
  // not, nothing has been changed yet and the old program stays.
  if (previous == nullptr || next == nullptr) return;
  // Set before the Apply calls below, because they find their shader through program_ and would
  // otherwise send everything to the program being left.
  program_ = program;
  device->AddCounter(counterShaderChanges, 1);
  // Each program keeps the uniforms it was sent (they are its own): only what differs from
  // the renderer's state goes again. Material state in GL (textures, blending) is the last
  // program's, so the next material binds afresh.
  device->UseShaderProgram(next);
  next->ForgetMaterial();
  // Takes over the cull, depth and blend modes and the rest of the state the previous program was
  // given. Without this the first draw after a swap would use whatever modes the new program last
  // had.
  next->AdoptRenderState(previous->renderState);
  ApplyProjection();
  if (live_) {
    ApplyCamera();
    ApplyLights();
    ApplyEnvironment();
    ApplyOffsetBorder();
  }
  CopyDirectShadingFlags(next, contextSet_.nShadingFlags);
  HoldVariant(device, program_);
}

void S3DOpenGLDirectlyRenderer::SurfaceFlags::Add(const S3DMaterial &material) {
  // The flags are joined by OR, so the result asks for a feature as soon as one surface needs it.
  // A feature too many costs speed; one too few would draw that surface wrongly.
  shading |= material.GetSurfaceAttribute().flagsShading;
  ex |= material.GetSurfaceAttribute().nExFlags;
  if (material.IsEnabledBackSurfaceAttribute()) {
    shading |= material.GetBackSurfaceAttribute().flagsShading;
    ex |= material.GetBackSurfaceAttribute().nExFlags;
  }
}

// Collects the flags of the meshes in the range. An empty optional means not known, so the full
// program is used, while flags of zero mean that the surfaces were looked at and ask for nothing
// special.
std::optional<S3DOpenGLDirectlyRenderer::SurfaceFlags> S3DOpenGLDirectlyRenderer::VertexBufferSurfaceFlags(
    S3DVertexBufferInterface *buffer, int64_t firstMesh, int64_t endMesh) {
  auto *device = static_cast<MGLOpenGLVertexBuffer *>(buffer->FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
  // Not on the device yet, or meshes it does not know yet: the full program draws it.
  if (device == nullptr) return std::nullopt;
  const uint64_t meshes = buffer->GetMeshCount();
  if (meshes > device->GetEntryCount()) return std::nullopt;
  // A negative end means up to the last mesh, and a larger end is cut to the count. With 5 meshes,
  // first 1 and end -1 cover meshes 1 to 4, and first 3 with end 9 covers 3 and 4. A first at or
  // beyond the end gives an empty range and zero flags.
  const uint64_t end = endMesh < 0 ? meshes : std::min<uint64_t>(static_cast<uint64_t>(endMesh), meshes);
  SurfaceFlags flags;
  for (uint64_t i = firstMesh < 0 ? 0 : static_cast<uint64_t>(firstMesh); i < end; ++i) {
    MGLOpenGLVertexBuffer::MeshEntry entry;
    // A mesh without a record or material adds nothing to the flags, so it does not force the full
    // program on the others.
    if (!device->GetEntry(i, &entry) || entry.record == nullptr || entry.record->material == nullptr) continue;
    flags.Add(*entry.record->material);
  }
  return flags;
}

// The form for one list: a null material leaves the optional empty, which the other overload takes
// as a call for the full program.
void S3DOpenGLDirectlyRenderer::UseDrawVariant(const S3DMaterial *material) {
  std::optional<SurfaceFlags> flags;
  if (material != nullptr) {
    flags.emplace();
    flags->Add(*material);
  }
  UseDrawVariant(flags);
}

void S3DOpenGLDirectlyRenderer::UseDrawVariant(std::optional<SurfaceFlags> surfaces) {
  // Variants exist for the default lit programs; a custom shader and the fixed-function path are
  // left as they are.
  if (customShader_ != nullptr || program_ == nullptr) return;
  MGLOpenGLContext *device = FindRenderThreadDevice();
  MGLOpenGLDefaultShader *base = LitBaseOf(device, program_);
  if (base == nullptr) {
    // The lit program a variant was made from is gone from the device: the selection starts
    // over rather than drawing everything with the variant's features.
    if (device != nullptr && device->IsDrawVariant(program_)) SelectProgram();
    return;
  }
  // Starts from the full program, so that each condition below that fails simply leads back to it.
  MGLOpenGLShaderProgram *wanted = base;
  // (A program loaded from a binary knows no mode of its own: its slot tells.)
  const int32_t mode = base == device->GetDefaultShader(2) ? 2 : 1;
  // Outside 3D drawing the lights and shadow maps are not brought into a program: the
  // full program keeps what it had.
  // Switched off, a variant still in use gives way to the full program.
  if (drawVariants_ && live_ && surfaces.has_value()) {
    // The state beyond the material that decides which code the program must contain.
    // liveShadowMaps_ and liveSpotLights_ come from the last ApplyLights, so the lights have to be
    // applied before the draw that asks for a variant.
    DrawConditions conditions;
    conditions.liveShadowMaps = liveShadowMaps_;
    // With more than one draw buffer bound, the program has to write further outputs, so this is
    // asked of the GL side rather than of the material.
    conditions.multipleTargets = !OneDrawBufferBound(device);
    conditions.fog = fogEnabled_;
    conditions.toon = (contextSet_.nShadingFlags & shadingMethodToon) != 0;
    conditions.spotLights = liveSpotLights_;
    const auto *current = static_cast<MGLOpenGLDefaultShader *>(program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)));
    conditions.border = current != nullptr && current->renderState.forceBorder;
    uint32_t features = mglDrawFeaturesOf(surfaces->shading, surfaces->ex, conditions);
    // The Gouraud program lights in its vertex stage, where an unlit surface takes the same
    // path as a lit one: it keeps its lights.
    if (mode == 1) features |= drawFeatureLighting;
    // The shadow bits are masked in and their number compared apart, because they hold a count and
    // not a switch. If the full program handles 4 shadow maps and the draw needs 2, the draw does
    // not need everything, and a smaller variant is asked for.
    const bool everything = (features | drawFeatureShadowMask) == drawFeatureAll &&
                            mglDrawFeatureShadows(features) >= base->shadowMapping;
    if (!everything) {
      // No variant may be available, in which case wanted remains the full program and the draw
      // goes on with it.
      if (MGLOpenGLDefaultShader *variant = device->GetDrawVariant(mode, features)) wanted = variant;
    }
  }
  // Nothing happens when the right program is already in use, so a run of similar surfaces causes
  // no switches.
  if (wanted != program_) AdoptProgram(device, wanted);
}

void S3DOpenGLDirectlyRenderer::ApplyProjection() {
  RestoreSelectedProgram();
  if (live_) {
    Apply3DProjection();
  } else {
    Load2DProjection();
  }
}

// Loads the flat projection used outside 3D drawing, with a depth range symmetrical about zero: a
// zMax_ of 1000 gives near -1000 and far 1000. It overwrites the near and far distances in view_,
// which Apply3DProjection writes again when 3D drawing begins.
void S3DOpenGLDirectlyRenderer::Load2DProjection() {
  RestoreSelectedProgram();
  const float z = static_cast<float>(zMax_);
  view_.nearDistance = -z;
  view_.farDistance = z;
  S3DMatrix m;
  BuildOrthoMatrix(&m, flipY_ ? 1u : 0u, nullptr, view_.left, view_.right, view_.bottom, view_.top, -z, z, 0.0f, 0.0f);
  LoadOrthoProjection(&view_, program_, &m);
  // From here on GetPerspectiveMatrix answers from the base context and not from the loaded
  // matrix.
  projection3D_ = false;
  // Mirroring y reverses the winding of each triangle on the screen, so the front face is turned
  // over with it; otherwise culling would remove the wrong side in image targets.
  glFrontFace(flipY_ ? GL_CW : GL_CCW);
  mglCheckGLError(flipY_ ? "glFrontFace(GL_CW)" : "glFrontFace(GL_CCW)");
}

// Loads one of three projections: a matrix given whole, a perspective built from the screen
// distance, or a parallel one when that distance is zero. The near and far distances are set first
// because the loaders work from view_.
void S3DOpenGLDirectlyRenderer::Apply3DProjection() {
  RestoreSelectedProgram();
  view_.nearDistance = static_cast<float>(zMin_);
  view_.farDistance = static_cast<float>(zMax_);
  // The centre is measured from the other edge when the target is flipped: in a view 480 high, a
  // centre at 100 becomes 380.
  const float screenY = flipY_ ? static_cast<float>(view_.viewHeight) - screen_[1] : screen_[1];
  if (explicitPerspective_) {
    // Entry 1 belongs to the left eye and entry 0 serves the other selections. It is a copy, so
    // the mirror below does not build up in the stored matrix from one call to the next.
    S3DMatrix m = perspective_[selectedView_ == stereoViewLeft ? 1 : 0];
    if (flipY_) MirrorForFlippedTarget(m);
    const float metrics[3] = {screen_[0], screenY, static_cast<float>(screen_[2] * zScale_)};
    LoadPerspectiveProjection(&view_, program_, &m, metrics);
  } else if (screen_[2] != 0.0f) {
    SetPerspectiveProjection(&view_, program_, screen_[0], screenY, static_cast<float>(screen_[2] * zScale_),
                             static_cast<float>(pixelAspect_));
  } else {
    // The scale widens or narrows the parallel view, and a scale of 0 counts as 1 to keep the
    // division valid. With zScale_ 2, a view from 0 to 640 and a centre at 320, the range runs
    // from -160 to 160.
    const double f = zScale_ != 0 ? 1.0 / zScale_ : 1.0;
    S3DMatrix m;
    // Drawn into an image the other way up from the perspective views (the row flip and the
    // model-view's mirror cancel): the directional shadow maps are drawn so, and their reading
    // in the default programs expects it.
    BuildOrthoMatrix(&m, flipY_ ? 1u : 0u, nullptr, static_cast<float>((view_.left - screen_[0]) * f),
                     static_cast<float>((view_.right - screen_[0]) * f),
                     static_cast<float>((view_.bottom - screen_[1]) * f),
                     static_cast<float>((view_.top - screen_[1]) * f), static_cast<float>(zMin_),
                     static_cast<float>(zMax_), 0.0f, 0.0f);
    LoadOrthoProjection(&view_, program_, &m);
  }
  projection3D_ = true;
  glFrontFace(flipY_ ? GL_CW : GL_CCW);
  mglCheckGLError(flipY_ ? "glFrontFace(GL_CW)" : "glFrontFace(GL_CCW)");
}

// Writes the camera as a row-major 4 x 4 matrix. The position is subtracted after the rotation, so
// it is measured along the camera's axes: an unrotated camera at z -500 gives a translation of
// +500.
void S3DOpenGLDirectlyRenderer::FillCameraMatrix(float out[16]) const {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 4 + c] = static_cast<float>(cameraMatrix_[r * 3 + c]);
    out[r * 4 + 3] = static_cast<float>(-cameraPosition_[r]);
  }
  if (flipY_) {
    // The whole second row is negated, translation included, so that the mirror applies to places
    // as well as directions.
    for (int c = 0; c < 4; ++c) out[4 + c] = -out[4 + c];
  }
  out[12] = out[13] = out[14] = 0.0f;
  out[15] = 1.0f;
}

// Camera times object, in one matrix. With no current object the pose is the identity and the
// result equals FillCameraMatrix, so the two must keep the same conventions for rows, position and
// flip.
void S3DOpenGLDirectlyRenderer::ModelViewMatrix(float out[16]) const {
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, translation[3] = {0, 0, 0};
  if (current_ != nullptr) {
    std::memcpy(matrix, current_->matrix, sizeof(matrix));
    std::memcpy(translation, current_->translation, sizeof(translation));
  }
  // The camera applies here: the programs transform positions by the model-view alone.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Summed in double and narrowed at the end, so that large world positions which nearly
      // cancel lose less precision.
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += cameraMatrix_[r * 3 + k] * matrix[k * 3 + c];
      out[r * 4 + c] = static_cast<float>(sum);
    }
    // The object's translation is turned by the camera and the camera position subtracted: with an
    // unrotated camera at x 10 and an object at x 30, the result is 20.
    double t = -cameraPosition_[r];
    for (int k = 0; k < 3; ++k) t += cameraMatrix_[r * 3 + k] * translation[k];
    out[r * 4 + 3] = static_cast<float>(t);
  }
  if (flipY_) {
    for (int c = 0; c < 4; ++c) out[4 + c] = -out[4 + c];
  }
  out[12] = out[13] = out[14] = 0.0f;
  out[15] = 1.0f;
}

void S3DOpenGLDirectlyRenderer::ApplyCamera() {
  RestoreSelectedProgram();
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  if (shader == nullptr) return;
  float camera[16];
  FillCameraMatrix(camera);
  shader->SetCameraViewMatrix(camera);
}

// Rebuilds the light list from the stored lights and sends it with fog and shadow maps to
// whichever path is in use. It starts from an empty list each time, so calling it twice does not
// double the lights.
void S3DOpenGLDirectlyRenderer::ApplyLights() {
  RestoreSelectedProgram();
  glLights_.clear();
  // The order decides a light's index in glLights_, and the shadow maps below refer to lights by
  // that index.
  for (const auto *list : {&vectorLights_, &pointLights_, &fogLights_}) {
    for (Light light : *list) {
      // The loop works on a copy, so the stored lights stay in world space. Without a program they
      // are moved into view space here, because DrawFixedPrimitive also moves its vertices there;
      // a program gets them untransformed along with the camera.
      if (program_ == nullptr) {
        double p[3], d[3];
        for (int r = 0; r < 3; ++r) {
          // A position takes the camera's translation and a direction does not: with an unrotated
          // camera at x 10, a light at x 30 ends up at x 20, while its direction stays the same.
          p[r] = -cameraPosition_[r];
          d[r] = 0;
          for (int k = 0; k < 3; ++k) {
            p[r] += cameraMatrix_[r * 3 + k] * light.vecPosition[k];
            d[r] += cameraMatrix_[r * 3 + k] * light.vecDirection[k];
          }
        }
        for (int r = 0; r < 3; ++r) {
          light.vecPosition[r] = static_cast<float>(p[r]);
          light.vecDirection[r] = static_cast<float>(d[r]);
        }
      }
      glLights_.push_back(light);
    }
  }
  // Ambient light travels as further entries at the end of the list, so the indices of the lights
  // before it do not move.
  const auto appendAmbient = [this](uint32_t type, uint32_t colour) {
    Light light{};
    light.typeLight = type;
    light.rgbColor = colour;
    light.fpBrightness = 1.0f;
    light.fpAttenuationPower = 1.0f;
    glLights_.push_back(light);
  };
  // Neutral values add no entry: black adds nothing and white multiplies by one. The top byte is
  // masked off, so it has no say in this.
  if ((ambientColor_ & 0xFFFFFF) != 0) appendAmbient(lightTypeAmbient, ambientColor_);
  if ((ambientMultiplier_ & 0xFFFFFF) != 0xFFFFFF) appendAmbient(lightTypeAmbientMul, ambientMultiplier_);
  const uint32_t count = static_cast<uint32_t>(glLights_.size());
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  if (shader != nullptr) {
    shader->SetLightEntries(glLights_.data(), count);
    shader->SetFog(fogColor_, fogNear_, fogFar_);
    // A program without the fog switch reports a negative location, and the uniform is then left
    // out.
    const GLint location = shader->GetUniformLocation(MGLOpenGLDefaultShader::u_bEnableFog);
    if (location >= 0) {
      glUniform1i(location, fogEnabled_ ? 1 : 0);
      mglCheckGLError("glUniform1i(u_bEnableFog)");
    }
    // Shadow maps of lights that are in the list.
    float camera[16];
    FillCameraMatrix(camera);
    S3DMatrix source, inverse;
    std::memcpy(source.m, camera, sizeof(camera));
    // One inverse serves every shadow map: the programs work in view space, and this leads back
    // from there to the world in which the maps were made.
    S3DMatrix::Inverse(&inverse, &source);
    std::vector<S3DMatrix> views;
    std::vector<int32_t> lights;
    std::vector<ShadowMapInfo> records;
    std::vector<MGLImageObject *> images;
    for (const ShadowMapEntry &entry : shadowMaps_) {
      if (entry.depth == nullptr) continue;
      for (uint32_t i = 0; i < count; ++i) {
        // The stored light id is matched against the list, and the index found is what goes to the
        // program. With ids 7 and 9 in the list, a map for id 9 is sent for index 1. A map whose
        // id is not in the list is left out.
        if (static_cast<int32_t>(glLights_[i].nReserved2[0]) != entry.lightId) continue;
        views.push_back(inverse);
        lights.push_back(static_cast<int32_t>(i));
        records.push_back(entry.info);
        images.push_back(entry.depth);
        break;
      }
    }
    // Sent even when the count is zero, so that maps from an earlier frame do not stay attached to
    // the program.
    shader->SetShadowMaps(static_cast<uint32_t>(views.size()), views.data(), lights.data(), records.data(),
                          images.data());
    // Kept for UseDrawVariant, which sizes the shadow code by the maps really in use and not by
    // the number registered.
    liveShadowMaps_ = static_cast<uint32_t>(views.size());
    liveSpotLights_ = false;
    for (const Light &light : glLights_) liveSpotLights_ |= (light.typeLight & lightTypeMask) == lightTypeSpot;
  } else if (program_ == nullptr) {
    // Both lighting paths get the same lights and fog, since DrawFixedPrimitive chooses between
    // them at each draw from the lighting switch.
    fixed_.ApplyLights(glLights_.data(), count);
    fixed_.ApplyFog(fogColor_, static_cast<float>(fogNear_), static_cast<float>(fogFar_));
    fixed_.EnableFog(fogEnabled_);
    software_.SetLights(glLights_.data(), count);
    software_.SetFog(fogColor_, static_cast<float>(fogNear_), static_cast<float>(fogFar_));
    software_.EnableFog(fogEnabled_);
  }
}

// The image watches sit in a program that belongs to the device, so this renderer's scope has to
// be added to it before images are set or drawn; otherwise an image ending would not be heard
// between this renderer's replays.
void S3DOpenGLDirectlyRenderer::HearEndsIn(MGLOpenGLDefaultShader *program) const {
  program->AddImageEndScope(GetImageEndScope());
}

void S3DOpenGLDirectlyRenderer::ApplyEnvironment() {
  RestoreSelectedProgram();
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  if (shader == nullptr) return;
  float inverse[9];
  // Undoes the camera's rotation, so that a view-space vector can be led back to the world before
  // the mapping matrix is applied. A singular camera matrix gives zeros, which leaves just the
  // mapping's own translation.
  InverseDirect3x3(cameraMatrix_, inverse);
  float product[12];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += envMapMatrix_[r * 4 + k] * inverse[k * 3 + c];
      product[r * 4 + c] = sum;
    }
    product[r * 4 + 3] = envMapMatrix_[r * 4 + 3];
  }
  // The device's shader keeps the images until another renderer sets its own: heard in this
  // renderer's scope too.
  HearEndsIn(shader);
  MGLOpenGLDefaultShader::RenderState &state = shader->renderState;
  // Viewport refraction moves its sample in screen pixels, scaled by the focal length.
  float ratio = state.refractionRatio;
  if (refractionMapImage_ != nullptr) {
    // For the viewport type the ratio is a length in pixels: a screen distance of 1000 at scale 1
    // gives 100. The other types use 1, and without a refraction image the ratio is left as it
    // was.
    const bool viewport = (refractionMapFlags_ & 0xFF) == 3;  // the viewport mapping type
    ratio = viewport ? static_cast<float>(screen_[2] * zScale_ * 0.1) : 1.0f;
  }
  // Compared before the assignments below, which would make old and new equal. It spares the
  // material cache when nothing that a material binds has changed.
  const bool changed = shader->GetEnvironmentImage() != envMapImage_.Get() ||
                       state.viewportImage.Get() != refractionMapImage_.Get() ||
                       state.viewportDepth.Get() != envMapImage3_.Get() || state.refractionRatio != ratio;
  shader->SetEnvironmentMapping(envMapImage_, envMapFlags_ & 0xFF, product);
  state.viewportImage = refractionMapImage_;
  // Shifted by one so that 0 can mean no refraction: the viewport type 3 is stored as 4, and type
  // 0 with an image as 1.
  state.refractionType = refractionMapImage_ != nullptr ? (refractionMapFlags_ & 0xFF) + 1 : 0;
  state.refractionRatio = ratio;
  state.viewportDepth = envMapImage3_;
  // The material applied last bound the images it read: the next one binds the new ones.
  if (changed) shader->ForgetMaterial();
}

// Only stores the values in the render state; they take effect with the next border pass, which is
// why the border setters may call this outside 3D drawing too.
void S3DOpenGLDirectlyRenderer::ApplyOffsetBorder() {
  RestoreSelectedProgram();
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  if (shader == nullptr) return;
  shader->renderState.borderColor = contextSet_.opbBorder.rgbBorder;
  shader->renderState.borderThicknessA = contextSet_.opbBorder.aThickness;
  shader->renderState.borderThicknessB = contextSet_.opbBorder.bThickness;
}

// Sends the full state regardless of what SelectProgram did: that method sends state just on a
// change of program, and parameters may have been stored without being sent while 3D drawing was
// off.
void S3DOpenGLDirectlyRenderer::ApplyRenderState() {
  RestoreSelectedProgram();
  SelectProgram();
  ApplyProjection();
  ApplyCamera();
  ApplyLights();
  ApplyEnvironment();
  ApplyOffsetBorder();
}

int32_t S3DOpenGLDirectlyRenderer::Begin3DRenderer(uint64_t) {
  RestoreSelectedProgram();
  // Raised before the state is applied, because ApplyProjection picks the 3D or the 2D projection
  // by it.
  live_ = true;
  ApplyRenderState();
  return 0;
}

int32_t S3DOpenGLDirectlyRenderer::End3DRenderer(uint64_t) {
  RestoreSelectedProgram();
  // Flushed while the 3D projection is still loaded, so that what waits is drawn with it.
  // Afterwards the flag goes down and the flat projection comes back, even if the flush reported
  // an error, which is passed on.
  const int32_t result = Flush();
  live_ = false;
  Load2DProjection();
  return result;
}

// ---- Parameter setters ---------------------------------------------------------------------------

int32_t S3DOpenGLDirectlyRenderer::AttachCustomShader(S3DCustomShader *shader) {
  RestoreSelectedProgram();
  S3DRenderParameterContext::AttachCustomShader(shader);
  // A shader of another class stays known to the base context but is not used for drawing, so the
  // default programs remain in charge. GetCustomShader reports null for it.
  customShader_ = shader != nullptr && shader->IsKindOf(BSL_RUNTIME_CLASS(MGLOpenGLCustomShader)) ? shader : nullptr;
  SelectProgram();
  return 0;
}

S3DCustomShader *S3DOpenGLDirectlyRenderer::GetCustomShader() { return customShader_; }

// The pattern of most setters here: give back the selected program, store the value in the base
// context, then send it only while 3D drawing is live. What is set outside it goes out with the
// next Begin3DRenderer.
int32_t S3DOpenGLDirectlyRenderer::SetProjectionScreen(const float screen[3], double zScale, double pixelAspect) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetProjectionScreen(screen, zScale, pixelAspect);
  if (live_) Apply3DProjection();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::GetPerspectiveMatrix(S3DMatrix *matrix) {
  // Answers with the matrix in use, built perspectives included, when a valid 3D projection is
  // loaded. Otherwise the base context answers from the parameters it was given.
  if (matrix != nullptr && projection3D_ && view_.projectionValid) {
    *matrix = view_.projection;
    return 1;
  }
  return S3DRenderParameterContext::GetPerspectiveMatrix(matrix);
}

int32_t S3DOpenGLDirectlyRenderer::SetCamera(const double matrix[9], const double position[3]) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetCamera(matrix, position);
  if (live_) ApplyCamera();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetZClipRange(double zNear, double zFar) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetZClipRange(zNear, zFar);
  if (live_) Apply3DProjection();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetLightEntries(const Light *entries, uint32_t count) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetLightEntries(entries, count);
  if (live_) ApplyLights();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetShadowMap(int32_t lightId, MGLImageObject *depth, const ShadowMapInfo *info,
                                                MGLImageObject *second) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetShadowMap(lightId, depth, info, second);
  if (live_) ApplyLights();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetFog(uint32_t colour, double fogNear, double fogFar) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetFog(colour, fogNear, fogFar);
  // With fog off, new fog values need not be sent: they are stored, and EnableFog sends them
  // through ApplyLights when it is switched on.
  if (live_ && fogEnabled_) ApplyLights();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::EnableFog(bool enable) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::EnableFog(enable);
  if (live_) ApplyLights();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetShadingFlag(uint64_t flags) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetShadingFlag(flags);
  // Not tied to 3D drawing, because the method picks the program and the switches also steer 2D
  // drawing.
  SelectProgram();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetEnvironmentMappingImage(MGLImageObject *image, uint32_t flags) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetEnvironmentMappingImage(image, flags);
  if (live_) ApplyEnvironment();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetEnvironmentMappingMatrix(const float matrix[12]) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetEnvironmentMappingMatrix(matrix);
  if (live_) ApplyEnvironment();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetOffsetBorderColor(uint32_t colour) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetOffsetBorderColor(colour);
  ApplyOffsetBorder();
  return result;
}

int32_t S3DOpenGLDirectlyRenderer::SetOffsetBorderCoefficient(float a, float b) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetOffsetBorderCoefficient(a, b);
  ApplyOffsetBorder();
  return result;
}

// Does not give back the selected program by itself; callers do so first when a mode is about to
// change. When the modes already match, nothing is touched and the material cache survives, which
// keeps runs of equal draws cheap.
void S3DOpenGLDirectlyRenderer::ApplyProgramStates(int32_t cullMode, int32_t depthMode, int32_t blendMode) {
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  if (shader == nullptr) return;
  MGLOpenGLDefaultShader::RenderState &state = shader->renderState;
  if (state.cullMode != cullMode || state.depthMode != depthMode || state.blendMode != blendMode) {
    state.cullMode = cullMode;
    state.depthMode = depthMode;
    state.blendMode = blendMode;
    // The material cache goes, so that the next material applies the new modes.
    shader->SetMaterial(nullptr, false, 0, 0);
  }
}

void S3DOpenGLDirectlyRenderer::ApplyFeatureValue() {
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  if (shader != nullptr) shader->renderState.featureValue = contextSet_.reserved;
}

int32_t S3DOpenGLDirectlyRenderer::SetOptionalFeature(int32_t feature, int32_t param1, const void *data,
                                                      uint64_t size) {
  RestoreSelectedProgram();
  const int32_t result = S3DRenderParameterContext::SetOptionalFeature(feature, param1, data, size);
  // A feature the base context turns down changes nothing in the program.
  if (result != 0) return result;
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  switch (feature) {
    // These are stored by the base context and need nothing sent to a program at this point.
    case featureSRGB:
    case featurePointSize:
    case featureLineWidth:
      return 0;
    case featureEnvMap:
      if (live_) ApplyEnvironment();
      return 0;
    case featureOffsetBorder:
      if (live_) ApplyOffsetBorder();
      return 0;
    case featureFaceCulling:
      // One mode changes and the other two are passed back as they stand, since ApplyProgramStates
      // sets the three together.
      if (shader) ApplyProgramStates(param1, shader->renderState.depthMode, shader->renderState.blendMode);
      return 0;
    case featureDepthMask:
      if (shader) ApplyProgramStates(shader->renderState.cullMode, param1, shader->renderState.blendMode);
      return 0;
    case featureBlendOperation:
      if (shader) ApplyProgramStates(shader->renderState.cullMode, shader->renderState.depthMode, param1);
      return 0;
    case featureContextSet: {
      S3DCustomShader *stored = contextSet_.pShader;
      // The whole context set was replaced, custom shader included, so the pointer used for
      // drawing has to follow with the same class test as in AttachCustomShader.
      customShader_ =
          stored != nullptr && stored->IsKindOf(BSL_RUNTIME_CLASS(MGLOpenGLCustomShader)) ? stored : nullptr;
      // Outside 3D drawing the choice of program waits for Begin3DRenderer; the modes below still
      // go to the program held now.
      if (live_) {
        SelectProgram();
        ApplyOffsetBorder();
      }
      if (program_ != nullptr) {
        ApplyProgramStates(contextSet_.faceCulling, contextSet_.depthMask, contextSet_.blendOp);
        ApplyFeatureValue();
      }
      return 0;
    }
    case featureValue10:
      ApplyFeatureValue();
      return 0;
    default:
      return -1;
  }
}

int32_t S3DOpenGLDirectlyRenderer::SetCustomShaderUniform(const wchar_t *name, uint32_t kind, const void *data,
                                                          uint64_t count) {
  RestoreSelectedProgram();
  // Without an attached shader that is a program there is nothing to set, and 1 tells the caller
  // so.
  if (customShader_ == nullptr) return 1;
  auto *program = static_cast<MGLOpenGLShaderProgram *>(
      customShader_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLShaderProgram)));
  if (program == nullptr) return 1;
  // Held across both the search and the set, so that the uniform found is still the right one when
  // it is written.
  SSystem::SCriticalSection::ScopedLock lock(&program->GetLock());
  return program->SetUniform(program->FindUniform(name), kind, data, count);
}

int32_t S3DOpenGLDirectlyRenderer::GetRenderingCapacity(RenderingCapacity *capacity) {
  MGLOpenGLContext *device = FindRenderThreadDevice();
  // The current device is preferred; the first context lets a caller ask without having one
  // current.
  if (device == nullptr) device = MGLOpenGLContext::GetFirstContext();
  return FillRenderingCapacity(device, capacity);
}

int32_t S3DOpenGLDirectlyRenderer::FillRenderingCapacity(MGLOpenGLContext *device, RenderingCapacity *capacity) {
  // A missing record is an error, but a missing device is not: the caller then gets 0 and a
  // cleared record in which flags2 alone is filled in.
  if (capacity == nullptr) return 3;
  std::memset(capacity, 0, sizeof(*capacity));
  capacity->kind = 0;
  capacity->flags2 = 256;
  if (device == nullptr) return 0;
  MGLOpenGLDefaultShader *gouraud = device->GetDefaultShader(1);
  MGLOpenGLDefaultShader *phong = device->GetDefaultShader(2);
  MGLOpenGLDefaultShader *nonShading = device->GetDefaultShader(0);
  const bool programs = nonShading != nullptr || gouraud != nullptr || phong != nullptr;
  const MGLOpenGLContext::Limits &limits = device->GetLimits();
  const ProbeFeatures &features = device->GetFeatures();
  const bool depthTextures = features.depthTexture && mglGates().frameBufferObject;
  // With no program loaded this bit is still set, since the fixed-function path then does the
  // lighting.
  if (gouraud != nullptr || !programs) capacity->flags1 |= 1;
  if (phong != nullptr) {
    capacity->flags1 |= 2;
    if (features.depthTexture && limits.textureImageUnits >= 2) capacity->flags1 |= 0x100;
  }
  // The limits are signed; without the clamp, a value of -1 would turn into 4294967295.
  capacity->maxTextureSize = static_cast<uint32_t>(std::max(limits.maxTextureSize, 0));
  capacity->textureUnits = static_cast<uint32_t>(std::max(limits.textureImageUnits, 0));
  MGLOpenGLDefaultShader *lit = phong != nullptr ? phong : (gouraud != nullptr ? gouraud : nonShading);
  capacity->maxLights = lit != nullptr ? static_cast<uint32_t>(lit->maxLight) : 8;
  // The 0x100 bit is set solely inside the Phong branch above, so phong is not null here.
  if ((capacity->flags1 & 0x100) != 0) capacity->maxShadowMaps = static_cast<uint32_t>(phong->shadowMapping);
  if (depthTextures) capacity->flags3 |= 1;
  if (features.nonPowerOf2) capacity->flags3 |= 2;
  if (limits.multiTextureUnits >= 2 || limits.textureImageUnits >= 2) capacity->flags3 |= 4;
  if (mglGates().activeTexture) capacity->flags3 |= 8;
  if (phong != nullptr) {
    capacity->flags3 |= 0x100;
    if (features.multipleRenderTargets) capacity->flags3 |= 0x200;
  }
  return 0;
}

// ---- 3D primitives -------------------------------------------------------------------------------

int32_t S3DOpenGLDirectlyRenderer::AddIndexedPrimitiveList(S3DMaterial *material, uint32_t flags, int32_t type,
                                                           uint64_t indexCount, uint64_t vertexCount,
                                                           const float *positions, const float *normals,
                                                           const float *texCoords, const uint32_t *colours,
                                                           const uint32_t *indices) {
  // Unlike the setters, this does not make the selected program current at once, so that a run of
  // simple lists can go on with the plain one. Returns 3 for bad arguments, before any drawing or
  // state change below.
  ReacquireProgram();
  if (material == nullptr || positions == nullptr) return 3;
  // The counts are narrowed to 32 bits further down, so larger ones are refused instead of being
  // cut.
  if (indexCount > UINT32_MAX || vertexCount > UINT32_MAX) return 3;
  if (indices != nullptr) {
    // GL reads the client arrays at every index.
    for (uint64_t i = 0; i < indexCount; ++i) {
      // With 4 vertices, indices 0 to 3 pass and a 4 refuses the entire list. The check covers the
      // list before the first draw, so no part of it is drawn.
      if (indices[i] >= vertexCount) return 3;
    }
  } else if (indexCount > vertexCount) {
    return 3;
  }
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  // A custom program that is not of the default class cannot take the material and client arrays
  // used below.
  if (program_ != nullptr && shader == nullptr) {
    RestoreSelectedProgram();
    return 1;
  }
  if (shader == nullptr) {
    RestoreSelectedProgram();
    return DrawFixedPrimitive(material, type, indexCount, vertexCount, positions, normals, texCoords, colours,
                              indices);
  }
  UseDrawVariant(material);
  // UseDrawVariant may have replaced program_, so the pointer from before the call must not be
  // used any more.
  shader = static_cast<MGLOpenGLDefaultShader *>(program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)));
  HearEndsIn(shader);
  const SurfaceAttribute &front = material->GetSurfaceAttribute();
  const uint64_t surfaceFlags = front.flagsShading;
  const bool border = shader->renderState.forceBorder || (surfaceFlags & shadingDrawOffsetBorder) != 0;
  // A border or a back surface needs a pass of its own before the front one, which rules out
  // joining lists.
  const bool singlePass = !border && !material->IsEnabledBackSurfaceAttribute();
  // A run of single-pass lists keeps the plain program in use: the selected one becomes current
  // again only when something goes to it (its modes change, its uniforms wait, more passes).
  // Switching programs for every list makes the driver take every uniform afresh at each draw.
  const MGLOpenGLDefaultShader::RenderState &modes = shader->renderState;
  // Compared with the context's modes: if they match, the ApplyProgramStates calls on the
  // single-pass path change nothing in the selected program.
  const bool modesKept = modes.cullMode == contextSet_.faceCulling && modes.depthMode == contextSet_.depthMask;
  const bool sendsNothing = singlePass && modesKept && !program_->AreUniformsDirty();
  float modelView[16];
  ModelViewMatrix(modelView);
  const auto *p = reinterpret_cast<const MGLVector4 *>(positions);
  const auto *n = reinterpret_cast<const MGLVector4 *>(normals);
  const auto *c = reinterpret_cast<const Color3D *>(colours);
  const uint32_t ic = static_cast<uint32_t>(indexCount), vc = static_cast<uint32_t>(vertexCount);
  const bool hasEffect = current_ != nullptr;
  // A material marked "no_color_effect" keeps its own colours and takes only the fade.
  const bool effectColours = hasEffect && (surfaceFlags & shadingNoColorEffect) == 0;
  const uint32_t mainFlags = (surfaceFlags & shadingNormalTexture) != 0 ? flags | 0x400 : flags;
  // Gathers what decides whether lists can be drawn together. Without an effect the neutral pair
  // is filled in, a multiplier of white and an addend of black, so that such lists compare equal
  // to those with a neutral effect. Apart from the colours it holds the caller's pointers, so it
  // is good for this call alone.
  const ListDraw list{material,
                      mainFlags,
                      effectColours ? Color3D{current_->rgbMul, current_->rgbAdd} : Color3D{0xFFFFFF, 0},
                      hasEffect ? static_cast<int32_t>(current_->transparency) : 0,
                      modelView,
                      p,
                      n,
                      texCoords,
                      c,
                      indices,
                      ic,
                      vc};
  const bool listable = sendsNothing && type == primitiveTriangle;
  // A list that fits the waiting ones is put with them and no GL call is made for it now; success
  // is reported and drawn_ is set, as if it had been drawn.
  if (listable && JoinsPendingLists(list)) {
    AppendPendingList(list);
    drawn_ = true;
    return 0;
  }
  // This list could not join, so the waiting ones go first; drawn later, they would cover what is
  // painted from here on.
  DrawPendingLists();
  if (!sendsNothing) RestoreSelectedProgram();
  // When nothing is to be sent, the depth mode already agrees and no uniform is dirty, so this
  // call and the next leave the selected program untouched although it may not be current.
  ApplyProgramStates(shader->renderState.cullMode, contextSet_.depthMask, shader->renderState.blendMode);
  program_->CommitUniforms(false);
  if (singlePass) {
    // One front pass: the material picks the program that draws it (the plain image variant
    // for the 2D images and fills).
    ApplyProgramStates(contextSet_.faceCulling, shader->renderState.depthMode, shader->renderState.blendMode);
    PaintColours colours;
    if (hasEffect) {
      if (effectColours) colours.effect = Color3D{current_->rgbMul, current_->rgbAdd};
      colours.transparency = static_cast<int32_t>(current_->transparency);
    }
    colours.textured = texCoords != nullptr;
    colours.vertexColours = c;
    colours.vertexCount = vc;
    // The program that draws may differ from the selected one, so the effect colour and model-view
    // below go to the drawer and not to shader.
    MGLOpenGLDefaultShader *drawer = UsePaintMaterial(material, colours);
    if (hasEffect) {
      drawer->SetEffectColor(effectColours ? &colours.effect : nullptr, colours.transparency);
    } else {
      drawer->SetEffectColor(nullptr, 0);
    }
    drawer->SetModelViewMatrix(modelView, false);
    drawn_ = true;
    int32_t result = 0;
    // A triangle list on the plain image program may start a new group instead of being drawn;
    // result then stays 0. In the other cases it is drawn at once.
    if (!listable || !drawer->IsPlainImageVariant() || !StartPendingLists(drawer, list)) {
      result = drawer->DrawClientPrimitives(mainFlags, static_cast<uint32_t>(type), ic, vc, p, n, texCoords, c, indices);
    }
    EndPaintProgram();
    return result;
  }
  // The border goes first, so that the back and front passes are painted over its inner part and
  // the rim is left showing.
  if (border) {
    ApplyProgramStates(0, shader->renderState.depthMode, shader->renderState.blendMode);
    shader->SetModelViewMatrix(modelView, true);
    // Element 11 is the view-space z of the object's origin, so one distance serves the whole
    // list: an origin at z 300 gives 300. The sign is dropped.
    shader->SetBorderPass(true, &front, std::fabs(modelView[11]));
    shader->SetMaterial(material, true, 255, 0x10200);
    shader->DrawClientPrimitives(flags, static_cast<uint32_t>(type), ic, vc, p, n, texCoords, c, indices);
    // Ended before the other passes, which use the same program and would otherwise be drawn as
    // borders as well.
    shader->SetBorderPass(false, nullptr, 0.0f);
  }
  if (hasEffect) {
    const Color3D effect{current_->rgbMul, current_->rgbAdd};
    shader->SetEffectColor(effectColours ? &effect : nullptr, static_cast<int32_t>(current_->transparency));
  } else {
    shader->SetEffectColor(nullptr, 0);
  }
  if (material->IsEnabledBackSurfaceAttribute()) {
    ApplyProgramStates(0, shader->renderState.depthMode, shader->renderState.blendMode);
    shader->SetModelViewMatrix(modelView, true);
    shader->SetMaterial(material, true, 0, 0);
    // The normal-texture bit is taken from the back surface's own flags, as it may differ from the
    // front: one side can have a normal texture and the other none.
    const uint32_t backFlags =
        (material->GetBackSurfaceAttribute().flagsShading & shadingNormalTexture) != 0 ? flags | 0x400 : flags;
    shader->DrawClientPrimitives(backFlags, static_cast<uint32_t>(type), ic, vc, p, n, texCoords, c, indices);
  }
  // Set before SetMaterial, because the modes take effect when a material is applied. This also
  // brings back the context's culling after the passes above changed it.
  ApplyProgramStates(contextSet_.faceCulling, shader->renderState.depthMode, shader->renderState.blendMode);
  shader->SetModelViewMatrix(modelView, false);
  shader->SetMaterial(material, false, 0, 0);
  drawn_ = true;
  return shader->DrawClientPrimitives(mainFlags, static_cast<uint32_t>(type), ic, vc, p, n, texCoords, c, indices);
}

int32_t S3DOpenGLDirectlyRenderer::DrawFixedPrimitive(S3DMaterial *material, int32_t type, uint64_t indexCount,
                                                      uint64_t vertexCount, const float *positions,
                                                      const float *normals, const float *texCoords,
                                                      const uint32_t *colours, const uint32_t *indices) {
  // Effect colour: the neutral addend is black, as on the shader path.
  if (current_ != nullptr) {
    // The top byte is masked off, so that 0xFFFFFFFF and 0x00FFFFFF both count as a neutral
    // multiplier.
    const uint32_t mul = current_->rgbMul & 0xFFFFFF, add = current_->rgbAdd & 0xFFFFFF;
    fixed_.multiplierActive = mul != 0xFFFFFF;
    fixed_.addendActive = add != 0;
    for (int k = 0; k < 3; ++k) {
      // Shifts of 16, 8 and 0 take the channels from the highest down: 0xFF8000 becomes 1.0, about
      // 0.502 and 0.
      fixed_.multiplier[k] = static_cast<float>((mul >> (16 - 8 * k)) & 0xFF) / 255.0f;
      fixed_.addend[k] = static_cast<float>((add >> (16 - 8 * k)) & 0xFF) / 255.0f;
    }
    // Transparency runs from 0 to 256: 64 gives an opacity of 0.75 and 256 gives 0. Larger values
    // are caught first, because the unsigned subtraction would wrap round.
    fixed_.baseOpacity = current_->transparency > 256 ? 0.0f : static_cast<float>(256 - current_->transparency) / 256.0f;
  } else {
    fixed_.multiplierActive = fixed_.addendActive = false;
    fixed_.baseOpacity = 1.0f;
  }
  // The material's surface transparency reduces the base when the material is applied.
  fixed_.opacity = fixed_.baseOpacity;
  float modelView[16];
  ModelViewMatrix(modelView);
  // The buffers grow in steps of 256 and are not shrunk here, so later lists seldom allocate: 300
  // vertices make room for 512.
  if (positions_.size() < vertexCount) positions_.resize((vertexCount + 255) / 256 * 256);
  if (normals_.size() < vertexCount) normals_.resize((vertexCount + 255) / 256 * 256);
  const auto *p = reinterpret_cast<const MGLVector4 *>(positions);
  const auto *n = reinterpret_cast<const MGLVector4 *>(normals);
  for (uint64_t i = 0; i < vertexCount; ++i) {
    const float v[3] = {p[i].x, p[i].y, p[i].z};
    float out[3], normal[3] = {0, 0, 0};
    for (int r = 0; r < 3; ++r) {
      // The vertices are moved into view space here on the CPU, the same space into which
      // ApplyLights puts the lights for this path.
      out[r] = modelView[r * 4] * v[0] + modelView[r * 4 + 1] * v[1] + modelView[r * 4 + 2] * v[2] + modelView[r * 4 + 3];
      if (n != nullptr) {
        // Normals are turned but not moved, so the fourth column is left out. Without given
        // normals the value stays zero, which clears what the last list left in the buffer and
        // gives the sums below a clean start.
        normal[r] = modelView[r * 4] * n[i].x + modelView[r * 4 + 1] * n[i].y + modelView[r * 4 + 2] * n[i].z;
      }
    }
    positions_[i] = MGLVector4{out[0], out[1], out[2], 1.0f};
    normals_[i] = MGLVector4{normal[0], normal[1], normal[2], 0.0f};
  }
  // Vertices without normals get them from their faces: each face adds its unit normal to its
  // three corners, so a shared corner ends up with the sum of its neighbours. The index values
  // were checked by AddIndexedPrimitiveList.
  if (n == nullptr && (type == primitiveTriangle || type == primitiveTriangleStrip) && indices != nullptr) {
    for (uint64_t i = 0; i + 2 < indexCount; i += (type == primitiveTriangle ? 3 : 1)) {
      const MGLVector4 &a = positions_[indices[i]], &b = positions_[indices[i + 1]], &cc = positions_[indices[i + 2]];
      const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {cc.x - a.x, cc.y - a.y, cc.z - a.z};
      float cross[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      const float length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
      // A face with no area has a cross product of zero length; it is not divided and adds nothing
      // to its corners.
      if (length > 0) {
        for (float &e : cross) e /= length;
      }
      for (int k = 0; k < 3; ++k) {
        MGLVector4 &target = normals_[indices[i + k]];
        target.x += cross[0];
        target.y += cross[1];
        target.z += cross[2];
      }
    }
  }
  const Color3D *drawnColours = reinterpret_cast<const Color3D *>(colours);
  if (!fixed_.lighting) {
    // Lit in software: the fixed-function lights stay off.
    colours_.resize((vertexCount + 255) / 256 * 256);
    // Gets the transformed normals and positions, which match the view-space lights handed to
    // software_ in ApplyLights. The given vertex colours go in as well, and the computed ones
    // replace them in the draw.
    software_.ComputeVertexColors(reinterpret_cast<uint32_t *>(colours_.data()), material->GetSurfaceAttribute(),
                                  normals_.data(), positions_.data(), colours, static_cast<uint32_t>(vertexCount));
    drawnColours = colours_.data();
  }
  drawn_ = true;
  return fixed_.RenderBuffer(material, type, indexCount, vertexCount, positions_.data(), normals_.data(), texCoords,
                             drawnColours, indices);
}

int32_t S3DOpenGLDirectlyRenderer::AddVertexBuffer(S3DMaterial *material, uint32_t flags,
                                                   S3DVertexBufferInterface *buffer, int64_t firstMesh,
                                                   int64_t endMesh, uint64_t instanceCount,
                                                   const float *instanceMatrices, const Color3D *instanceColours) {
  RestoreSelectedProgram();
  if (buffer == nullptr) return 3;
  auto *shader = program_ ? static_cast<MGLOpenGLDefaultShader *>(
                                program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)))
                          : nullptr;
  if (shader == nullptr) {
    // Without a program the recorded geometry comes back through the primitive lists.
    return buffer->RenderBufferTo(this, 0, firstMesh, endMesh, instanceCount, instanceMatrices, instanceColours);
  }
  (void)material;
  (void)flags;
  // The meshes bring materials of their own: the variant serves the features of them all.
  UseDrawVariant(VertexBufferSurfaceFlags(buffer, firstMesh, endMesh));
  // Fetched again for the same reason as with the lists: the variant just chosen may have replaced
  // the program.
  shader = static_cast<MGLOpenGLDefaultShader *>(program_->DynamicCast(BSL_RUNTIME_CLASS(MGLOpenGLDefaultShader)));
  HearEndsIn(shader);
  // The three go together; if one is missing, the caller's instances are treated as absent.
  const bool given = instanceCount != 0 && instanceMatrices != nullptr && instanceColours != nullptr;
  // A multi-instancing buffer keeps instances of its own: they are drawn after the ones given.
  // Copied for this call alone: the draws may reach another such buffer before they are done.
  uint64_t own = buffer->IsMultiInstancingMode() ? buffer->GetInstancingCount() : 0;
  std::vector<S3DVertexVariantBuffer *> ownVariants;
  std::vector<float> ownMatrices;
  std::vector<Color3D> ownColours;
  if (own != 0) {
    ownVariants.assign(own, nullptr);
    ownMatrices.resize(own * 16);
    ownColours.resize(own);
    // The count returned replaces the one asked for, so the loops below cover the entries really
    // filled in.
    own = buffer->GetInstancingEntries(ownVariants.data(), ownMatrices.data(), ownColours.data(), 0, own);
  }
  // A reference variant whose source has no GL buffer yet cannot be given one from here (it
  // names itself as its recording): its source's records go as primitive lists in its pose.
  if (buffer->FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord) == nullptr &&
      dynamic_cast<S3DRenderBuffer *>(buffer->GetRenderBuffer()) == nullptr) {
    if (auto *variant = dynamic_cast<S3DRenderVariantBuffer *>(buffer->GetRenderBuffer())) {
      // With no instances of its own, the buffer passes the caller's arguments straight on,
      // including the case in which none are given.
      if (own == 0) {
        return variant->RenderPrimitivesInPose(this, firstMesh, endMesh, instanceCount, instanceMatrices,
                                               instanceColours);
      }
      int32_t result = 0;
      if (given) result = variant->RenderPrimitivesInPose(this, firstMesh, endMesh, instanceCount, instanceMatrices,
                                                          instanceColours);
      // One at a time, each in the pose of the variant it names, as the vertex-buffer path draws them.
      for (uint64_t i = 0; i < own; ++i) {
        // Each matrix takes 16 floats, so instance 2 starts at element 32.
        const int32_t last = variant->RenderPrimitivesInPose(this, firstMesh, endMesh, 1, &ownMatrices[i * 16],
                                                             &ownColours[i], ownVariants[i]);
        // A failure does not stop the remaining instances; the last non-zero result is the one
        // returned.
        if (last != 0) result = last;
      }
      return result;
    }
  }
  // The modes and waiting uniforms go to the program before the buffer's draws begin, since they
  // hold for its meshes together.
  ApplyProgramStates(contextSet_.faceCulling, contextSet_.depthMask, shader->renderState.blendMode);
  program_->CommitUniforms(false);
  float modelView[16];
  ModelViewMatrix(modelView);
  double base[16];
  for (int k = 0; k < 16; ++k) base[k] = modelView[k];
  // Neutral effect values, used when there is no current object: white multiplier, black addend
  // and no transparency.
  Color3D effect{0xFFFFFF, 0};
  uint32_t transparency = 0;
  if (current_ != nullptr) {
    effect = Color3D{current_->rgbMul, current_->rgbAdd};
    transparency = current_->transparency;
  }
  drawn_ = true;
  const uint64_t first = firstMesh < 0 ? 0 : static_cast<uint64_t>(firstMesh);
  if (own == 0) {
    return shader->DrawVertexBuffer(base, &effect, transparency, buffer, first, endMesh, given ? instanceCount : 0,
                                    given ? instanceMatrices : nullptr, given ? instanceColours : nullptr, nullptr);
  }
  int32_t result = 0;
  // When the buffer has instances of its own but the caller gave none, just its own are drawn,
  // with no extra copy in the base pose.
  if (given) {
    result = shader->DrawVertexBuffer(base, &effect, transparency, buffer, first, endMesh, instanceCount,
                                      instanceMatrices, instanceColours, nullptr);
  }
  // Depends on the program in use and not on the buffer: a program without instancing gets the
  // same instances one by one in the loop below.
  if (shader->instancing) {
    // Every instance in one call, each in the pose of its own variant.
    return shader->DrawVertexBuffer(base, &effect, transparency, buffer, first, endMesh, own, ownMatrices.data(),
                                    ownColours.data(), ownVariants.data());
  }
  for (uint64_t i = 0; i < own; ++i) {
    // A count of 1 with the addresses of entry i keeps matrix, colour and variant together, so
    // each instance has the pose it would get in the single call.
    result = shader->DrawVertexBuffer(base, &effect, transparency, buffer, first, endMesh, 1, &ownMatrices[i * 16],
                                      &ownColours[i], &ownVariants[i]);
  }
  return result;
}

}  // namespace MovenaGL
