// The layer: a sprite that the "graphics" processor shows its pictures on. A screen is a
// top-level layer; every other layer lies somewhere below a screen. Over a plain sprite a layer
// carries a style (type, size, placement offset, pivot), the move keys the move commands queue,
// a "held" copy of its parameters, and the links to the two children a buffered layer
// cross-fades its images through ("@sub", the image shown, and "$<fadeout>", the one leaving).
//
// Other processors may draw on layers: find one with FindLayerByPath from a screen of the
// graphics processor, add sprites below it with AddOwnedChild (the layer then owns them), and
// change the tree under the sprite lock (MGLSprite::Lock) as every sprite change does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/movenaglx/sprite/action/mglx_sprite_action.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "system/object/s_smart_reference.h"

namespace MovenaGL {
class S3DRenderDevice;
}

namespace SellundraGL {

enum NGLLayerType : int32_t {
  layerPlain = 0,        // "layer": images go straight into the sprite
  layerImageHolder = 1,  // the "@sub" child of a buffered layer
  layerBuffered = 2,     // "buf_layer": cross-fades its images
  layerSet = 3,          // "layer_set": a container, no image
  layerFrameVram = 4,    // "fb_vram": buffer with image flag 256
  layerFrameRam = 5,     // "fb_ram"
  layerFrameCpu = 6,     // "fb_cpu": buffer without a device renderer
};

// The type of a "layer_type" name, or fallback for a name outside the table (or none).
int32_t LayerTypeOfName(const wchar_t *name, int32_t fallback);

struct NGLLayerStyle {
  int32_t reserved = 0;
  int32_t layerType = layerPlain;
  int32_t priority = 0;
  int32_t width = 1280;
  int32_t height = 720;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  int32_t pivotX = 0;
  int32_t pivotY = 0;
};
static_assert(sizeof(NGLLayerStyle) == 36);

// What a layer move animates.
struct NGLLayerParameters {
  float x = 0;
  float y = 0;
  float zoomX = 1.0f;
  float zoomY = 1.0f;
  float rotation = 0;
  int32_t transparency = 0;  // 0 opaque to 256 invisible
  int32_t filter = 0;
  int32_t filter2 = 0;
};
static_assert(sizeof(NGLLayerParameters) == 32);

// One key of a move: reached `time` ms after the key before it, eased by the two slopes
// (1 and 1: linear).
struct NGLLayerMoveKey {
  NGLLayerParameters parameters;
  uint32_t time = 0;
  float startSlope = 1.0f;
  float endSlope = 1.0f;
};
static_assert(sizeof(NGLLayerMoveKey) == 44);
static_assert(offsetof(NGLLayerMoveKey, time) == 32 && offsetof(NGLLayerMoveKey, endSlope) == 40);

class NGLGraphicsLayer : public MovenaGL::MGLSprite {
  BSL_DECLARE_RUNTIME_CLASS(NGLGraphicsLayer)

 public:
  class LayerMoveAction;

  static constexpr const wchar_t *kImageHolderId = L"@sub";
  static constexpr const wchar_t *kOutgoingHolderId = L"$<fadeout>";
  static constexpr const char *kLockSource = "common/sellundra/sellundra_graphics";

  NGLGraphicsLayer();
  // Sprite part, style, held state and pending keys; no holder links.
  NGLGraphicsLayer(const NGLGraphicsLayer &source);
  NGLGraphicsLayer &operator=(const NGLGraphicsLayer &) = delete;
  ~NGLGraphicsLayer() override;
  static BSLObject *Create() { return new NGLGraphicsLayer; }

  MovenaGL::MGLObject *Duplicate() override;
  // The sprite part, then style, held flag and parameters, pending keys.
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  // The sprite's tick; then a finished outgoing holder leaves.
  void OnTimer(uint32_t elapsed) override;

