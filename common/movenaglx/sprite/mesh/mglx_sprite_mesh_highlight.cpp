/*
 * Draws a lit grid mesh as a sprite and animates it with ripple effectors. On each timer tick the
 * wave sprite advances its effectors, lays the grid flat again, lets the effectors displace it and
 * posts an update if one reports a change. UpdateBufferImage turns the shared vertex array into a
 * vertex buffer, and Render draws that buffer with its own camera and light ahead of the base
 * sprite. The grid size must be set before vertices can be built, and an array smaller than the
 * grid draws no mesh. Saving writes the sprite state, the mesh fields and, for waves, the effector
 * list.
 */
#include "common/movenaglx/sprite/mesh/mglx_sprite_mesh_highlight.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/render/context/s3d_camera.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"
#include "common/movenaglx/sprite/widget/mglx_widget_support.h"

namespace MovenaGL {

namespace {

BSLObject *CreateMeshHighlight() { return new MGLSpriteMeshHighlight(); }
BSLObject *CreateWaveHighlight() { return new MGLSpriteWaveHighlight(); }
BSLObject *CreateWaveHighlightEffector() { return new MGLSpriteWaveHighlight::Effector(); }
BSLObject *CreateWaveHighlightWave() { return new MGLSpriteWaveHighlight::WaveEffector(); }

// These objects are constructed during static initialization, each handing its class record over
// for registration.
const MGLClassRegistration kMeshHighlightRegistration(MGLSpriteMeshHighlight::kClassRecord);
const MGLClassRegistration kWaveHighlightRegistration(MGLSpriteWaveHighlight::kClassRecord);
const MGLClassRegistration kWaveHighlightEffectorRegistration(MGLSpriteWaveHighlight::Effector::kClassRecord);
const MGLClassRegistration kWaveHighlightWaveRegistration(MGLSpriteWaveHighlight::WaveEffector::kClassRecord);

// Whether an object record names one of the effector kinds (compared unit by unit).
bool HighlightIsEffectorName(const wchar_t *name, uint32_t length) {
  // The names come from the class records themselves, so renaming a class keeps this list in step.
  // A new effector kind must be added here or LoadObject will not accept its records.
  static const char *const kKinds[] = {MGLSpriteWaveHighlight::Effector::kClassRecord.name,
                                       MGLSpriteWaveHighlight::WaveEffector::kClassRecord.name};
  for (const char *kind : kKinds) {
    size_t i = 0;
    while (kind[i] != 0 && i < length && name[i] == static_cast<wchar_t>(static_cast<unsigned char>(kind[i]))) ++i;
    // Both names must end together, so neither a shortened nor a lengthened name passes. The
    // length bounds the reading, and the name needs no terminator.
    if (kind[i] == 0 && i == length) return true;
  }
  return false;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteMeshHighlight, "MovenaGL::MGLSpriteMeshHighlight", CreateMeshHighlight, MGLSprite)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteWaveHighlight, "MovenaGL::MGLSpriteWaveHighlight", CreateWaveHighlight,
                              MGLSpriteMeshHighlight)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteWaveHighlight::Effector, "MovenaGL::MGLSpriteWaveHighlight::Effector",
                              CreateWaveHighlightEffector, MGLObject)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteWaveHighlight::WaveEffector, "MovenaGL::MGLSpriteWaveHighlight::WaveEffector",
                              CreateWaveHighlightWave, MGLSpriteWaveHighlight::Effector)

// ---- Mesh highlight ----

MGLSpriteMeshHighlight::MGLSpriteMeshHighlight() { SetUpMaterial(false); }

// The vertex buffer and the shaper start out fresh, so a duplicate has no mesh to draw until
// UpdateBufferImage has run on it. The material is set up anew rather than copied.
MGLSpriteMeshHighlight::MGLSpriteMeshHighlight(const MGLSpriteMeshHighlight &source)
    : MGLSprite(source),
      vertices_(source.vertices_),
      meshWidth_(source.meshWidth_),
      meshHeight_(source.meshHeight_),
      columns_(source.columns_),
      rows_(source.rows_) {
  std::copy(source.light_, source.light_ + 3, light_);
  SetUpMaterial(true);
}

MGLSpriteMeshHighlight::~MGLSpriteMeshHighlight() { DetachWidgetFromParent(this); }

