// RuxalTez4.SceneManager: the composition manager current on the calling thread or a new one
// whose Sorvath machine derives from the caller's; the running scene (its record handed to the
// plug-ins, and read back as a SceneManager.Context); the manager's machine; script classes
// registered as item and controller types; plug-in menu entries.
//
// Item and controller classes take effect for the creations that look them up afterwards: a
// script registers its classes before it loads or builds the scenes that name them. The
// manager's tables change under their own lock, and a creation running on another thread
// meanwhile keeps the creator it found, so a registration racing with it breaks nothing.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/converters/scene_context_converter.h"
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/l_scene_plugin_descriptor.h"
#include "common/movenaglx/sprite/input/mglx_virtual_input.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DCompositionManager;

S3DCompositionManager *This(LNativeArgs &args) { return args.NeedEngineObject<S3DCompositionManager>(); }

// The record a scene starts with keeps plain pointers (the plug-ins take them as they are); the
// objects it names may die while the scene runs. Each started scene's objects are followed here
// by references that clear when they die, so that reading the record back never wraps a dead
// object.
class SceneRecordWatch {
 public:
  static SceneRecordWatch &Instance() {
    static SceneRecordWatch watch;
    return watch;
  }

  void Follow(S3DCompositionManager *manager, const LSceneContext &record) {
    Entry made;
    made.manager = LReference::MakeReference(manager);
    made.objects[0] = LReference::MakeReference(EngineObjectPart(record.composer));
    made.objects[1] = LReference::MakeReference(EngineObjectPart(record.window));
    made.objects[2] = LReference::MakeReference(EngineObjectPart(record.scene));
    made.objects[3] = LReference::MakeReference(EngineObjectPart(record.input));
    std::vector<Entry> gone;
    std::lock_guard<std::mutex> hold(m_mutex);
    // Entries of managers that died (their address may be a new manager's now) go first.
    for (size_t i = m_entries.size(); i-- > 0;) {
      SSystem::SObject *target = m_entries[i].manager->GetLockedTarget();
      if (target == nullptr || target == manager) {
        gone.push_back(std::move(m_entries[i]));
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    m_entries.push_back(std::move(made));
  }

  // Clears each field of the record whose object died since the scene started.
  void ClearDead(S3DCompositionManager *manager, LSceneContext &record) {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const Entry &entry : m_entries) {
      if (entry.manager->GetLockedTarget() != manager) continue;
      if (entry.objects[0]->GetLockedTarget() == nullptr) record.composer = nullptr;
      if (entry.objects[1]->GetLockedTarget() == nullptr) record.window = nullptr;
      if (entry.objects[2]->GetLockedTarget() == nullptr) record.scene = nullptr;
      if (entry.objects[3]->GetLockedTarget() == nullptr) record.input = nullptr;
      return;
    }
    // Not started through a script: nothing of it is known to be alive.
    record.composer = nullptr;
    record.window = nullptr;
    record.scene = nullptr;
    record.input = nullptr;
  }

 private:
  struct Entry {
    std::shared_ptr<LReference> manager;
    std::shared_ptr<LReference> objects[4];
  };
  std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

template <void (S3DCompositionManager::*Register)(const wchar_t *, MovenaGL::S3DSceneComposer::ItemCreator *)>
void RegisterClass(LContext &context) {
  LNativeArgs args(context);
  S3DCompositionManager *manager = This(args);
  if (manager == nullptr) return;
  const LString type = args.Reader().NextString();
  LObjPtr given = args.Reader().NextObject();
  auto *cls = dynamic_cast<LClass *>(given.Get());
  if (cls == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  (manager->*Register)(EngineTextOf(type), new LSceneItemCreator(cls));
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneManager_getCurrent) {
  S3DCompositionManager *manager = MovenaGL::GetCurrentCompositionManager();
  if (manager == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneManager", MakeReference(manager));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneManager_init) {
  LNativeArgs args(context);
  auto *manager = new S3DCompositionManager();
  manager->InitializeScriptMachines(nullptr, nullptr, 0, context.m_pVM);
  args.Construct<S3DCompositionManager>(static_cast<SSystem::SObject *>(manager));
}

SORVATH_NATIVE(RuxalTez4_SceneManager_startScene) {
  LNativeArgs args(context);
  S3DCompositionManager *manager = This(args);
  if (manager == nullptr) return;
  LObjPtr scene = args.Reader().NextObject();
  if (!scene) {
    ThrowNullPointer(context);
    return;
  }
  LSceneContext record;
  ConvertSceneContext(record, scene.Get());
  SceneRecordWatch::Instance().Follow(manager, record);
  manager->StartScene(&record, sizeof record);
}

SORVATH_NATIVE(RuxalTez4_SceneManager_endScene) {
  LNativeArgs args(context);
  if (S3DCompositionManager *manager = This(args)) manager->EndScene();
}

SORVATH_NATIVE(RuxalTez4_SceneManager_getSceneInfo) {
  LNativeArgs args(context);
  S3DCompositionManager *manager = This(args);
  if (manager == nullptr) return;
  LClass *cls = manager->IsSceneActive() ? context.m_pVM->GetClassPathAs(U"RuxalTez4.SceneManager.Context") : nullptr;
  LObjPtr made = cls != nullptr ? LObjPtr::Adopt(cls->CreateInstance()) : LObjPtr();
  if (!made) {
    ReturnObject(context, nullptr);
    return;
  }
  LSceneContext record;
  std::memcpy(&record, manager->GetSceneContext(), sizeof record);
  SceneRecordWatch::Instance().ClearDead(manager, record);
  ConvertSceneContextBack(made.Get(), record);
  ReturnObject(context, made.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneManager_getSorvath) {
  LNativeArgs args(context);
  if (S3DCompositionManager *manager = This(args)) ReturnObject(context, manager->GetSorvathMachine());
}

SORVATH_NATIVE(RuxalTez4_SceneManager_setItemClass) {
  RegisterClass<&S3DCompositionManager::RegisterItemCreator>(context);
}

SORVATH_NATIVE(RuxalTez4_SceneManager_setControllerClass) {
  RegisterClass<&S3DCompositionManager::RegisterControllerCreator>(context);
}

SORVATH_NATIVE(RuxalTez4_SceneManager_addPluginMenu) {
  LNativeArgs args(context);
  S3DCompositionManager *manager = This(args);
  if (manager == nullptr) return;
  const auto kind = static_cast<uint32_t>(args.NextInt32());
  const LString name = args.Reader().NextString();
  const LString caption = args.Reader().NextString();
  LObjPtr create = args.Reader().NextObject();
  auto *createFunction = dynamic_cast<LFunctionObj *>(create.Get());
  if (createFunction == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  LObjPtr query = args.Reader().NextObject();
  manager->AddPluginDescriptor(new LScenePluginDescriptor(kind, EngineTextOf(name), EngineTextOf(caption),
                                                          createFunction, dynamic_cast<LFunctionObj *>(query.Get())));
}

namespace {

#define SCENE_MANAGER_NATIVE(method) \
  { U"RuxalTez4_SceneManager_" #method, &sorvath_func_RuxalTez4_SceneManager_##method, nullptr }

LNativeFuncEntry sceneManagerNatives[] = {
    SCENE_MANAGER_NATIVE(getCurrent),
    {U"RuxalTez4_SceneManager_<init>", &sorvath_func_RuxalTez4_SceneManager_init, nullptr},
    SCENE_MANAGER_NATIVE(startScene),
    SCENE_MANAGER_NATIVE(endScene),
    SCENE_MANAGER_NATIVE(getSceneInfo),
    SCENE_MANAGER_NATIVE(getSorvath),
    SCENE_MANAGER_NATIVE(setItemClass),
    SCENE_MANAGER_NATIVE(setControllerClass),
    SCENE_MANAGER_NATIVE(addPluginMenu),
};

const bool sceneManagerRegistered = [] {
  for (LNativeFuncEntry &entry : sceneManagerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
