// The view framework of a window: the window's view producer (owned), its secondary view
// producers and the exterior background frame. ProduceFrame paints one frame of the window:
// the secondary views first, then the primary view, each through the window's paint and
// overlay paint interfaces. The render contexts the producers hand out are paint contexts
// (MGLPaintContextInterface); the framework resets their transformation, selects their
// parallax view and draws the exterior frame into the window's context.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bsl_object.h"
#include "common/movenagl/window/mgl_abstract_window.h"
#include "common/movenagl/window/mgl_window_view_producer.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

// A further view of a window (a second screen, a capture) that paints the same listeners.
class MGLSecondaryViewProducer {
 public:
  virtual ~MGLSecondaryViewProducer() = default;
  virtual void *GetViewRenderContext(MGLAbstractWindow *window) = 0;
  virtual void PresentView(MGLAbstractWindow *window, void *context) = 0;
  virtual bool IsStereoView() { return false; }
  // True when this view presents the frame itself, so the window's producer need not.
  virtual bool TakesOverView() { return false; }
  virtual bool IsViewEnabled() { return true; }
  // The frame is complete; presenting is 1 for the framework's exclusive view, else 0.
  virtual void EndFrame(MGLAbstractWindow *window, int32_t presenting) { (void)window, (void)presenting; }
  // The projection (4 x 4, rows first) of the view a scene is drawing for this producer.
  virtual void NotifyProjection(int32_t view, const float matrix[16]) { (void)view, (void)matrix; }
};

class MGLPaintContextInterface;

class MGLWindowViewFramework : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLWindowViewFramework)

 public:
  // Exterior flags: fill the bars with the colour; scale the images to the bars.
  static constexpr uint32_t kExteriorFill = 0x1;
  static constexpr uint32_t kExteriorScale = 0x2;
  // Selects the parallax view (0 left, 1 right, -1 mono) of a render context; installed by the
  // render layer. Without one, views are painted without selecting.
  using ParallaxViewSelector = void (*)(void *context, int32_t view);
  static void SetParallaxViewSelector(ParallaxViewSelector selector);

  // The framework owns the producer (which may be null).
  MGLWindowViewFramework(MGLAbstractWindow *window, MGLWindowViewProducer *producer);
  ~MGLWindowViewFramework() override;
  MGLWindowViewFramework(const MGLWindowViewFramework &) = delete;
  MGLWindowViewFramework &operator=(const MGLWindowViewFramework &) = delete;

  MGLWindowViewProducer *GetProducer() const { return producer_; }

  void AddSecondaryProducer(MGLSecondaryViewProducer *producer);
  void RemoveSecondaryProducer(MGLSecondaryViewProducer *producer);
  const std::vector<MGLSecondaryViewProducer *> &GetSecondaryProducers() const { return secondary_; }
  // The secondary view that may take the frame over (one of the secondary producers), or null.
  void SetExclusiveProducer(MGLSecondaryViewProducer *producer) { exclusive_ = producer; }
  MGLSecondaryViewProducer *GetExclusiveProducer() const { return exclusive_; }
  // The secondary view pointer input goes to, or null.
  void SetCurrentProducer(MGLSecondaryViewProducer *producer) { current_ = producer; }
  MGLSecondaryViewProducer *GetCurrentProducer() const { return current_; }

  // Layout flags (0x1 fill, 0x2 scale), fill colour and the tile, left, right, upper and under
  // images, each kept by reference (null empties it).
  void SetExteriorBackgroundFrame(uint32_t flags, uint32_t colour, SSystem::SObject *const *images);
  uint32_t GetExteriorFlags() const { return exteriorFlags_; }
  uint32_t GetExteriorColour() const { return exteriorColour_; }
  SSystem::SObject *GetExteriorImage(int index) const { return exteriorImages_[index].GetTarget(); }

  // Set while a frame is produced; the window clears it after presenting.
  uint64_t GetFrameWord() const { return frameWord_; }
  void ClearFrameWord() { frameWord_ = 0; }
  // The time, summed over every frame so far, that frames spent with the window's lock
  // released for their replay (ns of SDL's clock; the painting thread reads it).
  uint64_t GetUnlockedReplayNs() const { return unlockedNs_; }

  // Paints one frame under the window lock. onScreen asks the producer for the window's frame
  // (not an off-screen capture); viewport is the view's place in the window, or null. The
  // view is recorded under the lock; its GL replay runs with every level of the caller's lock
  // released when the producer allows it, so a script changing the tree meanwhile goes on (its
  // changes show in the next frame).
  void ProduceFrame(MGLAbstractWindow *window, bool onScreen, const WindowRect *viewport);

  // Fills and tiles the bars of the window outside the view (from the window's internal
  // display position) into the context; nothing when the view fills the window.
  void DrawExteriorFrame(MGLAbstractWindow *window, MGLPaintContextInterface *context);

 private:
  void ReplayOutsideLock(MGLAbstractWindow *window, void *view);

  MGLAbstractWindow *window_;
  MGLWindowViewProducer *producer_;
  std::vector<MGLSecondaryViewProducer *> secondary_;
  MGLSecondaryViewProducer *exclusive_ = nullptr;
  MGLSecondaryViewProducer *current_ = nullptr;
  uint32_t exteriorFlags_ = 0;
  uint32_t exteriorColour_ = 0;
  uint64_t frameWord_ = 0;
  uint64_t unlockedNs_ = 0;
  SSystem::SSyncReference exteriorImages_[5];
};

}  // namespace MovenaGL
