/*
 * Gives scripts an object that ties a Window to the environment's shared motion service. A call's
 * name is turned into an index by ResolveMemberFunction; InvokeMemberFunction then checks the
 * argument count and the window's type before it runs Initialize, which stores the window
 * reference, captures the window's GL parent and passes it to the service. The service is held
 * through a shared pointer that Assign copies, while the window is a script reference kept in each
 * device. Failures come back as an error text or as an integer the script can test.
 */
#include "bindings/lindrel/objects/motion/bvs_mimic_device.h"

#include <cwchar>
#include <exception>
#include <new>

#include "bindings/lindrel/objects/motion/legacy_motion_service.h"
#include "bindings/lindrel/objects/sprite/motion_parent_gl.h"
#include "bindings/lindrel/objects/window/bvs_window.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/strings/string_members.h"
#include "system/platform/port_log.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMimicDevice, "BVSMimicDevice", BVSObject)

const char BVSMimicDevice::kUnknownMethod[] = "Unknown MimicDevice method";
const char BVSMimicDevice::kInvalidIndex[] = "Invalid MimicDevice method index";
const char BVSMimicDevice::kRequiresWindow[] = "MimicDevice.Initialize requires Window";
const char BVSMimicDevice::kNoSavedBody[] =
    "MimicDevice has no serialized object body; save its persistent device reference";
const char BVSMimicDevice::kNoRestoredBody[] =
    "MimicDevice has no serialized object body; restore its persistent device reference";

namespace {
constexpr uint32_t kSharedRenderer = 0x10;
}  // namespace

BVSMimicDevice::BVSMimicDevice(BVSEnvironment &environment)
    : environment_(&environment), service_(LegacyMotionService::Acquire(environment)) {}

BVSMimicDevice::~BVSMimicDevice() {
  windowRef_.SetReference(nullptr, nullptr);
  // The service's last share may end the runtime on the main thread; nothing may escape here.
  try {
    service_.reset();
  } catch (...) {
  }
}

BVSObject *BVSMimicDevice::Create(BVSContextServices *context) {
  BVSEnvironment *environment = BVSFile::ScriptEnvironmentOf(context);
  // No execution image or no script environment: no device, and nothing worth a log line.
  if (environment == nullptr) return nullptr;
  return new BVSMimicDevice(*environment);
}

const wchar_t *BVSMimicDevice::GetTypeName() const { return L"MimicDevice"; }

BVSObject *BVSMimicDevice::IsTypeOf(const wchar_t *name) {
  return name != nullptr && std::wcscmp(name, L"MimicDevice") == 0 ? this : nullptr;
}

int32_t BVSMimicDevice::Initialize(BVSContextServices *context, BVSObject *window) {
  // The reference is replaced before the GL parent is captured, so a call that ends in -1 or 1
  // still leaves the device pointing at the new window.
  windowRef_.SetReference(window, context);
  BVSSpriteObjects::LegacyMotionGLParent parent;
  if (!BVSSpriteObjects::CaptureMotionParentGL(window, &parent)) return -1;
  uint32_t caps = 0;
  // A refusal by the service and an exception both become 1; the exception's own text goes to the
  // log alone.
  try {
    if (!service_->InitializeGLES(parent)) return 1;
    caps = service_->Capabilities();
  } catch (const std::exception &e) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle", "MimicDevice.Initialize: %s", e.what());
    return 1;
  }
  // One bit decides the result: caps of 0x11 contain it and give 0, while caps of 0x01 lack it and
  // give -1 although InitializeGLES succeeded.
  if ((caps & kSharedRenderer) != 0) {
    kestrin::platform::sdl::LogMessage(2, "KestrinVantle", "MimicDevice.Initialize: shared GL renderer ready (caps=%u)",
                                       caps);
    return 0;
  }
  kestrin::platform::sdl::LogMessage(
      4, "KestrinVantle",
      "MimicDevice.Initialize: real CPU owner ready (caps=%u), renderer unavailable; returning unsupported", caps);
  return -1;
}

