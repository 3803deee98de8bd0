// The one owner of the motion runtime for a game environment. Every runtime call runs on SDL's
// main thread through Call; the service keeps a use count per loaded project and the GL parent
// the runtime was bound to. Holders share it; the last one to let go destroys the runtime on
// the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bindings/lindrel/objects/motion/motion_main_thread.h"
#include "bindings/lindrel/objects/motion/motion_psb_key.h"
#include "bindings/lindrel/objects/sprite/motion_parent_gl.h"
#include "motion/runtime/kestrin_motion.h"

class BVSEnvironment;

class LegacyMotionService {
  struct Key {};

 public:
  static constexpr size_t kErrorSize = 512;
  static const char kOtherEnvironment[];  // "Motion owner belongs to another game environment"
  static const char kNullRuntime[];       // "null motion runtime"

  // The current service when it belongs to `environment`, else a new one; throws while the
  // current one belongs to another environment or when the runtime cannot be made.
  static std::shared_ptr<LegacyMotionService> Acquire(BVSEnvironment &environment);

  LegacyMotionService(BVSEnvironment &environment, Key);
  ~LegacyMotionService();
  LegacyMotionService(const LegacyMotionService &) = delete;
  LegacyMotionService &operator=(const LegacyMotionService &) = delete;

  bool InitializeGLES(const BVSSpriteObjects::LegacyMotionGLParent &parent);
  // The runtime's capability mask (15, 31 once GLES is bound); 0 on failure.
  uint32_t Capabilities();
  // Loads (or finds) the project and counts one use; 0 on failure, logged.
  uint64_t Load(const wchar_t *path);
  bool Retain(uint64_t project);
  int Unload(uint64_t project);

  // Runs operation(runtime) on the main thread and returns its value or raises its error here.
  template <typename Operation>
  auto Call(Operation &&operation) -> decltype(operation(static_cast<KestrinMotionRuntime *>(nullptr))) {
    return BVSMotionObjects::RunMotionOnMain([&] { return operation(runtime_); });
  }

  // The runtime's last error text, or "null motion runtime"; call on the main thread.
  std::string LastError() const;
  BVSEnvironment *GetOwnerEnvironment() const { return owner_; }
  // The use count of a project (0 when not loaded); for tests, on the main thread.
  int32_t UseCountForTesting(uint64_t project) const;

 private:
  BVSEnvironment *owner_;
  std::shared_ptr<const BVSMotionObjects::MotionPsbKey> key_;
  KestrinMotionRuntime *runtime_ = nullptr;
  std::map<uint64_t, int32_t> projects_;
  BVSSpriteObjects::LegacyMotionGLParent parent_{};
};
