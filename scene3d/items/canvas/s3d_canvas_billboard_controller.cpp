/*
 * Draws sprites that always face the viewer, supplied by sources that live for a while and then
 * finish. PrepareFrame advances the sources and drops the finished ones; DrawContent asks each
 * remaining source for a position and its sprites, projects that position with the scene's view,
 * and adds one image per sprite around it. Sprites name their image by the index AppendImage
 * returned. One lock guards the images, the sources and the scale.
 */
#include "scene3d/items/canvas/s3d_canvas_billboard_controller.h"

#include <algorithm>
#include <cmath>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_draw_image_param_list.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateBillboard() { return static_cast<C::Controller *>(new S3DCanvasBillboardController); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCanvasBillboardController, "MovenaGL::S3DCanvasBillboardController", CreateBillboard,
                              S3DCanvasBasicController)

S3DCanvasBillboardController::S3DCanvasBillboardController() : S3DCanvasBasicController(L"canvas_billboard") {}

S3DCanvasBillboardController::~S3DCanvasBillboardController() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  sources_.clear();
  images_.clear();
}

// The returned index is what a sprite's image field must carry. Images are appended and never
// reordered here, so it keeps its meaning until the destructor.
int64_t S3DCanvasBillboardController::AppendImage(MGLImageObject *image, const MGLRect &source) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  auto entry = std::make_unique<ImageEntry>();
  entry->image.Attach(image);
  entry->rect = source;
  images_.push_back(std::move(entry));
  return static_cast<int64_t>(images_.size()) - 1;
}

// The list takes over the pointer and lets it go when the source finishes or the controller is
// destroyed. A source may call this from its own Advance, while PrepareFrame holds lock_, so the
// lock must be re-entrant.
void S3DCanvasBillboardController::AddSource(Source *source) {
  if (source == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  sources_.emplace_back(source);
}

void S3DCanvasBillboardController::SetScale(float x, float y) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  scale_[0] = x;
  scale_[1] = y;
}

uint64_t S3DCanvasBillboardController::GetSourceCount() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  uint64_t count = 0;
  // Empty slots exist while PrepareFrame is walking the list and are left out of the count.
  for (const auto &source : sources_) count += source != nullptr ? 1 : 0;
  return count;
}

double S3DCanvasBillboardController::NearLimit(double nearClip) {
  // Keeps the limit between 0.0001 and 0.1: a near clip of 5 gives 0.1, and 0, a negative value or
  // NaN gives 0.0001. Being positive, it keeps the division by depth away from zero.
  return nearClip > 0.0001 ? std::min(nearClip, 0.1) : 0.0001;
}

void S3DCanvasBillboardController::PrepareFrame(S3DScene *, S3DSceneComposer::ItemSerializer *, double elapsedMs) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // By index, re-reading the size: a source may add sources while it advances.
  for (size_t i = 0; i < sources_.size(); ++i) {
    // The plain pointer stays good when AddSource makes the vector reallocate during Advance; a
    // reference to the slot would not.
    Source *source = sources_[i].get();
    if (source == nullptr) continue;
    // A finished source goes at once; the walk goes on with the next.
    if (source->Advance(this, elapsedMs, static_cast<int64_t>(i)) == 1) sources_[i].reset();
  }
  // Emptied slots are removed only after the walk, so the indices passed to Advance do not shift
  // midway.
  sources_.erase(std::remove(sources_.begin(), sources_.end(), nullptr), sources_.end());
}

void S3DCanvasBillboardController::DrawContent(MGLDrawImageParamList *list) {
  C::ItemSerializer *owner = GetOwner();
  S3DScene *scene = owner != nullptr ? owner->GetScene() : nullptr;
  if (scene == nullptr) return;
  const S3DScene::ProjectionScreen &screen = scene->currentProjectionScreen_;
  const double nearLimit = NearLimit(screen.nearClip);
  const double *R = scene->viewMatrix_, *T = scene->viewEye_;

  // Held over the whole walk, so that no other thread can add or drop sources or images while
  // their entries are being read.
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  for (size_t i = 0; i < sources_.size(); ++i) {
    Source *source = sources_[i].get();
    if (source == nullptr) continue;
    // Starts out empty, so a source that fills nothing in is skipped below.
    Entries entries{0, 0, 0, nullptr, 0};
    source->GetEntries(this, entries, static_cast<int64_t>(i));
    if (entries.count <= 0 || entries.entries == nullptr) continue;
    const double p[3] = {entries.x, entries.y, entries.z};
    // The offset is subtracted after the rotation, so T is taken in view axes, not world axes.
    const double vx = R[0] * p[0] + R[1] * p[1] + R[2] * p[2] - T[0];
    const double vy = R[3] * p[0] + R[4] * p[1] + R[5] * p[2] - T[1];
    const double vz = R[6] * p[0] + R[7] * p[1] + R[8] * p[2] - T[2];
    // Drops the source with all its sprites, as they share one depth. The negated form also
    // catches a NaN depth.
    if (!(vz > nearLimit)) continue;
    // A distance of 0 projects in parallel: sprites keep their size at every depth.
    const double k = screen.focalDistance != 0 ? screen.focalDistance * screen.depthScale / vz : screen.depthScale;
    // With focal distance 2, depth scale 100 and vz = 4, k is 50; a horizontal aspect of 2 makes
    // fx 25 and fy 50.
    const double fx = k / screen.horizontalAspect, fy = k;
    const double qx = vx * fx + screen.centerX, qy = vy * fy + screen.centerY;
    const double gx = scale_[0] * fx, gy = scale_[1] * fy;
    for (int64_t e = 0; e < entries.count; ++e) {
      const SpriteEntry &sprite = entries.entries[e];
      if (sprite.image < 0 || static_cast<uint64_t>(sprite.image) >= images_.size()) continue;
      const ImageEntry &image = *images_[static_cast<size_t>(sprite.image)];
      auto *object = static_cast<MGLImageObject *>(image.image.GetTarget());
      if (object == nullptr) continue;
      const double w = sprite.sx * gx, h = sprite.sy * gy;
      MGLAffine affine{};
      affine.a11 = static_cast<float>(w);
      affine.a22 = static_cast<float>(h);
      // Centres the image on the projected point, with dx counted in image pixels before scaling.
      // For qx = 345, dx = 10, w = 0.5 and a width of 64 this is 345 + 5 - 16 = 334, so the image
      // spans 334 to 366 around 350.
      affine.a13 = static_cast<float>(qx + sprite.dx * w - 0.5 * w * image.rect.width);
      affine.a23 = static_cast<float>(qy + sprite.dy * h - 0.5 * h * image.rect.height);
      // Nothing sensible to draw from a position or scale that is not a number.
      if (!std::isfinite(affine.a11) || !std::isfinite(affine.a22) || !std::isfinite(affine.a13) ||
          !std::isfinite(affine.a23)) {
        continue;
      }
      MGLPaintParam param{};
      param.nTransparency = sprite.transparency;
      // Points at a local of this iteration, so the list must read it within AddImage.
      param.pAffine = &affine;
      list->AddImage(param, object, &image.rect);
    }
  }
}

}  // namespace MovenaGL
