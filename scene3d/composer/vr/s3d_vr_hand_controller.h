// Drives a controller-model item from a tracked hand controller: the item follows the pose, the
// pointing ray hovers and clicks sprites (those a scene sprite lists on its planes, and panels
// given in the frame of a ray space), and button changes reach a virtual input device, directly
// or through per-button key assigns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "system/object/s_reference.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class MGLImage;
class MGLSprite;
class MGLVRViewProducer;

class S3DVRHandController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DVRHandController)

 public:
  static constexpr uint32_t kMaxButtons = 4;
  static constexpr uint32_t kMaxKeyAssigns = 64;
  static constexpr uint32_t kMaxPanels = 256;
  static constexpr uint32_t kPointerWord = 0x2000000;
  enum ButtonSide : uint32_t { sidePrimary = 0, sideSecondary = 1 };

  struct Panel {
    SSystem::SSyncReference sprite;
    double origin[3];
    double axisU[3];
    double axisV[3];
  };

  S3DVRHandController();
  ~S3DVRHandController() override;
  S3DVRHandController(const S3DVRHandController &) = delete;
  S3DVRHandController &operator=(const S3DVRHandController &) = delete;

  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;
  // Delivers a change of bit `bit` between `before` and the present mask: to the hovered sprite,
  // else (unhandled) to the event input as mouse button `value`.
  void ProcessButton(uint64_t before, uint32_t bit, uint32_t side, int64_t value, const double point[2]);

  // Not owned: whoever links it unlinks it before the producer goes.
  void SetProducer(MGLVRViewProducer *producer, uint32_t device, uint32_t input);
  MGLVRViewProducer *GetProducer() const { return producer_; }
  void SetEventInput(MGLVirtualInput *input);
  MGLVirtualInput *GetEventInput() const;
  // Up to kMaxButtons bit numbers below 64; false leaves the buttons as they were.
  bool SetButtons(uint32_t side, const uint32_t *bits, uint32_t count);
  // The event sent while bit `bit` is held (null removes it); false for bits of 64 and up.
  bool SetKeyAssign(uint32_t bit, const MGLVirtualInput::InputEvent *event);
  void SetRayEnabled(bool enabled) { rayEnabled_ = enabled; }
  bool IsRayEnabled() const { return rayEnabled_; }
  void SetCursorAttach(bool attach) { cursorAttach_ = attach; }
  void SetPointerId(uint32_t id) { pointerId_ = id; }
  // A direction that cannot be normalised is refused.
  bool SetRayDirection(const double direction[3]);
  // The item the panels are given in (a camera: its view frame); null uses the scene's camera.
  void SetRaySpace(SSystem::SObject *item);
  // Axes that span no plane, or values not finite, are refused; so is one past kMaxPanels.
  bool AddPanel(MGLSprite *sprite, const double origin[3], const double axisU[3], const double axisV[3]);
  void RemoveAllPanels();

  uint64_t GetButtonMask() const { return buttons_; }
  MGLSprite *GetHoveredSprite() const;
  const double *GetHoverPoint() const { return hoverPoint_; }
  MGLSprite *GetCursorSprite() const { return cursor_.get(); }
  MGLImage *GetCursorImage() const { return cursorImage_.get(); }

 private:
  struct Hit {
    MGLSprite *sprite = nullptr;
    double point[2] = {0, 0};
    double distance = 0;
  };

  // Steps e to h: the panels in the ray space, the nearer hit, the model's ray length.
  Hit FindPanelHit(S3DScene *scene, const double origin[3], const double direction[3]);
  void ChangeHover(MGLSprite *sprite, const double point[2]);
  void SendKeyAssigns(uint64_t before);

  SSystem::SSyncReference eventInput_;
  MGLVRViewProducer *producer_ = nullptr;
  uint32_t device_ = 0;
  uint32_t input_ = 0;
  uint64_t buttons_ = 0;
  std::vector<std::unique_ptr<MGLVirtualInput::InputEvent>> keyAssigns_;
  SSystem::SCriticalSection lock_;
  bool rayEnabled_ = false;
  bool cursorAttach_ = false;
  uint32_t pointerId_ = 1;
  uint32_t primaryCount_ = 1;
  uint32_t primaryBits_[kMaxButtons] = {4, 4, 4, 4};
  uint32_t secondaryCount_ = 1;
  uint32_t secondaryBits_[kMaxButtons] = {5, 5, 5, 5};
  double rayDirection_[3] = {0, 0, 1};
  std::unique_ptr<MGLSprite> cursor_;
  std::unique_ptr<MGLImage> cursorImage_;
  SSystem::SSyncReference hovered_;
  double hoverPoint_[2] = {0, 0};
  SSystem::SSyncReference raySpace_;
  std::vector<std::unique_ptr<Panel>> panels_;
};

}  // namespace MovenaGL