void MGLSpriteMeshHighlight::SetUpMaterial(bool duplicate) {
  // Value initialization zeroes the struct, so attributes not assigned below are 0.
  SurfaceAttribute a{};
  a.flagsShading = duplicate ? 0x20002 : 0x20004;
  a.nAmbient = 256;
  a.nSpecular = 256;
  a.nSpecularSize = 64;
  a.colorBase.rgbMul = 0xFFFFFF;
  a.rgbSpecularColor = 0xFFFFFF;
  a.colorBackLight.rgbMul = 0xFFFFFF;
  a.rgbRimLightColor = 0xFFFFFF;
  a.nDeepnessPower = 256;
  a.fpToonShadeThreshold = 0.5f;
  a.fpToonShadeBrightness = 0.5f;
  a.fpBorderThicknessA = 1.0f;
  a.fpRimLightDeepness = 0.1f;
  material_.SetSurfaceAttribute(a);  // marks every device copy changed
}

MGLObject *MGLSpriteMeshHighlight::Duplicate() { return new MGLSpriteMeshHighlight(*this); }

uint64_t MGLSpriteMeshHighlight::GridVertexCount() const {
  if (columns_ <= 0 || rows_ <= 0) return 0;
  // Widening before the additions keeps the largest int32_t counts from overflowing. A 4 by 3 grid
  // has 5 x 4 = 20 vertices; 1023 by 1023 gives exactly 1048576 and is allowed, while 1024 by 1023
  // gives 1049600 and returns 0.
  const uint64_t count = (static_cast<uint64_t>(columns_) + 1) * (static_cast<uint64_t>(rows_) + 1);
  return count <= kMaxMeshVertices ? count : 0;
}

// Stores the numbers without checking them or resizing the vertex array. GridVertexCount does the
// checking whenever the grid is used.
void MGLSpriteMeshHighlight::SetMeshGrid(int32_t width, int32_t height, int32_t columns, int32_t rows) {
  meshWidth_ = width;
  meshHeight_ = height;
  columns_ = columns;
  rows_ = rows;
}

void MGLSpriteMeshHighlight::SetLightDirection(float x, float y, float z) {
  light_[0] = x;
  light_[1] = y;
  light_[2] = z;
}

void MGLSpriteMeshHighlight::UpdateBufferImage(int32_t view) {
  MGLSprite::UpdateBufferImage(view);
  // Both buffers are emptied before the size test, so a grid that has become invalid leaves no old
  // mesh on display.
  if (S3DVertexBufferInterface *render = vertexBuffer_.GetRenderBuffer()) render->ClearBuffer();
  vertexBuffer_.ClearBuffer();
  // Only a grid the vertex array holds in full is built.
  const uint64_t count = GridVertexCount();
  if (count == 0 || vertices_.size() < count) return;
  // The cast relies on MeshVertex being exactly four packed floats, which the static_assert on its
  // size guards.
  shaper_.AddGridMesh(&vertexBuffer_, &material_, 0, static_cast<uint64_t>(columns_), static_cast<uint64_t>(rows_),
                      reinterpret_cast<const float *>(vertices_.data()), nullptr, nullptr, nullptr);
}

