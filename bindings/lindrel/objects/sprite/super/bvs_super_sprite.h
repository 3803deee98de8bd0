// The game script's SuperSprite: a script sprite that shows its image through one effect at a
// time, chosen with an EffectParam structure: a tiled scrolling view, four colour filters, a
// wavy raster scroll, or a progressive blur (optionally brightened). Its native sprite steps,
// composes and draws the effect every frame. Every field is guarded by the system lock.
#pragma once

#include <cstdint>
#include <memory>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenaglx/sprite/formed/mglx_sprite_formed.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_callback_sprite.h"
#include "bindings/lindrel/objects/sprite/super/super_effect_record.h"

namespace BVSSpriteObjects {
class LegacySuperRaster;
class LegacySuperShadingState;
}  // namespace BVSSpriteObjects

class BVSSuperSprite : public BVSSprite {
  BSL_DECLARE_RUNTIME_CLASS(BVSSuperSprite)

 public:
  class ColorEffect;
  class SuperNative;

  static constexpr int32_t kSetEffectParameter = 6144;
  static constexpr int32_t kSetMeshWarpEffect = 6145;

  static const char kRequiresEffectParam[];     // "SetEffectParameter requires EffectParam"
  static const char kInvalidMethodIndex[];      // "Invalid SuperSprite method index"
  static const char kEffectNotImplemented[];    // "Saved SuperSprite effect is not implemented"
  static const char kTileNeedsImage[];          // "TileImage requires a restored attached image"
  static const char kSaveBeforeEffectCommit[];  // "SuperSprite cannot save before effect ..."
  static const char kTileNoProvenance[];        // "SuperSprite tile image has no restorable ..."
  static const char kEffectImageNotResource[];  // "Saved SuperSprite effect image is not a Resource"

  BVSSuperSprite();
  ~BVSSuperSprite() override;

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  // -11 the Resource SetEffectParameter was given; the rest as a sprite's.
  BVSObject *GetElementAt(int32_t elementIndex) override;
  BVSReference *GetInternalReference(int32_t index);
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;

  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  // Drops the effect, then empties the sprite as any sprite; the tile source goes last.
  const char *ReleaseMedia() override;

  // Replaces the current effect by the record's: null, a text, or code 1 or 3 with nothing
  // changed. The caller holds the system lock.
  const char *ApplyEffect(const BVSSpriteObjects::SuperEffectRecord &record, BVSResource *image,
                          BVSContextServices *context);
  // Removes the effect and the tiled view; the image shown before the tiled view comes back.
  void ReleaseEffects();
  void CreateBlendEffect(const BVSSpriteObjects::SuperEffectRecord &record, int32_t degree);
  // The tiled view of the scroll sprite's SetScrollInfo: a TileImage record of these values.
  const char *ApplyTileScroll(int32_t speedX, int32_t speedY, int32_t viewWidth, int32_t viewHeight,
                              int32_t interval);

  // The degree a new effect starts from: the current effect's, else the draw state's.
  int32_t CurrentBlendDegree();
  // The current blend effect (any kind), or null.
  BVSSpriteObjects::LegacySpriteBlendEffect *CurrentEffect() const;

  // State, read by the native sprite and by tests under the system lock.
  std::shared_ptr<ColorEffect> colorEffect;
  std::shared_ptr<BVSSpriteObjects::LegacySuperRaster> rasterEffect;
  std::shared_ptr<BVSSpriteObjects::LegacySuperShadingState> shadingEffect;
  BVSSpriteObjects::SuperEffectRecord effectRecord;
  BVSReference effectImageRef;
  bool effectRestorePending = false;
  bool tileMode = false;
  bool tileDirty = false;
  int32_t tileViewWidth = 0, tileViewHeight = 0;
  uint32_t stepInterval = 0;
  uint64_t stepElapsed = 0;
  int32_t tileSpeedX = 0, tileSpeedY = 0;
  int32_t tileOffsetX = 0, tileOffsetY = 0;
  std::unique_ptr<MovenaGL::MGLImage> tileImage;
  std::unique_ptr<MovenaGL::MGLImage> tileTarget;

 private:
  const char *SetEffectParameter(BVSContextServices *context, ObjectList &arguments);
  // The checks ApplyEffect and the save make of a record before the image part.
  static const char *CheckRecord(const BVSSpriteObjects::SuperEffectRecord &record);
};

// The native sprite of a SuperSprite: steps the effect's degree and the tile scroll each tick,
// composes the tiled view before a frame, draws through the effect, and widens its rectangle
// for the raster wave. The rest is a script sprite's native behaviour.
class BVSSuperSprite::SuperNative
    : public BVSSpriteObjects::LegacyCallbackSprite<MovenaGL::MGLSpriteFormed> {
 public:
  explicit SuperNative(BVSSuperSprite *owner) : owner_(owner) {}

  void OnTimer(uint32_t elapsed) override;
  void PrepareFrame() override;
  void Draw(MovenaGL::MGLPaintContextInterface *context, const MovenaGL::MGLSprite::Virtual3DParam *camera,
            int32_t view) override;
  bool GetRectangle(MovenaGL::MGLSpriteRect *rect) override;

  // The sprite's position minus its centre, halves rounded away from zero.
  void ImagePosition(int32_t *x, int32_t *y) const;

 private:
  // Composes the tiled view into tileTarget; false leaves the view dirty.
  bool ComposeTiles();
  BVSSuperSprite *owner_;
};
