// The script's "MimicDevice": ties the environment's one motion service to a script Window.
// "Initialize"(window) hands the window's GL context to the service so that the runtime can
// render; "Release" forgets the window. The GL binding lives in the service, not here.
#pragma once

#include <cstdint>
#include <memory>

#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/references/bvs_reference.h"

class BVSEnvironment;
class LegacyMotionService;

class BVSMimicDevice : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSMimicDevice)

 public:
  enum Method : int32_t { kInitialize = 0, kRelease = 1 };

  static const char kUnknownMethod[];     // "Unknown MimicDevice method"
  static const char kInvalidIndex[];      // "Invalid MimicDevice method index"
  static const char kRequiresWindow[];    // "MimicDevice.Initialize requires Window"
  static const char kNoSavedBody[];       // "MimicDevice has no serialized object body; save ..."
  static const char kNoRestoredBody[];    // "... restore its persistent device reference"

  // Acquires the environment's service; throws when it belongs to another environment or the
  // runtime cannot be made.
  explicit BVSMimicDevice(BVSEnvironment &environment);
  ~BVSMimicDevice() override;

  // The platform-object factory of "MimicDevice".
  static BVSObject *Create(BVSContextServices *context);

  BVSEnvironment *GetEnvironment() const { return environment_; }
  const std::shared_ptr<LegacyMotionService> &GetService() const { return service_; }
  BVSReference &GetWindowReference() { return windowRef_; }

  // 0 the shared renderer is ready, -1 unusable GL parent or no renderer, 1 GLES refused.
  int32_t Initialize(BVSContextServices *context, BVSObject *window);

  // ---- BVSObject ----
  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code, BVSObject *operand) override;
  // Member -1 is the window reference.
  BVSObject *GetElementAt(int32_t elementIndex) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  void LinkChildren() override;
  void NotifyReferences(BVSContextServices *context) override;
  const char *ResolveLoadedReferences(BVSContextServices *context) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;

 private:
  BVSEnvironment *environment_;
  std::shared_ptr<LegacyMotionService> service_;
  BVSReference windowRef_;
};