void MGLSpriteMeshHighlight::Render(MGLPaintContextInterface *context, int32_t view) {
  // A null context, or one without the 3D interface, skips the mesh and goes straight to the base
  // rendering.
  auto *rc = context != nullptr
                 ? static_cast<S3DRenderContextInterface *>(context->DynamicCast(&S3DRenderContextInterface::kClassRecord))
                 : nullptr;
  if (rc != nullptr) {
    const double w = meshWidth_, h = meshHeight_;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double zero[3] = {0, 0, 0};
    static_cast<S3DRenderBufferInterface *>(rc)->SetMatrixTransformation(identity, zero, nullptr, 0);
    // The third screen value and the distance of the eye from the plane z = 0 are both w + h. For
    // a 640 by 480 mesh that is 1120, with the centre at (320, 240).
    const float screen[3] = {static_cast<float>(w * 0.5), static_cast<float>(h * 0.5), static_cast<float>(w + h)};
    rc->SetProjectionScreen(screen, 1.0, 1.0);
    // With w + h = 1120 the clip range is 280 to 2240. As the eye is at z = -1120, vertices with z
    // from -840 to 1120 stay inside it.
    rc->SetZClipRange(0.25 * (w + h), 2 * (w + h));
    double eye[3] = {w / 2, h / 2, -(w + h)};
    const double target[3] = {w / 2, h / 2, 0};
    // Up is negative y because the mesh's y grows downwards from row to row.
    const double up[3] = {0, -1, 0};
    double position[3] = {0, 0, 0}, matrix[9] = {};
    mglMakeCameraAngleVector(position, matrix, target, eye, up);
    rc->SetCamera(matrix, position);
    Light light{};
    light.typeLight = lightTypeVector;
    light.rgbColor = 0xFFFFFF;
    light.fpBrightness = 1.0f;
    light.fpAttenuationPower = 1.0f;
    light.vecDirection[0] = light_[0];
    light.vecDirection[1] = light_[1];
    light.vecDirection[2] = light_[2];
    rc->SetLightEntries(&light, 1);
    // The context is shared with the base rendering below, so its shading flag is kept here and
    // put back once the mesh is done.
    const uint64_t shading = rc->GetShadingFlag();
    rc->SetShadingFlag(shadingMethodPhong);
    rc->Begin3DRenderer(0);
    rc->FillClearTarget(0, 0);
    if (S3DVertexBufferInterface *render = vertexBuffer_.GetRenderBuffer()) {
      render->RenderBufferTo(rc, 0, 0, -1, 0, nullptr, nullptr);
    }
    rc->End3DRenderer(0);
    // The 3D pass is ended and finished before MGLSprite::Render, so whatever that draws comes
    // after the mesh.
    rc->Finish();
    rc->SetShadingFlag(shading);
  }
  MGLSprite::Render(context, view);
}

// After the first failed write the remaining ones are skipped. The order is four integers, three
// light floats, the vertex count and the raw vertices, and LoadMeshFields must read the same
// sequence.
bool MGLSpriteMeshHighlight::SaveMeshFields(SSystem::SFileInterface *stream) {
  bool whole = SpriteStream::WriteValue(stream, meshWidth_) && SpriteStream::WriteValue(stream, meshHeight_);
  whole = whole && SpriteStream::WriteValue(stream, columns_) && SpriteStream::WriteValue(stream, rows_);
  for (float v : light_) whole = whole && SpriteStream::WriteValue(stream, v);
  whole = whole && SpriteStream::WriteValue(stream, static_cast<uint32_t>(vertices_.size()));
  if (whole && !vertices_.empty()) {
    // The block holds 16 bytes a vertex in the order x, y, z, w, so 20 vertices take 320 bytes.
    // The loader reads it back float by float.
    whole = SpriteStream::WriteBytes(stream, vertices_.data(), vertices_.size() * sizeof(MeshVertex));
  }
  return whole;
}

int32_t MGLSpriteMeshHighlight::LoadMeshFields(SSystem::SFileInterface *stream) {
  int32_t values[4];
  for (int32_t &v : values) {
    if (!SpriteStream::ReadValue(stream, &v)) return 1;
  }
  SetMeshGrid(values[0], values[1], values[2], values[3]);
  for (float &v : light_) {
    if (!SpriteStream::ReadValue(stream, &v)) return 1;
  }
  uint32_t count = 0;
  if (!SpriteStream::ReadValue(stream, &count)) return 1;
  // The count is tested against the grid limit and the stream before the vector is allocated, so a
  // damaged count cannot ask for a huge array.
  if (count > kMaxMeshVertices || !SpriteStream::CountFits(stream, count, sizeof(MeshVertex))) return 1;
  std::vector<MeshVertex> loaded(count, MeshVertex{0, 0, 0, 0});
  for (MeshVertex &v : loaded) {
    if (!SpriteStream::ReadValue(stream, &v.x) || !SpriteStream::ReadValue(stream, &v.y) ||
        !SpriteStream::ReadValue(stream, &v.z) || !SpriteStream::ReadValue(stream, &v.w)) {
      return 1;
    }
  }
  // The old vertices are replaced once the whole array has been read. Size, grid and light were
  // already overwritten by then, so a failed load can leave them new beside the old vertices.
  vertices_ = std::move(loaded);
  return 0;
}