// The constructor acquires the service again for the copy and may throw; a std::exception, a
// failed allocation included, becomes a null result. No context is available here, so the window
// reference is set with a null one.
BVSObject *BVSMimicDevice::Duplicate() {
  try {
    auto *copy = new BVSMimicDevice(*environment_);
    copy->windowRef_.SetReference(windowRef_.GetTarget(), nullptr);
    return copy;
  } catch (const std::exception &) {
    return nullptr;
  }
}

// A source that is no device, or one of another environment, gives code 3 before anything is
// changed. Assigning a device to itself skips the copying but still releases the temporary.
const char *BVSMimicDevice::Assign(BVSContextServices *context, BVSObject *source) {
  auto *other = BSLCast<BVSMimicDevice>(FollowReferences(source));
  if (other == nullptr || other->environment_ != environment_) return BVSContext::ResultCode(3);
  if (other != this) {
    service_ = other->service_;
    windowRef_.SetReference(other->windowRef_.GetTarget(), context);
  }
  if (context != nullptr) context->ReleaseTemporary(source);
  return nullptr;
}

const char *BVSMimicDevice::UnaryOperation(BVSContextServices *, uint32_t) { return BVSContext::ResultCode(-1); }

const char *BVSMimicDevice::BinaryOperation(BVSContextServices *, uint32_t, BVSObject *) {
  return BVSContext::ResultCode(-1);
}

const char *BVSMimicDevice::Compare(BVSContextServices *, int32_t *, uint32_t, BVSObject *) {
  return BVSContext::ResultCode(-1);
}

BVSObject *BVSMimicDevice::GetElementAt(int32_t elementIndex) { return elementIndex == -1 ? &windowRef_ : nullptr; }

// The index is written only when a name matches, so the caller's value is untouched on
// kUnknownMethod.
const char *BVSMimicDevice::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex, const wchar_t *name) {
  if (name != nullptr && std::wcscmp(name, L"Initialize") == 0) {
    *functionIndex = kInitialize;
  } else if (name != nullptr && std::wcscmp(name, L"Release") == 0) {
    *functionIndex = kRelease;
  } else {
    return kUnknownMethod;
  }
  return nullptr;
}

const char *BVSMimicDevice::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                 ObjectList &arguments) {
  // The count includes one leading element: Initialize with a window arrives as 2, Release as 1.
  // Any other index is measured against 1 first and reaches kInvalidIndex only if that fits.
  const uint32_t expected = functionIndex == kInitialize ? 2 : 1;
  if (arguments.count != expected) return BVSMessage::kArgumentCount;
  if (functionIndex == kRelease) {
    windowRef_.SetReference(nullptr, context);
    return BVSStringMembers::PushInteger(context, 0);
  }
  if (functionIndex != kInitialize) return kInvalidIndex;
  // The type is checked before Initialize runs, so an argument that is no Window leaves the
  // present window reference in place.
  BVSObject *target = FollowReferences(arguments.items[1]);
  BVSObject *typed = target != nullptr ? target->IsTypeOf(L"Window") : nullptr;
  auto *window = BSLCast<BVSWindow>(typed);
  if (window == nullptr) return kRequiresWindow;
  return BVSStringMembers::PushInteger(context, Initialize(context, window));
}

void BVSMimicDevice::LinkChildren() {
  windowRef_.LinkChildren();
  // The index -1 has to agree with GetElementAt, which returns this reference for the same number.
  windowRef_.SetParent(this, -1);
}

void BVSMimicDevice::NotifyReferences(BVSContextServices *context) {
  windowRef_.NotifyReferences(context);
  BVSObject::NotifyReferences(context);
}

const char *BVSMimicDevice::ResolveLoadedReferences(BVSContextServices *context) {
  return windowRef_.ResolveLoadedReferences(context);
}

const char *BVSMimicDevice::Serialize(BSLFileObject *, BVSContextServices *) { return kNoSavedBody; }

const char *BVSMimicDevice::Deserialize(BSLFileObject *, BVSContextServices *) { return kNoRestoredBody; }
