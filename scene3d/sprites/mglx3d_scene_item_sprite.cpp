/*
 * Makes one object both a 2D sprite and an item of a 3D scene, and converts points between window
 * pixels and the sprite's own coordinates in both directions. In each frame the scene calls
 * PrepareItemDraw, which refreshes the sprite's buffer and lists it with the hosting scene sprite,
 * and later Render, which leads to RenderItemSprite. In mode 0 the item's render then calls Draw
 * for a plane in space, while mode 1 is drawn directly with a scale and an offset. The host is
 * found through the owner space, so an item outside a space has neither a host scene nor a parent.
 */
#include "scene3d/sprites/mglx3d_scene_item_sprite.h"

#include <cmath>
#include <vector>

#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/mgl_image_no_shade_material.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene_scopes.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneItemSprite, "MovenaGL::S3DSceneItemSprite", MGLSpriteFormed, S3DScene::Item)

namespace {

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(double out[3], const double a[3], const double b[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(double v[3]) {
  const double length = std::sqrt(Dot(v, v));
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Climbs to BSLObject by way of SObject, then tests the run-time class. A plain scene with no
// sprite part gives null, and the callers then skip the host's list and pass camera.
S3DSceneSprite *SceneSpriteOf(S3DScene *scene) {
  return scene != nullptr ? BSLCast<S3DSceneSprite>(static_cast<BSLObject *>(static_cast<SSystem::SObject *>(scene)))
                          : nullptr;
}

}  // namespace

int32_t mglxSceneSpriteView(const S3DScene *scene) {
  if (scene == nullptr) return -1;
  return scene->currentView_ == 0 ? 0 : scene->currentView_ == 1 ? 1 : -1;
}

S3DSceneItemSprite::~S3DSceneItemSprite() {
  // Detached whatever the wait gave: a child left listed would outlive its sprite.
  if (MGLSprite *parent = parent_.Get()) {
    // The lock may time out after 100; the result is kept so that Unlock is called just when the
    // lock was really taken.
    const bool locked = LockAt(kLockSource, kLockLine, 100) == 0;
    parent->DetachChild(this);
    if (locked) Unlock();
  }
  // The host is reached through the owner space, so its list must be cleared of this sprite before
  // DetachItem and the link detaches below cut that path.
  S3DScene *scene = GetHostScene();
  if (S3DSceneSprite *host = SceneSpriteOf(scene)) host->RemoveEntriesOf(this);
  if (S3DScene::Space *space = GetOwnerSpace()) space->DetachItem(this);
  link_.Detach();
  owner_.Detach();
}

S3DScene *S3DSceneItemSprite::GetHostScene() const {
  S3DScene::Space *space = GetOwnerSpace();
  return space != nullptr ? space->GetScene() : nullptr;
}

S3DScene::Camera *S3DSceneItemSprite::SceneCameraOf(S3DScene *scene) {
  if (scene == nullptr) return nullptr;
  // The pass camera comes first because it is the one the host's hit test casts its ray through;
  // another choice here would map the same window point differently.
  if (S3DSceneSprite *host = SceneSpriteOf(scene)) {
    if (S3DScene::Camera *camera = host->GetPassCamera()) return camera;
  }
  if (S3DScene::Camera *camera = scene->GetViewCamera()) return camera;
  return scene->GetMainCamera();
}

// centerX cancels out, leaving 2 * depthScale * viewTangent_ * focalDistance / referenceHeight_.
// With centerX 640, focalDistance 1280, depthScale 1 and the defaults 0.5 and 1280, cx / d is 0.5,
// the tangent ratio is 1 and the scale is 1280 / 1280 = 1.
float S3DSceneItemSprite::PerspectiveScale(const S3DScene::ProjectionScreen &screen) const {
  const double cx = screen.centerX, d = screen.focalDistance, z = screen.depthScale;
  // A parallel projection (d = 0) collapses the sprite: t / (cx / 0) is 0.
  const double k = (2.0 * cx * z * (viewTangent_ / (cx / d))) / static_cast<double>(referenceHeight_);
  return static_cast<float>(k);
}

// ---- Sprite side ----

MGLSprite *S3DSceneItemSprite::GetParent() {
  // The sprite tree sees the hosting scene as the parent, so updates and commands climb from the
  // item into the scene sprite. The parent_ link is separate and is used by the destructor.
  S3DScene *scene = GetHostScene();
  return scene != nullptr ? BSLCast<MGLSprite>(static_cast<BSLObject *>(static_cast<SSystem::SObject *>(scene)))
                          : nullptr;
}

void S3DSceneItemSprite::PostUpdate(const MGLSpriteRect *rect) {
  // The host is told without the rectangle, which is passed on to the sprite's own base alone.
  if (MGLSprite *host = GetParent()) host->PostUpdate(nullptr);
  MGLSpriteFormed::PostUpdate(rect);
}

bool S3DSceneItemSprite::PostCommand(const wchar_t *command, int64_t param, int64_t code, int32_t priority,
                                     bool overwritable) {
  // The sprite's own handling comes first; the host's OnCommand is tried just when that returns
  // false, so an accepted command is not delivered twice.
  if (MGLSpriteFormed::PostCommand(command, param, code, priority, overwritable)) return true;
  MGLSprite *host = GetParent();
  return host != nullptr && host->OnCommand(command, param, code, priority, overwritable);
}

// The item side's LockScene, UnlockScene and GetSceneLockCount forward to these three, so both
// parts of the object share one lock and one count.
int32_t S3DSceneItemSprite::Lock(int64_t timeout) { return MGLSpriteFormed::Lock(timeout); }
int32_t S3DSceneItemSprite::Unlock() { return MGLSpriteFormed::Unlock(); }
int32_t S3DSceneItemSprite::GetLockCount() { return MGLSpriteFormed::GetLockCount(); }

// Applies the sprite's affine first, then the scene's mapping for the mode. The point is rewritten
// in place, so after a false return it may hold the intermediate plane coordinates. Without a
// scene, or in mode 0 without a camera, those plane coordinates are the answer.
bool S3DSceneItemSprite::LocalToGlobal(double point[2]) {
  MGLAffine m;
  if (!ComputeLocalAffine(&m)) return false;
  const double x = point[0], y = point[1];
  point[0] = x * m.a11 + y * m.a12 + m.a13;
  point[1] = x * m.a21 + y * m.a22 + m.a23;
  S3DScene *scene = GetHostScene();
  if (scene == nullptr) return true;
  S3DScene::ProjectionScreen screen{};
  scene->GetProjectionScreen(&screen);
  if (projectionMode_ == modeView2D) {
    // The overlay is scaled about the screen centre: with centerX 640 and k 0.5, a plane x of 100
    // lands at 690.
    const double k = PerspectiveScale(screen);
    point[0] = screen.centerX + k * point[0];
    point[1] = screen.centerY + k * point[1];
    return true;
  }
  if (projectionMode_ != modeFrame3D) return false;
  S3DScene::Camera *camera = SceneCameraOf(scene);
  if (camera == nullptr) return true;
  double M[9], T[3];
  S3DScene::Item::GetGlobalTransformation(M, T);
  // The sprite lies in the item's z = 0 plane, so the third column of M drops out; the first two
  // columns are the plane's axes in the scene.
  const double w[3] = {M[0] * point[0] + M[1] * point[1] + T[0], M[3] * point[0] + M[4] * point[1] + T[1],
                       M[6] * point[0] + M[7] * point[1] + T[2]};
  double V[9], U[3];
  S3DScene::GetCameraFrame(V, U, camera);
  double c[3];
  // U is subtracted after the rotation, so it is an offset along the camera's axes and not the
  // eye's place in the scene.
  for (int i = 0; i < 3; ++i) c[i] = V[i * 3] * w[0] + V[i * 3 + 1] * w[1] + V[i * 3 + 2] * w[2] - U[i];
  if (!(c[2] > 0)) return false;  // behind the camera
  // Perspective divides by depth: with focalDistance 1000, depthScale 1 and a depth of 2000, f is
  // 0.5, and a camera y of 100 lands 50 below centerY. A focalDistance of 0 means a parallel view,
  // where f is depthScale at any depth.
  const double f =
      screen.focalDistance != 0 ? static_cast<double>(screen.focalDistance) * screen.depthScale / c[2] : screen.depthScale;
  point[0] = screen.centerX + (f / screen.horizontalAspect) * c[0];
  point[1] = screen.centerY + f * c[1];
  return true;
}

// Goes the other way from LocalToGlobal: the scene's mapping is undone first, giving a point on
// the plane, and SpriteGlobalToLocal then undoes the sprite's own placement. Mode 0 has to cast a
// ray, since a window point alone carries no depth, and so fails without a camera.
bool S3DSceneItemSprite::GlobalToLocal(double point[2]) {
  S3DScene *scene = GetHostScene();
  if (scene == nullptr) return SpriteGlobalToLocal(point);
  S3DScene::ProjectionScreen screen{};
  scene->GetProjectionScreen(&screen);
  if (projectionMode_ == modeView2D) {
    const double k = PerspectiveScale(screen);
    const double dx = point[0] - screen.centerX, dy = point[1] - screen.centerY;
    // Tests |k| > 0.0001. With k 0.5, an offset of 100 from the centre becomes 200.
    if (k * k > 1e-8) {
      point[0] = dx / k;
      point[1] = dy / k;
    } else {
      // A scale this small cannot be divided by; multiplying by its cube sends the point to nearly
      // zero, and k = 0 from a parallel projection gives exactly (0, 0).
      point[0] = dx * k * k * k;
      point[1] = dy * k * k * k;
    }
    return SpriteGlobalToLocal(point);
  }
  if (projectionMode_ != modeFrame3D) return false;
  S3DScene::Camera *camera = SceneCameraOf(scene);
  if (camera == nullptr) return false;
  double D[3], O[3];
  scene->ScreenPointToRay(D, O, point, camera);
  double M[9], T[3];
  S3DScene::Item::GetGlobalTransformation(M, T);
  const double u[3] = {M[0], M[3], M[6]}, v[3] = {M[1], M[4], M[7]};
  double n[3];
  Cross(n, u, v);
  Normalise(n);
  // D must have unit length before the cosine is taken, or the 1e-8 limit would depend on the
  // ray's length.
  Normalise(D);
  const double cosine = Dot(D, n);
  if (std::fabs(cosine) < 1e-8) return false;  // the ray runs along the plane
  const double toPlane[3] = {T[0] - O[0], T[1] - O[1], T[2] - O[2]};
  // Distance along the ray to the plane. The sign of n cancels, being in both the numerator and
  // the cosine, so either side of the plane can be hit.
  const double s = Dot(toPlane, n) / cosine;
  const double w[3] = {O[0] + s * D[0] - T[0], O[1] + s * D[1] - T[1], O[2] + s * D[2] - T[2]};
  double wv[3], uw[3];
  Cross(wv, w, v);
  Cross(uw, u, w);
  // Cross products pick out the two components of w. For u = (1, 0, 0), v = (0, 1, 0) and w = (3,
  // 4, 0), w x v is (0, 0, 3) and u x w is (0, 0, 4), which gives the point (3, 4).
  point[0] = Dot(wv, n);
  point[1] = Dot(uw, n);
  return SpriteGlobalToLocal(point);
}

// ---- Frame preparation and drawing ----

void S3DSceneItemSprite::PrepareItemDraw(S3DScene *scene) {
  MGLSpriteFormed::PrepareFrame();
  const int32_t view = mglxSceneSpriteView(scene);
  // The unsigned cast also turns away negative transparencies, leaving 0 to 255. The base's
  // PostUpdate is named explicitly because the override would notify the host as well, in each
  // frame.
  if (IsVisible() && static_cast<uint32_t>(param_.nTransparency) < 256 && GetForm() != nullptr)
    MGLSpriteFormed::PostUpdate(nullptr);
  if (Buffer *buffer = GetBuffer()) {
    // When both views are wanted from a stereo buffer, each view gets its image and then its
    // content before the next one starts; otherwise a single pass with the view index is enough.
    if (view == -1 && buffer->stereo) {
      UpdateBufferImage(0);
      UpdateContent(0);
      UpdateBufferImage(1);
      UpdateContent(1);
    } else {
      UpdateBufferImage(view);
      UpdateContent(view);
    }
  }
  // Listed even when no buffer exists, because the host clears its list before each scene draw and
  // hit-tests just what is listed again.
  if (S3DSceneSprite *host = SceneSpriteOf(scene)) host->AddInteractiveSprite(this);
}

void S3DSceneItemSprite::RenderItemSprite(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  if (projectionMode_ != modeView2D) {
    // The item's own render places it, tells the listener and calls Draw below.
    S3DScene::Item::Render(scene, context, drawFlags);
    return;
  }
  // A screen-space overlay is laid out in window pixels: the item's place in the scene (and the
  // culling by its distance) does not apply, and its transparency is applied once, below.
  if (context == nullptr || !IsVisible() || (itemFlags_ & sceneItemRender) == 0) return;
  S3DTransformationScope pushed(*context);
  context->SetOptionalFeature(7, orderPriority_, nullptr, 0);
  if (listener_ != nullptr) listener_->OnBeforeDraw(scene, context, drawFlags);
  S3DScene::ProjectionScreen screen{};
  if (scene != nullptr) scene->GetProjectionScreen(&screen);
  const float k = PerspectiveScale(screen);
  const MGLAffine affine{k, 0, 0, k, screen.centerX, screen.centerY};  // a11 a21 a12 a22 a13 a23
  context->PushTransformation();
  context->AppendTransformation(affine, static_cast<uint32_t>(info_.transparency));
  // Calls the sprite's Draw by its class, since the item's Draw returns at once in this mode.
  MGLSprite::Draw(context, nullptr, mglxSceneSpriteView(scene));
  context->PopTransformation();
  if (listener_ != nullptr) listener_->OnAfterDraw(scene, context, drawFlags);
}

void S3DSceneItemSprite::Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  if (context == nullptr || !IsVisible() || (itemFlags_ & sceneItemRender) == 0) return;
  const int32_t view = mglxSceneSpriteView(scene);
  if (projectionMode_ != modeFrame3D) return;
  MGLImageObject *image = nullptr;
  // View 1 prefers the left image and falls back to the common one, so a sprite with a single
  // image shows it in both views.
  if (view == 1 && GetLeftImage() != nullptr) image = GetLeftImage();
  if (image == nullptr) image = GetImage();
  if (image != nullptr) {
    DrawImagePlane(scene, context, image);
    return;
  }
  MGLDrawImageParamList list;
  DrawToImageList(&list, nullptr, view);
  context->PushTransformation();
  if (depthMode_ != 0) context->SetOptionalFeature(4, depthMode_, nullptr, 0);
  list.DrawToRenderBuffer(context, static_cast<uint32_t>(drawFlags), scene != nullptr ? scene->currentView_ : -1);
  context->PopTransformation();
}

void S3DSceneItemSprite::DrawImagePlane(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *image) {
  (void)scene;
  MGLPaintParam param{};
  MGLAffine affine = kMGLIdentityAffine;
  if (!ComputeTransform(&param, &affine, nullptr, -1)) return;
  MGLRect rect{0, 0, 0, 0};
  MGLImageNoShadeMaterialInterface *materials = MGLImageNoShadeMaterialInterface::GetImageNoShadeMaterials(image, &rect);
  if (materials == nullptr) return;
  // The transformation's flag 4 variant, else its flag 2 one, else the plain one, which tests
  // and writes depth like the scene's other surfaces.
  const uint32_t depth = (param.nFlags & 4) != 0 ? 2 : (param.nFlags & 2) != 0 ? 1 : 0;
  S3DMaterial *material = materials->GetMaterial(0, depth);
  if (material == nullptr) return;
  context->PushTransformation();
  // The 2D affine becomes a 3D one with z left unchanged: its linear part fills the upper left 2 x
  // 2 and its offset becomes the position.
  const double matrix[9] = {affine.a11, affine.a12, 0, affine.a21, affine.a22, 0, 0, 0, 1};
  const double position[3] = {affine.a13, affine.a23, 0};
  context->AppendMatrixTransformation(matrix, position, nullptr, static_cast<uint32_t>(param.nTransparency));
  if (param.pVertices != nullptr && param.countVertex >= 3) {
    const uint32_t n = param.countVertex;
    // Positions take four floats per vertex and texture coordinates two. The polygon's points
    // serve as both, so the polygon cuts its shape out of the image without stretching it.
    std::vector<float> positions(size_t{n} * 4, 0.0f), coords(size_t{n} * 2);
    for (uint32_t i = 0; i < n; ++i) {
      positions[i * 4] = param.pVertices[i * 2];
      positions[i * 4 + 1] = param.pVertices[i * 2 + 1];
      coords[i * 2] = param.pVertices[i * 2];
      coords[i * 2 + 1] = param.pVertices[i * 2 + 1];
    }
    std::vector<uint32_t> indices;
    // A fan around vertex 0, so the polygon should be convex or at least visible from its first
    // point. Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4), which is n - 2 = 3 triangles.
    for (uint32_t i = 2; i < n; ++i) indices.insert(indices.end(), {0, i - 1, i});
    context->AddIndexedTriangleList(material, 0, n - 2, n, positions.data(), nullptr, coords.data(), nullptr,
                                    indices.data());
  } else {
    const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    // The far corners are the last pixels and not one past them: x 0 with width 100 gives x1 = 99.
    const float x1 = x0 + static_cast<float>(rect.width) - 1, y1 = y0 + static_cast<float>(rect.height) - 1;
    // The strip's order is top left, top right, bottom left, bottom right; going round the edge
    // instead would fold the two triangles over each other.
    const float positions[16] = {x0, y0, 0, 0, x1, y0, 0, 0, x0, y1, 0, 0, x1, y1, 0, 0};
    const float normals[16] = {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0};
    const float coords[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const uint32_t colours[8] = {0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0};
    context->AddTriangleStrip(material, 0, 2, positions, normals, coords, colours);
  }
  context->PopTransformation();
}

}  // namespace MovenaGL