  // The buffer the style asks for; the device (or none) renders buffered layers.
  void ApplyLayerType(MovenaGL::S3DRenderDevice *device) { ApplyLayerType(this, style_, device); }
  static void ApplyLayerType(MovenaGL::MGLSprite *sprite, const NGLLayerStyle &style, MovenaGL::S3DRenderDevice *device);
  // Any sprite's own values as layer parameters.
  static NGLLayerParameters ParametersOf(const MovenaGL::MGLSprite &sprite);
  void SetLayerParameters(const NGLLayerParameters &parameters);
  // Held parameters when held, else the last pending key, else the sprite's own values.
  NGLLayerParameters GetCurrentParameters();
  // 0 on success, 1 when the image could not be loaded or the type shows none.
  int32_t LoadLayerImage(const wchar_t *path, uint32_t fadeMs);

  // A dotted path ("a.b.c") below start; a component that is not a layer resolves the rest
  // of the path from it with FindSprite. None when not found.
  static MovenaGL::MGLSprite *FindLayerByPath(MovenaGL::MGLSprite *start, const wchar_t *path);
  // Once-mode actions still running here (recursive: or below); loop and turn never count.
  bool HasRunningMoves(bool recursive);
  // Ends once-mode actions (all: every action) here, and below when recursive.
  void FinishMoves(bool recursive, bool all);

  // Pending keys (queued by the move commands, consumed by a start).
  void AddMoveKey(const NGLLayerMoveKey &key);
  void ClearMoveKeys() { keys_.clear(); }
  const std::vector<NGLLayerMoveKey> &GetMoveKeys() const { return keys_; }
  // Starts the queued keys as one move (offset: relative, added on top of other actions;
  // repeat: 0 once, 1 loop, 2 turn). One key without offset jumps there and holds it.
  void StartMove(bool offset, uint32_t repeat);

  const NGLLayerStyle &GetStyle() const { return style_; }
  void SetStyle(const NGLLayerStyle &style) { style_ = style; }
  bool IsHeld() const { return held_; }
  const NGLLayerParameters &GetHeldParameters() const { return heldParameters_; }
  void SetHeld(const NGLLayerParameters &parameters);
  void SetHeldPosition(float x, float y);
  NGLGraphicsLayer *GetImageHolder() const { return imageHolder_.Get(); }
  NGLGraphicsLayer *GetOutgoingHolder() const { return outgoingHolder_.Get(); }

 private:
  NGLLayerStyle style_;
  bool held_ = false;
  NGLLayerParameters heldParameters_;
  std::vector<NGLLayerMoveKey> keys_;
  SSystem::SSmartReference<NGLGraphicsLayer> imageHolder_;
  SSystem::SSmartReference<NGLGraphicsLayer> outgoingHolder_;
};

// A keyframed move: key 0 is the start, each later key is reached after its time.
class NGLGraphicsLayer::LayerMoveAction : public MovenaGL::MGLSprite::Action {
  BSL_DECLARE_RUNTIME_CLASS(LayerMoveAction)

 public:
  // The parameters a move drives (setMask of an absolute move, addMask of a relative one).
  static constexpr uint32_t kChannelMask = 0x3307;

  LayerMoveAction() = default;
  static BSLObject *Create() { return new LayerMoveAction; }

  MovenaGL::MGLObject *Duplicate() override;
  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void ApplyProgress(MovenaGL::MGLSprite::Parameter *record, double progress) override;

  bool relative = false;
  std::vector<NGLLayerMoveKey> keys;
};

// The easing of one segment: a cubic from 0 to 1 with the given end tangents.
double LayerMoveEasing(double c, double startSlope, double endSlope);

// Saved keys: a count, then the records; reading refuses a count the bytes left cannot hold.
bool ReadLayerMoveKeys(SSystem::SFileInterface *stream, std::vector<NGLLayerMoveKey> &keys);
bool WriteLayerMoveKeys(SSystem::SFileInterface *stream, const std::vector<NGLLayerMoveKey> &keys);

}  // namespace SellundraGL
