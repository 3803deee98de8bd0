// An owner whose object ends on the later of two events: its script side letting go (Release)
// and the engine giving back its last hold (see MGLObjectHold). A handler that lets go of the
// object inside the engine's call on it thus ends it only after that call.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/movenagl/object/mgl_object_hold.h"

namespace MovenaGL {

class MGLReleaseOwner : public MGLObjectOwner {
 public:
  MGLReleaseOwner(const MGLReleaseOwner &) = delete;
  MGLReleaseOwner &operator=(const MGLReleaseOwner &) = delete;

  // The script side lets go: the object ends now, or when the last hold is given back. The
  // owner may be gone on return.
  void Release();

  bool HoldOwner() override;
  void DropOwner() override;

 protected:
  MGLReleaseOwner() = default;
  ~MGLReleaseOwner() = default;
  // Ends the object, then this owner (delete this); runs once, outside the owner's lock.
  virtual void End() = 0;

 private:
  std::mutex mutex_;
  uint32_t holds_ = 0;
  bool released_ = false;
  bool ending_ = false;
};

}  // namespace MovenaGL
