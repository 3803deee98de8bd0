/*
 * Deforms a sprite's image with a grid of points that effectors move on each tick. OnTimer drives
 * the work: it advances the effectors, rebuilds the warped grid from the base grid, lets the
 * remaining effectors displace it and restores the border if asked. The result is used in one of
 * two ways, chosen by meshDrawing_: DrawImage draws through the mesh, or ApplyFilter redraws the
 * buffer image in place and DrawImage then shows it plainly. Both go through HoldsGrid first,
 * because the column and row counts can change without the point vectors being resized. The filter
 * owns its effectors.
 */
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_mesh_warp.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_stream.h"

namespace MovenaGL {

namespace {

BSLObject *CreateMeshWarpFilter() { return new MGLSpriteFilterMeshWarp(); }
BSLObject *CreateMeshWarpEffector() { return new MGLSpriteFilterMeshWarp::Effector(); }

const MGLClassRegistration kMeshWarpFilterRegistration(MGLSpriteFilterMeshWarp::kClassRecord);
const MGLClassRegistration kMeshWarpEffectorRegistration(MGLSpriteFilterMeshWarp::Effector::kClassRecord);

std::mutex &MeshWarpKindsMutex() {
  // A local static is built on the first call, so kinds can be registered from static initialisers
  // in other source files, whatever order those run in.
  static std::mutex mutex;
  return mutex;
}

std::vector<std::wstring> &MeshWarpKinds() {
  static std::vector<std::wstring> kinds{L"MovenaGL::MGLSpriteFilterMeshWarp::Effector"};
  return kinds;
}

// 256 - ((256 - t) * (256 - p2) >> 8); false when nothing is to be drawn.
bool MeshWarpTransparency(int32_t p2, int32_t *transparency) {
  // With P2 at zero or below, the caller's transparency stays as it is and the image is still
  // drawn.
  if (p2 <= 0) return true;
  // The unsigned casts turn negative values into huge ones, so one comparison rejects both a
  // negative transparency and one of 256 or more. For example, transparency 128 with P2 = 64 gives
  // 256 - (128 * 192 >> 8) = 160.
  if (static_cast<uint32_t>(p2) >= 256 || static_cast<uint32_t>(*transparency) >= 256) return false;
  *transparency = 256 - static_cast<int32_t>((static_cast<uint32_t>(256 - *transparency) * (256u - p2)) >> 8);
  return true;
}

bool MeshWarpReadPoints(SSystem::SFileInterface *stream, std::vector<MGLSpriteFilterMeshWarp::MeshPoint> *grid,
                        uint32_t count) {
  // Both limits are tested before the grid is sized: eight bytes per point must remain in the
  // stream, and the count may not pass the grid limit.
  if (!SpriteStream::CountFits(stream, count, 8) || count > MGLSpriteFilterMeshWarp::kMaxMeshPoints) return false;
  grid->assign(count, MGLSpriteFilterMeshWarp::MeshPoint{0, 0});
  for (auto &point : *grid) {
    if (!SpriteStream::ReadValue(stream, &point.x) || !SpriteStream::ReadValue(stream, &point.y)) return false;
  }
  return true;
}

bool MeshWarpWritePoints(SSystem::SFileInterface *stream, const std::vector<MGLSpriteFilterMeshWarp::MeshPoint> &grid) {
  bool whole = SpriteStream::WriteValue(stream, static_cast<uint32_t>(grid.size()));
  for (const auto &point : grid) {
    if (!whole) break;
    whole = SpriteStream::WriteValue(stream, point.x) && SpriteStream::WriteValue(stream, point.y);
  }
  return whole;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFilterMeshWarp, "MovenaGL::MGLSpriteFilterMeshWarp", CreateMeshWarpFilter,
                              MGLSpriteFilter)
BSL_IMPLEMENT_CREATABLE_CLASS(MGLSpriteFilterMeshWarp::Effector, "MovenaGL::MGLSpriteFilterMeshWarp::Effector",
                              CreateMeshWarpEffector, MGLObject)

bool MGLSpriteFilterMeshWarp::Effector::Advance(MGLSprite *sprite, MGLSpriteFilterMeshWarp *filter, uint32_t elapsed) {
  (void)sprite, (void)filter, (void)elapsed;
  // OnTimer deletes an effector that returns true, so one of this base kind is gone after its
  // first tick.
  return true;
}

void MGLSpriteFilterMeshWarp::Effector::Apply(MGLSpriteFilterMeshWarp *filter, MeshPoint *warped,
                                              const MeshPoint *base, int32_t columns, int32_t rows) {
  (void)filter, (void)warped, (void)base, (void)columns, (void)rows;
}

void MGLSpriteFilterMeshWarp::Effector::RegisterKind(const BSLClassRecord &record) {
  if (record.name == nullptr) return;
  std::wstring name;
  // Going through unsigned char keeps bytes above 127 from being sign-extended where char is
  // signed.
  for (const char *c = record.name; *c != 0; ++c) name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
  std::lock_guard<std::mutex> hold(MeshWarpKindsMutex());
  auto &kinds = MeshWarpKinds();
  if (std::find(kinds.begin(), kinds.end(), name) == kinds.end()) kinds.push_back(name);
}

bool MGLSpriteFilterMeshWarp::Effector::IsRegisteredKind(const wchar_t *name, uint32_t length) {
  if (name == nullptr) return false;
  // The length is given separately, so the name need not end in a null character.
  const std::wstring wanted(name, length);
  std::lock_guard<std::mutex> hold(MeshWarpKindsMutex());
  const auto &kinds = MeshWarpKinds();
  return std::find(kinds.begin(), kinds.end(), wanted) != kinds.end();
}

MGLSpriteFilterMeshWarp::MGLSpriteFilterMeshWarp(const MGLSpriteFilterMeshWarp &source)
    : MGLSpriteFilter(source),
      base_(source.base_),
      warped_(source.warped_),
      fixedTextureGrid_(source.fixedTextureGrid_),
      meshDrawing_(source.meshDrawing_),
      keepBorder_(source.keepBorder_),
      meshWidth_(source.meshWidth_),
      meshHeight_(source.meshHeight_),
      columns_(source.columns_),
      rows_(source.rows_) {
  std::copy(source.drawRect_, source.drawRect_ + 4, drawRect_);
  // Each effector is duplicated, as both filters delete their own. One that cannot be duplicated,
  // such as the base kind, leaves a null slot, which counts in GetEffectorCount until the next
  // OnTimer removes it.
  for (Effector *effector : source.effectors_) {
    Effector *copy = nullptr;
    if (effector != nullptr) {
      MGLObject *made = effector->Duplicate();
      copy = made != nullptr ? BSLCast<Effector>(made) : nullptr;
      // Reached with a null pointer, where delete does nothing, or with an object that is not an
      // Effector and would otherwise leak.
      if (copy == nullptr) delete made;
    }
    effectors_.push_back(copy);
  }
}

MGLSpriteFilterMeshWarp::~MGLSpriteFilterMeshWarp() { ClearEffectors(); }

void MGLSpriteFilterMeshWarp::ClearEffectors() {
  for (Effector *effector : effectors_) delete effector;
  effectors_.clear();
}

MGLObject *MGLSpriteFilterMeshWarp::Duplicate() { return new MGLSpriteFilterMeshWarp(*this); }

uint64_t MGLSpriteFilterMeshWarp::GridPointCount() const {
  if (columns_ <= 0 || rows_ <= 0) return 0;
  // Widening before adding 1 avoids overflow at the int32_t maximum. A 16 x 12 grid has 17 * 13 =
  // 221 points; 1023 x 1023 gives exactly 1048576 and is accepted, while 1024 x 1023 gives 1049600
  // and counts as no grid.
  const uint64_t count = (static_cast<uint64_t>(columns_) + 1) * (static_cast<uint64_t>(rows_) + 1);
  return count <= kMaxMeshPoints ? count : 0;
}

bool MGLSpriteFilterMeshWarp::HoldsGrid() const {
  const uint64_t count = GridPointCount();
  if (count == 0 || warped_.size() < count) return false;
  // The base grid matters for drawing only when the texture grid is fixed; otherwise DrawMesh is
  // given null in its place.
  return !fixedTextureGrid_ || base_.size() >= count;
}

void MGLSpriteFilterMeshWarp::SetMeshGrid(int32_t width, int32_t height, int32_t columns, int32_t rows) {
  // Only the numbers change here. The point vectors keep their old size and contents until
  // ResetMesh runs, which OnTimer does on each tick.
  meshWidth_ = width;
  meshHeight_ = height;
  columns_ = columns;
  rows_ = rows;
}

void MGLSpriteFilterMeshWarp::SetDrawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  drawRect_[0] = x;
  drawRect_[1] = y;
  drawRect_[2] = width;
  drawRect_[3] = height;
}

void MGLSpriteFilterMeshWarp::SetFlags(bool fixedTextureGrid, bool meshDrawing, bool keepBorder) {
  fixedTextureGrid_ = fixedTextureGrid;
  meshDrawing_ = meshDrawing;
  keepBorder_ = keepBorder;
}

void MGLSpriteFilterMeshWarp::AddEffector(Effector *effector) {
  // The filter will delete the effector, so the same one must not be added twice or given to two
  // filters.
  if (effector != nullptr) effectors_.push_back(effector);
}

void MGLSpriteFilterMeshWarp::ResetMesh() {
  const uint64_t count = GridPointCount();
  if (count == 0) return;
  // The vectors only grow. After a change to a smaller grid they hold surplus points, so users go
  // by GridPointCount and not by size().
  if (base_.size() < count) base_.resize(count, MeshPoint{0, 0});
  if (warped_.size() < count) warped_.resize(count, MeshPoint{0, 0});
  if (!fixedTextureGrid_) {
    // A non-zero point count guarantees positive columns and rows, so neither division is by zero.
    // A width of 640 over 4 columns gives a step of 160 and points at 0, 160, 320, 480 and 640.
    const double stepX = static_cast<double>(meshWidth_) / columns_;
    const double stepY = static_cast<double>(meshHeight_) / rows_;
    size_t at = 0;
    double y = 0;
    for (int32_t j = 0; j <= rows_; ++j, y += stepY) {
      double x = 0;
      // Points are stored row by row, so point (i, j) is at j * (columns_ + 1) + i. OnTimer's
      // border code depends on this layout.
      for (int32_t i = 0; i <= columns_; ++i, x += stepX) base_[at++] = MeshPoint{static_cast<float>(x), static_cast<float>(y)};
    }
  }
  // Starting again from the base grid on each tick keeps displacements from adding up; an effector
  // has to apply its full offset each time.
  std::copy(base_.begin(), base_.begin() + static_cast<std::ptrdiff_t>(count), warped_.begin());
}

void MGLSpriteFilterMeshWarp::OnTimer(MGLSprite *sprite, uint32_t elapsed) {
  for (Effector *&effector : effectors_) {
    // Advance must not add effectors to this filter: growing the vector would invalidate the loop
    // around it.
    if (effector != nullptr && effector->Advance(sprite, this, elapsed)) {
      delete effector;
      effector = nullptr;
    }
  }
  // Null slots go before the Apply loop below, which calls through each pointer without a test.
  effectors_.erase(std::remove(effectors_.begin(), effectors_.end(), nullptr), effectors_.end());
  ResetMesh();
  // HoldsGrid does not check the base grid when the texture grid is not fixed, but the effectors
  // and the border code read it in both cases.
  const bool grid = HoldsGrid() && base_.size() >= GridPointCount();
  if (grid) {
    // Effectors run in list order on the same warped grid, so a later one sees what earlier ones
    // did.
    for (Effector *effector : effectors_) effector->Apply(this, warped_.data(), base_.data(), columns_, rows_);
    // Done after the effectors so that it overrides them. With 4 columns and 3 rows a row has 5
    // points: rows 0 and 3 are restored whole, while row 1 gets back only points 5 and 9.
    if (keepBorder_) {
      const size_t across = static_cast<size_t>(columns_) + 1;
      for (int32_t j = 0; j <= rows_; ++j) {
        const size_t row = static_cast<size_t>(j) * across;
        if (j == 0 || j == rows_) {
          std::copy(base_.begin() + static_cast<std::ptrdiff_t>(row),
                    base_.begin() + static_cast<std::ptrdiff_t>(row + across),
                    warped_.begin() + static_cast<std::ptrdiff_t>(row));
        } else {
          warped_[row] = base_[row];
          warped_[row + across - 1] = base_[row + across - 1];
        }
      }
    }
  }
  // Without remaining effectors nothing moves the mesh, so no update is posted.
  if (effectors_.empty() || sprite == nullptr) return;
  if (!meshDrawing_) {
    sprite->PostUpdate(nullptr);
  } else {
    sprite->PostUpdateToParent();
  }
}

void MGLSpriteFilterMeshWarp::DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param,
                                        MGLImageObject *image) {
  if (context == nullptr) return;
  // In this mode ApplyFilter does the warping in the buffer image, so going through the mesh here
  // would deform it twice.
  if (!meshDrawing_) {
    if (image != nullptr) context->DrawImage(&param, image, nullptr);
    return;
  }
  // The transparency is changed in a copy because the caller's parameters are const.
  MGLPaintParam copy = param;
  if (!MeshWarpTransparency(param2_, &copy.nTransparency)) return;
  if (!HoldsGrid()) return;  // only a grid the filter holds is drawn
  context->DrawMesh(reinterpret_cast<const float *>(warped_.data()),
                    fixedTextureGrid_ ? reinterpret_cast<const float *>(base_.data()) : nullptr,
                    static_cast<uint32_t>(columns_), static_cast<uint32_t>(rows_), &copy, image, nullptr);
}