int32_t MGLSpriteMeshHighlight::SaveObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  return SaveMeshFields(stream) ? 0 : 1;
}

int32_t MGLSpriteMeshHighlight::LoadObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  return LoadMeshFields(stream);
}

// ---- Effectors ----

bool MGLSpriteWaveHighlight::Effector::Advance(MGLSprite *sprite, uint32_t elapsed) {
  (void)sprite, (void)elapsed;
  // Reporting completion makes OnTimer delete a plain effector on its first tick.
  return true;
}

bool MGLSpriteWaveHighlight::Effector::Apply(MGLSprite *sprite, MeshVertex *vertices, int32_t columns, int32_t rows) {
  (void)sprite, (void)vertices, (void)columns, (void)rows;
  return false;
}

MGLObject *MGLSpriteWaveHighlight::WaveEffector::Duplicate() {
  auto *copy = new WaveEffector();
  copy->time = time;
  copy->amplitude = amplitude;
  copy->period = period;
  copy->speed = speed;
  copy->repeat = repeat;
  copy->radius = radius;
  return copy;
}

int32_t MGLSpriteWaveHighlight::WaveEffector::SaveObject(SSystem::SFileInterface *stream) {
  // LoadObject assigns the fields by position, so the order here is part of the saved format.
  const double fields[6] = {centreX, centreY, time, amplitude, period, speed};
  bool whole = true;
  for (double v : fields) whole = whole && SpriteStream::WriteValue(stream, v);
  return whole ? 0 : 1;
}

int32_t MGLSpriteWaveHighlight::WaveEffector::LoadObject(SSystem::SFileInterface *stream) {
  double fields[6];
  // All six values are read into a local array first, so a short read leaves the effector as it
  // was.
  for (double &v : fields) {
    if (!SpriteStream::ReadValue(stream, &v)) return 1;
  }
  centreX = fields[0];
  centreY = fields[1];
  time = fields[2];
  amplitude = fields[3];
  period = fields[4];
  speed = fields[5];
  return 0;
}

bool MGLSpriteWaveHighlight::WaveEffector::Advance(MGLSprite *sprite, uint32_t elapsed) {
  (void)sprite;
  time += static_cast<double>(elapsed) * 0.001;
  // Whole periods are dropped to keep the time small without a jump in the ripple: with a period
  // of 8, a time of 19.5 becomes 3.5, the same phase. A period of 0 or less is not wrapped.
  if (time > period && period > 0) time -= std::floor(time / period) * period;
  return false;
}

bool MGLSpriteWaveHighlight::WaveEffector::Apply(MGLSprite *sprite, MeshVertex *vertices, int32_t columns,
                                                 int32_t rows) {
  (void)sprite;
  if (columns <= 0 || rows <= 0 || vertices == nullptr || repeat < 0) return true;
  const uint64_t n = (static_cast<uint64_t>(columns) + 1) * (static_cast<uint64_t>(rows) + 1);
  // The distance a crest travels in one period: 50 x 8 = 400 with the default values.
  const double wavelength = speed * period;
  const double phase = period != 0 ? time / period : 0;
  const double twoPi = 2 * std::numbers::pi;
  for (uint64_t v = 0; v < n; ++v) {
    MeshVertex &p = vertices[v];
    if (repeat == 0) {
      const double r = std::hypot(p.x - centreX, p.y - centreY);
      // One centre, with no fading by distance. With the defaults, at time 0 a vertex 100 away has
      // sin(2 pi x 0.25) = 1 and z drops by 50, towards the eye. Two seconds later that crest is
      // 200 away.
      p.z = static_cast<float>(p.z - amplitude * std::sin(twoPi * (r / wavelength - phase)));
      continue;
    }
    // The centres form a square lattice around the main one, (2 x repeat + 1) squared of them, and
    // their ripples add up. A repeat of 1 means 9 distance calculations per vertex.
    for (int32_t k = -repeat; k <= repeat; ++k) {
      const double sy = centreY + static_cast<double>(k) * spacingY;
      for (int32_t m = -repeat; m <= repeat; ++m) {
        const double sx = centreX + static_cast<double>(m) * spacingX;
        const double r = std::hypot(p.x - sx, p.y - sy);
        // The ripple fades linearly to nothing at the radius: with 2000, a vertex 500 away keeps
        // 0.75 of its height. The comparison also keeps a radius of 0 from being divided by.
        const double t = r < radius ? (1 - r / radius) * std::sin(twoPi * (r / wavelength - phase)) * amplitude : 0;
        p.z -= static_cast<float>(t);
      }
    }
  }
  return true;
}

