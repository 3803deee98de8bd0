// Programs that meet a composed scene: a composition built by the engine from a small
// descriptor, shown in a run-time scene, and handed to scripts by a test-only class until the
// scene scripts of a manager reach them.
#pragma once

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace CalmethBindingsTest {

using MovenaGL::S3DSceneComposer;

// A plain item of the descriptors; counts how many live.
inline int gLiveThings = 0;

class Thing : public S3DSceneComposer::ItemBasicSerializer {
 public:
  // Each construction adds one and the destructor takes it back, so the count returning to its
  // earlier value shows that no Thing made in between is left.
  Thing() : ItemBasicSerializer(L"thing", &kItemTable) { ++gLiveThings; }
  ~Thing() override { --gLiveThings; }
};

// A controller with one index of its own, 99; each other index goes to the base class. What is
// written at 99 is never read back through GetValue, so a test looks at the stored member to see
// what arrived.
class ProbeController : public S3DSceneComposer::Controller {
 public:
  ProbeController() : Controller(L"probe_controller") {}
  // Index 99 is a 4-vector: it keeps the last 32 bytes given and answers (5, 6, 7, 8).
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override {
    if (index != 99) return Controller::GetValue(buffer, size, index);
    // The size must match exactly: four doubles, 32 bytes. Any other size, or a null buffer,
    // returns 0 and leaves the buffer untouched.
    if (size != sizeof stored || buffer == nullptr) return 0;
    const double answer[4] = {5, 6, 7, 8};
    std::memcpy(buffer, answer, sizeof answer);
    return size;
  }
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override {
    if (index != 99) return Controller::SetValue(index, buffer, size);
    // The same check as in GetValue; a refused write leaves the values of the last accepted one in
    // place.
    if (size != sizeof stored || buffer == nullptr) return 0;
    std::memcpy(stored, buffer, sizeof stored);
    return size;
  }
  double stored[4] = {0, 0, 0, 0};
};

// The cast chooses the base through which the object becomes a BSLObject pointer: Item here,
// Parameter for the controller. The new object belongs to whoever calls the factory.
inline BSLObject *MakeThing() { return static_cast<MovenaGL::S3DScene::Item *>(new Thing); }
inline BSLObject *MakeProbeController() { return static_cast<S3DSceneComposer::Parameter *>(new ProbeController); }
inline const BSLClassRecord kThingClass{"test::Thing", &S3DSceneComposer::ItemBasicSerializer::kClassRecord,
                                        &MakeThing};
inline const BSLClassRecord kProbeControllerClass{"test::ProbeController", &S3DSceneComposer::Controller::kClassRecord,
                                                  &MakeProbeController};

// The composed scene of the fixture, "stage": "room" (with "lamp" and the space "inner" holding
// "deep") and "box" under the root, and one plain child of "room" without id.
class ComposedScene {
 public:
  // Registers the element names the descriptor uses, then builds the composition from it. The
  // names must be known before CreateComposition runs.
  ComposedScene() {
    manager.RegisterItemClass({L"space", &S3DSceneComposer::SpaceSerializer::kClassRecord});
    manager.RegisterItemClass({L"thing", &kThingClass});
    manager.RegisterControllerClass({L"probe_controller", &kProbeControllerClass});
    composer.reset(manager.CreateComposer());
    info.framesPerSecond = 60;
    // At 60 frames a second, 100 frames last about 1.67 seconds.
    info.totalFrames = 100;
    std::string text =
        "<space id=\"\"><children><space id=\"room\"><children><thing id=\"lamp\"/><thing id=\"\"/>"
        "<space id=\"inner\"><children><thing id=\"deep\"/></children></space></children></space>"
        "<thing id=\"box\"/></children></space>";
    SSystem::SXMLDocument document;
    // The file is given a pointer into text, so text has to stay alive and unchanged until
    // ReadDocument is done.
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    document.ReadDocument(&file, &document, 1);
    // Nodes that are not tags are skipped. The text has one top-level element, the space with the
    // empty id, so the copy happens once.
    for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
      if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) info.space.CopyFrom(*document.GetChildAt(i));
    }
    composition.reset(composer->CreateComposition(&info, nullptr, 0));
    composition->SetID(L"stage");
    // The scene gets a plain pointer while the unique_ptr keeps ownership, which is why the
    // composition is detached before each reset.
    scene.GetRootSpace().AddChildSpace(composition.get());
  }
  ~ComposedScene() {
    // The composition is already null if the program called Probe.drop(); the resets below then do
    // nothing.
    if (composition != nullptr) scene.GetRootSpace().DetachChildSpace(composition.get());
    composition.reset();
    composer.reset();
  }
  // Returns null when the path leads to nothing. It reads the composition, so it can't be used
  // after Probe.drop().
  S3DSceneComposer::ItemSerializer *Find(const wchar_t *path) {
    BSLObject *found = composition->FindItemByPath(path);
    return found != nullptr ? BSLCast<S3DSceneComposer::ItemSerializer>(found) : nullptr;
  }

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer;
  S3DSceneComposer::CompositionInfo info;
  MovenaGL::S3DScene scene;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

