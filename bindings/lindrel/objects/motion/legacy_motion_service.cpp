/*
 * Owns one motion runtime and shares it among its holders. Acquire finds or makes the service, and
 * construction wires the storage reader and key resolver in before anyone can use the runtime.
 * Loading, retaining, unloading and GL binding then go through Call, so the project counts and the
 * bound parent change on the main thread only. A successful Load or Retain is balanced by one
 * Unload.
 */
#include "bindings/lindrel/objects/motion/legacy_motion_service.h"

#include <cstring>
#include <stdexcept>

#include "bindings/lindrel/objects/motion/motion_storage_reader.h"
#include "bindings/lindrel/objects/motion/motion_text.h"
#include "system/platform/port_log.h"

const char LegacyMotionService::kOtherEnvironment[] = "Motion owner belongs to another game environment";
const char LegacyMotionService::kNullRuntime[] = "null motion runtime";

namespace {

constexpr const char *kTag = "KestrinVantle";

// Touched only inside Acquire's main-thread step.
std::weak_ptr<LegacyMotionService> &CurrentService() {
  // Weak, so this slot does not keep the service alive: after the last holder lets go, lock()
  // gives null and Acquire makes a new one.
  static std::weak_ptr<LegacyMotionService> current;
  return current;
}

// The host key as four little-endian bytes; the user value is the service's key copy.
int SupplyPsbKey(void *user, const char *, uint32_t, unsigned char *key, size_t keySize) {
  const auto *setting = static_cast<const BVSMotionObjects::MotionPsbKey *>(user);
  if (setting == nullptr || key == nullptr || keySize < 4) return -1;
  // Lowest byte first: a value of 0x11223344 is written as 44 33 22 11.
  for (int i = 0; i < 4; ++i) key[i] = static_cast<unsigned char>(setting->value >> (8 * i));
  return 4;
}

}  // namespace

std::shared_ptr<LegacyMotionService> LegacyMotionService::Acquire(BVSEnvironment &environment) {
  return BVSMotionObjects::RunMotionOnMain([&] {
    // Lookup and creation share one main-thread step, so two callers cannot both find the slot
    // empty and make two runtimes.
    if (std::shared_ptr<LegacyMotionService> current = CurrentService().lock()) {
      if (current->owner_ != &environment) throw std::runtime_error(kOtherEnvironment);
      return current;
    }
    std::shared_ptr<LegacyMotionService> made;
    try {
      made = std::make_shared<LegacyMotionService>(environment, Key{});
    } catch (const std::exception &e) {
      // Without a runtime no motion call of the game can run: the service cannot continue,
      // and the host ends the game with this text.
      BVSMotionObjects::ReportMotionFatal(e.what());
      throw;
    }
    CurrentService() = made;
    return made;
  });
}

LegacyMotionService::LegacyMotionService(BVSEnvironment &environment, Key)
    : owner_(&environment), key_(BVSMotionObjects::CurrentMotionPsbKey()) {
  BVSMotionObjects::RunMotionOnMain([&] {
    char error[kErrorSize] = {};
    KestrinMotionRuntime *runtime = kestrin_motion_create_runtime(error, sizeof error);
    if (runtime == nullptr) throw std::runtime_error(error);
    if (kestrin_motion_set_reader(runtime, &BVSMotionObjects::ReadMotionStorage,
                                  &BVSMotionObjects::ReleaseMotionStorage, owner_) == 0 ||
        kestrin_motion_set_psb_key_resolver(runtime, &SupplyPsbKey, const_cast<BVSMotionObjects::MotionPsbKey *>(
                                                                        key_.get())) == 0) {
      // The destructor does not run when a constructor throws, so the runtime is destroyed here.
      // Its error text is copied first, because it is read through the runtime.
      const std::string text = kestrin_motion_get_last_error(runtime);
      kestrin_motion_destroy_runtime(runtime, error, sizeof error);
      throw std::runtime_error(text);
    }
    runtime_ = runtime;
  });
}

// An exception must not leave a destructor, so a failed release is only logged. key_ goes after
// this body, and so outlives the runtime that was given a pointer to it.
LegacyMotionService::~LegacyMotionService() {
  try {
    BVSMotionObjects::RunMotionOnMain([&] {
      char error[kErrorSize] = {};
      if (kestrin_motion_destroy_runtime(runtime_, error, sizeof error) == 0) throw std::runtime_error(error);
      runtime_ = nullptr;
    });
  } catch (const std::exception &e) {
    kestrin::platform::sdl::LogMessage(4, kTag, "Motion owner release: %s", e.what());
  }
}

std::string LegacyMotionService::LastError() const {
  return runtime_ != nullptr ? kestrin_motion_get_last_error(runtime_) : kNullRuntime;
}

bool LegacyMotionService::InitializeGLES(const BVSSpriteObjects::LegacyMotionGLParent &parent) {
  return Call([&](KestrinMotionRuntime *runtime) {
    // The first successful binding is final: the same pair succeeds again without a runtime call,
    // another pair is refused. A failed attempt leaves parent_ unset and can be retried.
    if (parent_.context != nullptr) return parent.context == parent_.context && parent.window == parent_.window;
    if (kestrin_motion_initialize_gles(runtime, parent.window, parent.context) == 0) {
      kestrin::platform::sdl::LogMessage(4, kTag, "Motion initialize GLES: %s", LastError().c_str());
      return false;
    }
    parent_ = parent;
    return true;
  });
}

uint32_t LegacyMotionService::Capabilities() {
  return Call([&](KestrinMotionRuntime *runtime) {
    KestrinMotionStats stats{};
    return kestrin_motion_get_stats(runtime, &stats) != 0 ? stats.capabilities : 0u;
  });
}

uint64_t LegacyMotionService::Load(const wchar_t *path) {
  const std::string utf8 = BVSMotionObjects::WideToUtf8(path);
  return Call([&](KestrinMotionRuntime *runtime) -> uint64_t {
    const uint64_t id = kestrin_motion_load_project(runtime, utf8.c_str(), 0);
    if (id == 0) {
      kestrin::platform::sdl::LogMessage(4, kTag, "Motion project: %s", LastError().c_str());
      return 0;
    }
    // A new id starts from 0 and becomes 1; loading a project that yields the same id again makes
    // it 2.
    ++projects_[id];
    return id;
  });
}

// Adds a use only to a project already counted here; an unknown id gives false and creates no
// entry.
bool LegacyMotionService::Retain(uint64_t project) {
  return Call([&](KestrinMotionRuntime *) {
    auto it = projects_.find(project);
    if (it == projects_.end()) return false;
    ++it->second;
    return true;
  });
}

int LegacyMotionService::Unload(uint64_t project) {
  return Call([&](KestrinMotionRuntime *runtime) {
    auto it = projects_.find(project);
    if (it == projects_.end()) return 0;
    // With a count of 2, the first Unload returns 1 and leaves the runtime alone; the second
    // erases the entry and returns the runtime's own result.
    if (--it->second > 0) return 1;
    projects_.erase(it);
    return kestrin_motion_unload_project(runtime, project);
  });
}

int32_t LegacyMotionService::UseCountForTesting(uint64_t project) const {
  auto it = projects_.find(project);
  return it == projects_.end() ? 0 : it->second;
}