// ---- Wave highlight ----

MGLSpriteWaveHighlight::MGLSpriteWaveHighlight(const MGLSpriteWaveHighlight &source) : MGLSpriteMeshHighlight(source) {
  for (Effector *effector : source.effectors_) effectors_.push_back(effector != nullptr ? new Effector() : nullptr);
}

MGLSpriteWaveHighlight::~MGLSpriteWaveHighlight() {
  // Detaching comes before the effectors are freed. The base destructor makes the same call again
  // afterwards.
  DetachWidgetFromParent(this);
  ClearEffectors();
}

void MGLSpriteWaveHighlight::ClearEffectors() {
  for (Effector *effector : effectors_) delete effector;
  effectors_.clear();
}

MGLObject *MGLSpriteWaveHighlight::Duplicate() { return new MGLSpriteWaveHighlight(*this); }

// The list owns the pointer from here on and deletes it, so the same effector must not be added
// twice or deleted by the caller.
void MGLSpriteWaveHighlight::AddEffector(Effector *effector) {
  if (effector != nullptr) effectors_.push_back(effector);
}

void MGLSpriteWaveHighlight::OnTimer(uint32_t elapsed) {
  MGLSprite::OnTimer(elapsed);
  // Finished effectors are nulled in place and erased after the loop. Advance must not add to this
  // list, since growing the vector would invalidate the iteration.
  for (Effector *&effector : effectors_) {
    if (effector != nullptr && effector->Advance(this, elapsed)) {
      delete effector;
      effector = nullptr;
    }
  }
  effectors_.erase(std::remove(effectors_.begin(), effectors_.end(), nullptr), effectors_.end());
  // Columns or rows of 0 or less, or a grid beyond the limit, build no grid.
  const uint64_t count = GridVertexCount();
  if (count == 0) return;
  // The array grows when it is too short but is not shrunk for a smaller grid, so it may hold more
  // vertices than the grid uses.
  if (vertices_.size() < count) vertices_.resize(count, MeshVertex{0, 0, 0, 0});
  // A nonzero count guarantees positive columns and rows, so neither division is by zero. A width
  // of 400 over 4 columns gives x = 0, 100, 200, 300 and 400.
  const float stepX = static_cast<float>(meshWidth_) / static_cast<float>(columns_);
  const float stepY = static_cast<float>(meshHeight_) / static_cast<float>(rows_);
  size_t at = 0;
  for (int32_t j = 0; j <= rows_; ++j) {
    for (int32_t i = 0; i <= columns_; ++i, ++at) {
      vertices_[at].x = static_cast<float>(i) * stepX;
      vertices_[at].y = stepY * static_cast<float>(j);
      // Effectors subtract from the z they find, so without this reset the displacement would pile
      // up from tick to tick.
      vertices_[at].z = 0;
    }
  }
  bool changed = false;
  // The call stands to the left of the || so that each effector runs even after an earlier one has
  // reported a change.
  for (Effector *effector : effectors_) changed = effector->Apply(this, vertices_.data(), columns_, rows_) || changed;
  if (changed) PostUpdate(nullptr);
}

int32_t MGLSpriteWaveHighlight::SaveObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::SaveObject(stream)) return result;
  if (!SaveMeshFields(stream)) return 1;
  return SpriteStream::WriteObjectList(stream, effectors_);
}

int32_t MGLSpriteWaveHighlight::LoadObject(SSystem::SFileInterface *stream) {
  if (const int32_t result = MGLSprite::LoadObject(stream)) return result;
  if (const int32_t result = LoadMeshFields(stream)) return result;
  // The current effectors survive a failure in the sprite or mesh fields and are freed just before
  // the new list is read.
  ClearEffectors();
  // Effector records are checked by class name before anything is made.
  return SpriteStream::ReadObjectList(stream, &HighlightIsEffectorName, &effectors_) ? 0 : 1;
}

}  // namespace MovenaGL
