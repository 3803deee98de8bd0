#include "common/movenagl/window/mgl_window_view_framework.h"

#include <algorithm>

#include "system/thread/s_thread.h"

namespace MovenaGL {

namespace {
constexpr const wchar_t *kCurrentSecondaryName = L"MGLSecondaryViewProducer::Current";
}  // namespace

MGLWindowViewFramework::MGLWindowViewFramework(MGLAbstractWindow *window, MGLWindowViewProducer *producer)
    : window_(window), producer_(producer) {}

MGLWindowViewFramework::~MGLWindowViewFramework() { delete producer_; }

void MGLWindowViewFramework::AddSecondaryProducer(MGLSecondaryViewProducer *producer) {
  if (producer != nullptr) secondary_.push_back(producer);
}

void MGLWindowViewFramework::RemoveSecondaryProducer(MGLSecondaryViewProducer *producer) {
  secondary_.erase(std::remove(secondary_.begin(), secondary_.end(), producer), secondary_.end());
  if (exclusive_ == producer) exclusive_ = nullptr;
  if (current_ == producer) current_ = nullptr;
}

void MGLWindowViewFramework::SetExteriorBackgroundFrame(uint32_t flags, uint32_t colour,
                                                        SSystem::SObject *const *images) {
  exteriorFlags_ = flags;
  exteriorColour_ = colour;
  for (int i = 0; i < 5; ++i) {
    SSystem::SObject *image = images != nullptr ? images[i] : nullptr;
    if (exteriorImages_[i].GetTarget() != image) exteriorImages_[i].Attach(image);
  }
}

void MGLWindowViewFramework::ProduceFrame(MGLAbstractWindow *window, bool onScreen, const WindowRect *viewport) {
  (void)viewport;
  if (window == nullptr) window = window_;
  window->LockAt(__FILE__, __LINE__, -1);
  MGLPaintInterface *paint = window->GetPaintInterface();
  MGLPaintInterface *overlay = window->GetOverlayPaintInterface();
  if (paint != nullptr) paint->OnPrepareFrame(window);
  if (overlay != nullptr) overlay->OnPrepareFrame(window);

  bool skip = false;
  if (exclusive_ != nullptr && exclusive_->IsViewEnabled()) skip = exclusive_->TakesOverView();

  for (MGLSecondaryViewProducer *secondary : secondary_) {
    if (secondary == nullptr || !secondary->IsViewEnabled()) continue;
    SSystem::SThread::SetLocalStorage(kCurrentSecondaryName, secondary);
    if (void *context = secondary->GetViewRenderContext(window)) {
      if (paint != nullptr) paint->OnPaint(window, context);
      secondary->PresentView(window, context);
    }
    SSystem::SThread::SetLocalStorage(kCurrentSecondaryName, nullptr);
  }

  if (!skip && producer_ != nullptr) {
    SSystem::SThread::SetLocalStorage(kCurrentSecondaryName, nullptr);
    if (void *context = producer_->GetRenderContext(window, onScreen)) {
      if (paint != nullptr) paint->OnPaint(window, context);
      if (overlay != nullptr) overlay->OnPaint(window, context);
      producer_->ReleaseRenderContext(window, context, onScreen);
    }
  }

  if (paint != nullptr) paint->OnFinishFrame(window);
  if (overlay != nullptr) overlay->OnFinishFrame(window);
  window->Unlock();
}

}  // namespace MovenaGL