bool MGLSpriteFilterMeshWarp::GetDrawSize(int32_t *x, int32_t *y, int32_t *w, int32_t *h, MGLImageObject *image) {
  (void)image;
  *x = drawRect_[0];
  *y = drawRect_[1];
  *w = drawRect_[2];
  *h = drawRect_[3];
  return true;
}

bool MGLSpriteFilterMeshWarp::IsDrawingFilter() { return meshDrawing_; }

void MGLSpriteFilterMeshWarp::ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) {
  // In mesh-drawing mode the image must stay unwarped, as DrawImage applies the mesh itself.
  if (image == nullptr || context == nullptr || meshDrawing_ || !HoldsGrid()) return;
  MGLImageBufferInfo info{};
  if (image->GetImageInfo(&info) != 0) return;
  MGLImageBufferInfo have{};
  // The scratch image is kept between calls and rebuilt only when format, depth or size differs
  // from the image to be filtered.
  const bool reuse = warpImage_.GetImageObject() != nullptr && warpImage_.GetImageInfo(&have) == 0 &&
                     have.format == info.format && have.depth == info.depth && have.width == info.width &&
                     have.height == info.height;
  if (!reuse) {
    MGLImageBufferInfo make = info;
    if (warpImage_.CreateBuffer(&make, 0, 1, 0) != 0) return;
  }
  MGLImageBufferInfo dstInfo{}, srcInfo{};
  // The pixels are copied out first because the image becomes the drawing target below and cannot
  // also serve as the source. From here on, each early exit has to release the locks already
  // taken.
  void *dst = warpImage_.LockBuffer(&dstInfo, lockReadWrite, nullptr);
  if (dst == nullptr) return;
  void *src = image->LockBuffer(&srcInfo, lockRead, nullptr);
  if (src == nullptr) {
    warpImage_.UnlockBuffer(lockReadWrite);
    return;
  }
  MGLImageMemory dstMemory = mglMakeImageBuffer(dstInfo, dst);
  MGLImageMemory srcMemory = mglMakeImageBuffer(srcInfo, src);
  const int32_t copied = mglCopyImageBuffer(&dstMemory, &srcMemory, 0, 0, nullptr);
  // Both locks are released before the copy's result is tested, so a failed copy leaves nothing
  // locked.
  image->UnlockBuffer(lockRead);
  warpImage_.UnlockBuffer(lockReadWrite);
  if (copied != 0) return;
  MGLPaintContextInterface *paint = context;
  MGLPaintParam param{};
  // P2 serves directly as the transparency. For values from 1 to 255 that equals what
  // MeshWarpTransparency gives for an opaque start: 0 with P2 = 64 yields 256 - (256 * 192 >> 8) =
  // 64.
  param.nTransparency = param2_;
  if (paint->AttachTargetImage(image, nullptr, nullptr) != 0) return;
  // The warped mesh need not cover the whole image, and without clearing, old pixels would remain
  // around it.
  paint->FillClearTarget(0, 0);
  paint->DrawMesh(reinterpret_cast<const float *>(warped_.data()),
                  fixedTextureGrid_ ? reinterpret_cast<const float *>(base_.data()) : nullptr,
                  static_cast<uint32_t>(columns_), static_cast<uint32_t>(rows_), &param, &warpImage_, nullptr);
  paint->DetachTargetImage();
}