// The scene Probe's static functions work on. It owns nothing: SceneProgramTest sets it whenever
// it makes a scene and clears it before the last one ends.
inline ComposedScene *gComposed = nullptr;
// Another composition's space, for Probe.other().
inline S3DSceneComposer::ItemSerializer *gOther = nullptr;

// Probe.ready(): a program on another thread tells the test it has what it needs.
inline std::mutex gReadyLock;
inline std::condition_variable gReadyWake;
// Guarded by gReadyLock. The flag remembers a ready() that comes before the test starts waiting,
// which the wake-up alone would lose.
inline bool gReady = false;

// Probe.composition(), Probe.composer(), Probe.update(ms), Probe.play(), Probe.frame(),
// Probe.drop().
class SceneProbeClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(Calmeth::CMContext *ctx) override {
    Calmeth::CMNativeDeclarer declare(ctx, this);
    declare.Function(L"composition", L"SceneComposition", L"", &Composition);
    declare.Function(L"composer", L"SceneComposer", L"", &Composer);
    declare.Function(L"update", nullptr, L"int ms", &Update);
    declare.Function(L"play", nullptr, L"", &Play);
    declare.Function(L"frame", L"double", L"", &Frame);
    declare.Function(L"drop", nullptr, L"", &Drop);
    declare.Function(L"other", L"SceneItem", L"", &Other);
    declare.Function(L"ready", nullptr, L"", &Ready);
  }

 private:
  using CMContext = Calmeth::CMContext;
  using CMObject = Calmeth::CMObject;
  static CMObject *Composition(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
    // After drop() the pointer handed over here is null.
    return Calmeth::NewWrappedResult(ctx, L"SceneComposition",
                                     static_cast<S3DSceneComposer::Parameter *>(gComposed->composition.get()), false);
  }
  static CMObject *Composer(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
    return Calmeth::NewWrappedResult(ctx, L"SceneComposer", gComposed->composer.get(), false);
  }
  static CMObject *Update(CMContext *, void *, CMObject *, CMObject **arguments, uint32_t count) {
    // The cast wraps negative values: update(-1) would pass 4294967295 ms.
    gComposed->scene.Update(static_cast<uint32_t>(Calmeth::CMNativeArguments(arguments, count).GetInteger(0, 16)));
    return nullptr;
  }
  static CMObject *Play(CMContext *, void *, CMObject *, CMObject **, uint32_t) {
    // Needs a living composition, as Frame does, so programs call both before drop().
    gComposed->composition->Play();
    return nullptr;
  }
  // The composition and its composer end, as when the game leaves the scene.
  static CMObject *Drop(CMContext *, void *, CMObject *, CMObject **, uint32_t) {
    // Detached first, so the scene keeps no pointer to a deleted composition. The null check lets
    // a program call drop() twice.
    if (gComposed->composition != nullptr) gComposed->scene.GetRootSpace().DetachChildSpace(gComposed->composition.get());
    gComposed->composition.reset();
    gComposed->composer.reset();
    return nullptr;
  }
  static CMObject *Other(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
    // gOther is null until a test sets it, and the test keeps ownership of the item.
    return Calmeth::NewWrappedResult(ctx, L"SceneItem", static_cast<S3DSceneComposer::Parameter *>(gOther), false);
  }
  static CMObject *Ready(CMContext *, void *, CMObject *, CMObject **, uint32_t) {
    std::lock_guard<std::mutex> hold(gReadyLock);
    gReady = true;
    gReadyWake.notify_all();
    return nullptr;
  }
  static CMObject *Frame(CMContext *ctx, void *, CMObject *, CMObject **, uint32_t) {
    return ctx->NewNumber(gComposed->composition->GetCurrentFrame());
  }
};

class SceneProgramTest : public ProgramTest {
 protected:
  SceneProgramTest() {
    composed_ = std::make_unique<ComposedScene>();
    gComposed = composed_.get();
    // Called from a constructor, this runs the Prepare of this class, even if a derived class
    // overrides it.
    Prepare();
  }
  ~SceneProgramTest() override {
    // Values of the machine may still refer to the scene: the machine goes first.
    EndMachine();
    gComposed = nullptr;
    gOther = nullptr;
    composed_.reset();
  }
  // Makes Probe known to the machine, so it has to run before a program that names it.
  void Prepare() override {
    auto *probe =
        new SceneProbeClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Probe");
    machine_->RegisterClass(probe, false);
    Calmeth::CMObject::ReleaseDirect(probe);
    machine_->SetUpQueuedClasses();
  }
  void WaitReady() {
    std::unique_lock<std::mutex> hold(gReadyLock);
    // The condition covers a ready() that came earlier as well as spurious wake-ups. There is no
    // timeout: if the program never calls ready(), the test blocks here.
    gReadyWake.wait(hold, [] { return gReady; });
    // Clearing the flag makes the next wait need a new ready(). Two calls before one wait count as
    // one.
    gReady = false;
  }
  // A fresh scene for the next program too.
  std::string RunFresh(const std::string &source) {
    // The new scene is built before the old one is destroyed, so gLiveThings briefly counts both.
    // Until the next line gComposed still points to the old scene. gOther is not reset.
    composed_ = std::make_unique<ComposedScene>();
    gComposed = composed_.get();
    return Run(source);
  }

  std::unique_ptr<ComposedScene> composed_;
};

}  // namespace CalmethBindingsTest
