// The machine's working life: the library classes a mask selects, the exception classes,
// and the release of everything scripts defined when it ends.
#include <vector>

#include "calmeth/corelib/cm_structured_pointer_class.h"
#include "calmeth/corelib/system/cm_core_library.h"
#include "calmeth/corelib/thread/cm_runnable_procedure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/interpreter/machine/cm_register_machine_link.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "system/platform/trace.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

namespace {

// How long the end waits for the engine threads' calls into the machine, as for its threads.
constexpr uint64_t kEngineCallStopLimitMs = 10000;

// What happens to the render device's class after a group, whether the group was selected
// or not: it is reachable by name through 0x02 only, but set up for 0x02 or 0x30 alike.
enum class DeviceStep { kNone, kRegisterIf02, kQueueIf02Or30 };

// One library group: the mask bits it needs (all of them), its classes in registration
// order, whether they are structure classes, and whether the pending classes are set up
// after it.
struct LibraryGroup {
  int32_t bits;
  std::vector<const wchar_t *> names;
  bool structures;
  bool flushAfter;
  DeviceStep deviceStep = DeviceStep::kNone;
};

const std::vector<LibraryGroup> &LibraryGroups() {
  static const std::vector<LibraryGroup> groups = {
      {0x02, {L"StringParser", L"UsageMatcher", L"Window"}, false, false, DeviceStep::kRegisterIf02},
      {0x01,
       {L"System", L"Console", L"Math", L"Date", L"File", L"InputStream", L"OutputStream", L"RandomAccessFile",
        L"Runnable", L"Thread"},
       false, false},
      {0x04, {L"CRC32Context", L"MD5DigestContext", L"Randomizer"}, false, true},
      {0x02, {L"SmartBufferFile", L"KvaFileArchiver", L"HttpInputStream", L"Dialog"}, false, false},
      {0x04,
       {L"Encrypt32OutputStream", L"Decrypt32InputStream", L"EncryptRSA96OutputStream", L"DecryptRSA96InputStream"},
       false, false},
      {0x10, {L"Point", L"Size", L"Rect", L"RGBColor", L"Vector2D", L"Affine", L"Vector3D", L"Color3D"}, true, false},
      {0x10, {L"FontStyle", L"LetteringContext", L"LetteringDecoration", L"Image", L"PaintContext"}, false, false},
      {0x50, {L"Sprite", L"SpriteTimer", L"SpriteMouseListener", L"SpriteKeyListener", L"SpriteAction"}, false, false},
      {0x08,
       {L"SoundPlayer", L"AudioPlayer", L"MediaOptionalInfo", L"AudioInputStream", L"AudioOutputStream",
        L"VideoInputStream", L"VideoOutputStream"},
       false, true},
      {0x30, {L"Vector3D4", L"Quaternion", L"Matrix3D", L"Matrix4D"}, true, false},
      {0x30, {L"TextureLibrary"}, false, false},
      {0x30, {L"SurfaceAttribute"}, true, false},
      {0x30,
       {L"Material", L"MaterialLibrary", L"ModelPose", L"ModelPoseLibrary", L"CustomShader", L"RenderBuffer",
        L"VertexVariantBuffer", L"VertexBuffer", L"ModelBuffer", L"RenderContext", L"RenderableSprite"},
       false, false, DeviceStep::kQueueIf02Or30},
      {0x50,
       {L"ImageComposition", L"WindowSprite", L"RectangleSprite", L"TextSprite", L"ButtonSprite", L"VirtualInput"},
       false, true},
      {0x50, {L"SkinManager", L"BasicFormParser", L"MessageSprite", L"MovieSprite"}, false, true},
      {0x80,
       {L"Scene", L"SceneManager", L"SceneComposer", L"SceneParameter", L"SceneSequencer", L"SceneProperty",
        L"SceneController", L"SceneItem", L"SceneComposition"},
       false, true},
  };
  return groups;
}

const wchar_t *const kExceptionNames[] = {
    L"ArrayIndexOutOfBoundsException", L"IndexOutOfBoundsException", L"NullPointerException",
    L"FileNotFoundException",          L"IOException",               L"IllegalArgumentException",
    L"IllegalMonitorStateException"};

bool Selected(int32_t mask, int32_t bits) { return (mask & bits) == bits; }

struct MachineLock {
  MachineLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Lock();
  }
  ~MachineLock() {
    if (SSystem::ReferenceLock != nullptr) SSystem::ReferenceLock->Unlock();
  }
};

}  // namespace