int32_t MGLSpriteFilterMeshWarp::SaveObject(SSystem::SFileInterface *stream) {
  bool whole = MGLSpriteFilter::SaveObject(stream) == 0;
  // A fixed texture grid with a kept border but no mesh drawing gives 1 + 4 = 5. LoadObject tests
  // the same bits.
  const uint32_t flags = (fixedTextureGrid_ ? 1u : 0u) | (meshDrawing_ ? 2u : 0u) | (keepBorder_ ? 4u : 0u);
  // Here "whole" comes first, so unlike in the base class nothing more is written after a failure.
  whole = whole && SpriteStream::WriteValue(stream, flags);
  whole = whole && SpriteStream::WriteValue(stream, meshWidth_) && SpriteStream::WriteValue(stream, meshHeight_);
  whole = whole && SpriteStream::WriteValue(stream, columns_) && SpriteStream::WriteValue(stream, rows_);
  for (int32_t v : drawRect_) whole = whole && SpriteStream::WriteValue(stream, v);
  // A base grid that is not fixed is left out, since ResetMesh can compute it from the mesh size.
  if (fixedTextureGrid_) whole = whole && MeshWarpWritePoints(stream, base_);
  whole = whole && MeshWarpWritePoints(stream, warped_);
  if (!whole) return 1;
  return SpriteStream::WriteObjectList(stream, effectors_);
}

