// A filter that shows a sprite's image through a deformable grid mesh: a base grid (where each
// vertex samples the image) and a warped grid (where it is drawn), moved each tick by the
// effectors attached to the filter. In mesh-drawing mode (the default) it draws the image
// through the mesh at display time; otherwise it warps the buffer image in place.
#pragma once

#include <cstdint>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"

namespace MovenaGL {

class MGLSpriteFilterMeshWarp : public MGLSpriteFilter {
  BSL_DECLARE_RUNTIME_CLASS(MGLSpriteFilterMeshWarp)

 public:
  struct MeshPoint {
    float x;
    float y;
  };
  static_assert(sizeof(MeshPoint) == 8, "grid points are saved as two floats");

  // The most points a grid may hold: (columns + 1) x (rows + 1) beyond this builds no grid.
  static constexpr uint64_t kMaxMeshPoints = 1048576;

  // Moves the warped grid each tick; the base kind does nothing and finishes at once.
  class Effector : public MGLObject {
    BSL_DECLARE_RUNTIME_CLASS(Effector)

   public:
    Effector() = default;
    MGLObject *Duplicate() override { return nullptr; }
    int32_t SaveObject(SSystem::SFileInterface *) override { return 0; }
    int32_t LoadObject(SSystem::SFileInterface *) override { return 0; }
    virtual void Reserved() {}
    // True when the effector has finished.
    virtual bool Advance(MGLSprite *sprite, MGLSpriteFilterMeshWarp *filter, uint32_t elapsed);
    virtual void Apply(MGLSpriteFilterMeshWarp *filter, MeshPoint *warped, const MeshPoint *base, int32_t columns,
                       int32_t rows);

    // Effector kinds a saved filter may name: every kind registers its class record here (the
    // base kind is registered already); records naming anything else are skipped unread.
    static void RegisterKind(const BSLClassRecord &record);
    static bool IsRegisteredKind(const wchar_t *name, uint32_t length);
  };

  MGLSpriteFilterMeshWarp() = default;
  MGLSpriteFilterMeshWarp(const MGLSpriteFilterMeshWarp &source);
  MGLSpriteFilterMeshWarp &operator=(const MGLSpriteFilterMeshWarp &) = delete;
  ~MGLSpriteFilterMeshWarp() override;

  MGLObject *Duplicate() override;
  // 1 on a short write, or the first non-zero result of writing an effector.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  // 1 when a count is cut short, exceeds what the stream holds or the grid limit.
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void DrawImage(MGLPaintContextInterface *context, const MGLPaintParam &param, MGLImageObject *image) override;
  bool GetDrawSize(int32_t *x, int32_t *y, int32_t *w, int32_t *h, MGLImageObject *image) override;
  bool IsDrawingFilter() override;
  void ApplyFilter(S3DRenderContextInterface *context, MGLImageObject *image) override;
  void OnTimer(MGLSprite *sprite, uint32_t elapsed) override;
  // The regular base grid (unless the texture grid is fixed), copied into the warped grid;
  // both grids are sized to (columns + 1) x (rows + 1). Nothing without a valid grid.
  virtual void ResetMesh();

  // Setters the loaded state otherwise provides.
  void SetMeshGrid(int32_t width, int32_t height, int32_t columns, int32_t rows);
  void SetDrawRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void SetFlags(bool fixedTextureGrid, bool meshDrawing, bool keepBorder);
  // Takes the effector over (null is ignored).
  void AddEffector(Effector *effector);

  std::vector<MeshPoint> &GetBaseGrid() { return base_; }
  std::vector<MeshPoint> &GetWarpedGrid() { return warped_; }
  uint64_t GetEffectorCount() const { return effectors_.size(); }
  Effector *GetEffectorAt(uint64_t index) const { return index < effectors_.size() ? effectors_[index] : nullptr; }
  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }
  // (columns + 1) x (rows + 1), or 0 when columns or rows are not positive or the grid is too big.
  uint64_t GridPointCount() const;

 private:
  void ClearEffectors();
  bool HoldsGrid() const;

  std::vector<Effector *> effectors_;
  std::vector<MeshPoint> base_;
  std::vector<MeshPoint> warped_;
  bool fixedTextureGrid_ = false;
  bool meshDrawing_ = true;
  bool keepBorder_ = true;
  int32_t meshWidth_ = 0;
  int32_t meshHeight_ = 0;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  int32_t drawRect_[4] = {0, 0, 0, 0};
  MGLImage warpImage_;
};

}  // namespace MovenaGL