void CMVirtualMachine::Initialize(int32_t mask) {
  engineCalls_->Open();
  GetMainContext();
  GetCompileContext();
  CMClass *meta = cached_[kCachedClass];
  if (renderDevice_ == nullptr) renderDevice_ = NewLibraryClass(meta, L"RenderDevice");
  for (const LibraryGroup &group : LibraryGroups()) {
    if (Selected(mask, group.bits)) {
      for (const wchar_t *name : group.names) {
        CMClass *cls;
        if (group.structures) {
          // A structure class of the engine bindings finds its base when it is set up (it may
          // derive from an earlier one); a name without one is a plain structure.
          CMLibraryClassMaker maker = FindLibraryClassMaker(name);
          CMClass *made = maker != nullptr ? maker(meta, name) : nullptr;
          auto *structure = BSLCast<CMStructuredPointerClass>(static_cast<CMObject *>(made));
          if (structure == nullptr) {
            if (made != nullptr) CMObject::ReleaseDirect(made);
            structure = new CMStructuredPointerClass(meta, name);
            CMContext ctx(this, nullptr);
            structure->SetBaseStructure(&ctx, cached_[kCachedStructure]);
          }
          cls = structure;
        } else {
          cls = NewLibraryClass(meta, name);
        }
        Adopt(cls);
      }
    }
    if (group.deviceStep == DeviceStep::kRegisterIf02 && Selected(mask, 0x02)) {
      RegisterClass(renderDevice_, true);
    } else if (group.deviceStep == DeviceStep::kQueueIf02Or30 && (Selected(mask, 0x02) || Selected(mask, 0x30))) {
      MachineLock lock;
      setUpQueue_.push_back(renderDevice_);
    }
    if (group.flushAfter) SetUpQueuedClasses();
  }
  SetUpQueuedClasses();
  for (const wchar_t *name : kExceptionNames) GetExceptionClass(name);
  AttachDocumentation();
  CreateMainThread();
  InstallVersionHook();
}

uint32_t CMVirtualMachine::GetRegistryCount() {
  MachineLock lock;
  return static_cast<uint32_t>(registry_.size());
}

bool CMVirtualMachine::TerminateThreads() {
  if (!StopScriptThreads()) return false;
  // Procedures queued to engine threads run nothing of this machine from now on.
  if (!CMThread::RunnableProcedure::StopAll(this)) return false;
  // Nor do engine threads' calls: those running are stopped and waited for.
  if (!engineCalls_->Close(kEngineCallStopLimitMs)) {
    SSystem::Trace("%s", "calmeth: an engine thread's call did not stop; the machine is kept\n");
    return false;
  }
  if (mainContext_ == nullptr) {
    if (!closureScopes_.empty() || !scriptClasses_.empty()) {
      CMContext ctx(this, nullptr);
      ReleaseClosureScopes(&ctx);
      ReleaseScriptClasses(&ctx);
    }
    link_->Detach();
    return true;
  }
  CMContext *ctx = mainContext_;
  // What the last run left (its return value, an exception) goes while its class stands: an
  // instance's end reads its class's finalizer.
  ctx->ReleaseObject(ctx->TakeReturnValue());
  ctx->ClearPendingException();
  // What scripts defined goes first, while the classes its values name still stand.
  std::vector<CMClass *> classes;
  {
    MachineLock lock;
    for (uint32_t i = 0; i < GetMemberCount(); ++i) {
      CMObject *value = GetMemberValueAt(i);
      if (value != nullptr && value->GetKind() == kKindClass) {
        classes.push_back(static_cast<CMClass *>(value));
      } else {
        ReleaseDirect(value);
      }
    }
  }
  CMNamespace::ResetForReuse(ctx);
  ReleaseClosureScopes(ctx);
  // What is left that only holds itself goes while the classes its values name still stand.
  CollectCycles(ctx);
  for (CMClass *cls : classes) {
    cls->ReleaseMembers();
    ctx->ReleaseObject(cls);
  }
  ReleaseScriptClasses(ctx);
  ReleaseMainThread();
  delete mainContext_;
  mainContext_ = nullptr;
  delete compileContext_;
  compileContext_ = nullptr;
  // Last: the contexts' register-machine threads went back to it while it was attached.
  link_->Detach();
  return true;
}

}  // namespace Calmeth
