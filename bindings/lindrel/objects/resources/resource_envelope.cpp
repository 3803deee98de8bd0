// The Resource's side of the volume curve: validation, the instant form and the timed run.
#include <cmath>

#include "lindrel/runtime/context/bvs_context.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/resources/legacy_volume_envelope.h"

const char *BVSResource::SetVolumeEnvelope(const std::vector<LegacyVolumePoint> &points,
                                           uint32_t durationMs) {
  // Neighbouring segments share an end point, so 4, 7 or 10 points pass while 5 or 6 give code 3.
  if (points.size() < 4 || (points.size() - 1) % 3 != 0) return BVSContext::ResultCode(3);
  for (const LegacyVolumePoint &point : points) {
    for (const float value : {point.left, point.right}) {
      if (!std::isfinite(value) || value < 0.0f) return BVSContext::ResultCode(3);
    }
  }
  std::lock_guard<std::mutex> hold(envelopeMutex_);
  {
    // Taken inside envelopeMutex_ and released before the old curve is stopped, since that may
    // wait for a thread that is setting the volume.
    std::lock_guard<std::mutex> media(mediaMutex_);
    if (player_ == nullptr) return BVSContext::ResultCode(1);
  }
  StopEnvelopeLocked();
  if (durationMs == 0) {
    envelope_.reset();
    return SetVolume(points[3].left, points[3].right);
  }
  // The first point is applied on the calling thread, so a failure reaches the caller and no curve
  // starts.
  if (const char *result = SetVolume(points[0].left, points[0].right)) return result;
  if (envelope_ == nullptr) envelope_ = std::make_unique<LegacyVolumeEnvelope>();
  // The callback keeps a bare pointer to this Resource, so the curve has to be stopped before the
  // Resource goes away. It runs on the curve's thread, and SetVolume must not take envelopeMutex_,
  // which a stopping caller holds while joining.
  return envelope_->Start(points, durationMs, [this](const LegacyVolumePoint &point) {
    return SetVolume(point.left, point.right);
  });
}

void BVSResource::CancelVolumeEnvelope() {
  std::lock_guard<std::mutex> hold(envelopeMutex_);
  StopEnvelopeLocked();
}

bool BVSResource::IsPendingEnvelope() {
  std::lock_guard<std::mutex> hold(envelopeMutex_);
  return envelope_ != nullptr && envelope_->IsRunning();
}
