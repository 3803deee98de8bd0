// A controller that makes two threads take an instancing item's two locks crosswise, for the
// lock order tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"

namespace items_test {

// On the thread that collects, removes or draws instances, while that tells the whole list or
// offers the draw, starts a helper that runs the item's frame hooks. Under the item's lock the
// helper's hook says so, then takes the instance lists' lock (as the physics controller does).
// The first thread waits a moment for that word: with one lock order the helper is still
// outside the item's lock and the first thread finishes first; with the other both stop.
class CrossingProbe : public MovenaGL::S3DSceneComposer::Controller,
                      public MovenaGL::S3DPotentialInstancingInterface,
                      public MovenaGL::S3DItemInstancingSerializer::MultiRenderer {
  BSL_DECLARE_RUNTIME_CLASS(CrossingProbe)

 public:
  CrossingProbe() : Controller(L"crossing_probe") {}

  // Called on the first thread.
  void Arm(MovenaGL::S3DSceneComposer::ItemSerializer *owner) {
    owner_ = owner;
    collector_ = std::this_thread::get_id();
    armed_ = true;
  }

  bool ProcessPotentialInstances(const MovenaGL::S3DInstanceMatrix *, const MovenaGL::Color3D *, uint64_t, uint64_t *) override {
    Cross();
    return false;
  }
  void OnStaticInstanceRemoved(MovenaGL::S3DItemInstancingSerializer &, uint64_t) override { Cross(); }
  bool PrepareMultiRender(void *, MovenaGL::S3DRenderContextInterface *, MovenaGL::S3DItemInstancingSerializer &,
                          int32_t, MovenaGL::S3DItemInstancingSerializer::DrawRecord &) override {
    Cross();
    return true;
  }

  void ProgressFrame(MovenaGL::S3DSceneComposer::ItemSerializer *item, int32_t, double) override {
    if (!armed_ || std::this_thread::get_id() == collector_) return;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      inItemLock_ = true;
    }
    changed_.notify_all();
    auto *instancing = BSLCast<MovenaGL::S3DInstancingItemInterface>(static_cast<BSLObject *>(item));
    SSystem::SCriticalSection::ScopedLock lists(&instancing->GetInstancingRecord()->lock);
    editedLists = true;
  }

  void ObservePotentialInstances(const MovenaGL::S3DInstanceMatrix *, const MovenaGL::Color3D *, uint64_t) override {}
  uint64_t TakePotentialInstances(const MovenaGL::S3DInstanceMatrix **, const MovenaGL::Color3D **, uint64_t) override { return 0; }
  void OnStaticInstanceInserted(MovenaGL::S3DItemInstancingSerializer &, uint64_t, const MovenaGL::S3DInstanceMatrix &,
                                const MovenaGL::Color3D &) override {}

  std::thread helper;
  bool asked = false;
  bool editedLists = false;

 private:
  void Cross() {
    if (!armed_ || helper.joinable()) return;
    helper = std::thread([this] { owner_->ProgressFrame(0, 0); });
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_for(hold, std::chrono::milliseconds(100), [this] { return inItemLock_; });
    asked = true;
  }

  MovenaGL::S3DSceneComposer::ItemSerializer *owner_ = nullptr;
  bool armed_ = false;
  std::thread::id collector_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inItemLock_ = false;
};

}  // namespace items_test