int32_t MGLSpriteFilterMeshWarp::LoadObject(SSystem::SFileInterface *stream) {
  MGLSpriteFilter::LoadObject(stream);
  uint32_t flags = 0;
  // The eight values are gathered here and assigned only once all have been read, so a short read
  // cannot leave a half-changed geometry. The flags are already replaced by then.
  int32_t values[8] = {meshWidth_, meshHeight_, columns_, rows_, drawRect_[0], drawRect_[1], drawRect_[2], drawRect_[3]};
  if (!SpriteStream::ReadValue(stream, &flags)) return 1;
  fixedTextureGrid_ = (flags & 1) != 0;
  meshDrawing_ = (flags & 2) != 0;
  keepBorder_ = (flags & 4) != 0;
  for (int32_t &v : values) {
    if (!SpriteStream::ReadValue(stream, &v)) return 1;
  }
  meshWidth_ = values[0];
  meshHeight_ = values[1];
  columns_ = values[2];
  rows_ = values[3];
  std::copy(values + 4, values + 8, drawRect_);
  uint32_t count = 0;
  if (fixedTextureGrid_) {
    if (!SpriteStream::ReadValue(stream, &count) || !MeshWarpReadPoints(stream, &base_, count)) return 1;
  }
  // The count is not compared with columns and rows here; HoldsGrid later keeps a grid with too
  // few points from being drawn.
  if (!SpriteStream::ReadValue(stream, &count) || !MeshWarpReadPoints(stream, &warped_, count)) return 1;
  // These zeros only give the base grid a matching size; the next ResetMesh fills in the regular
  // positions.
  if (!fixedTextureGrid_) base_.assign(warped_.size(), MeshPoint{0, 0});
  // The old effectors are deleted only after both grids have been read, so an earlier failure
  // leaves them in place.
  ClearEffectors();
  // Effector records are checked by class name before anything is made.
  return SpriteStream::ReadObjectList(stream, &Effector::IsRegisteredKind, &effectors_) ? 0 : 1;
}

}  // namespace MovenaGL
