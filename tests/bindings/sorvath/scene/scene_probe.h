// Test-only natives that hand a program composer objects before the classes that make them
// are bound: SceneProbe.build(children) reads a composition from scene text (the test keeps
// it), find(path) wraps one of its items, controller(path, i) an item's controller, drop()
// destroys the composition. Objects go out under their own script class, the engine keeping
// them.
#pragma once

#include <memory>
#include <string>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"

namespace sorvath_scene_test {

// Members are destroyed in reverse order, so the composition goes before the info, composer and
// manager it was made from. Keep that order when adding a member.
struct ProbeScene {
  std::unique_ptr<MovenaGL::S3DCompositionManager> manager;
  std::unique_ptr<MovenaGL::S3DSceneComposer> composer;
  std::unique_ptr<MovenaGL::S3DSceneComposer::CompositionInfo> info;
  std::unique_ptr<MovenaGL::S3DSceneComposer::Composition> composition;
};

// The function is inline, so its static is one object for the whole test process: a composition
// left by one test is still there in the next until build or drop replaces it.
inline ProbeScene &Probe() {
  static ProbeScene scene;
  return scene;
}

// Each call consumes one script argument, so callers read arguments in the order of the script
// signature.
inline std::string ProbeText(Sorvath::LArgumentReader &args) {
  std::string utf8;
  args.NextString().ToUtf8(utf8);
  return utf8;
}

// An empty path means the composition itself. The result is null before the first build, after
// drop, for an unknown path and for a found object of another class.
inline MovenaGL::S3DSceneComposer::ItemSerializer *ProbeItem(const std::string &path) {
  ProbeScene &probe = Probe();
  if (probe.composition == nullptr) return nullptr;
  if (path.empty()) return probe.composition.get();
  // Each byte becomes one wide character, so paths are expected to be ASCII.
  const std::wstring wide(path.begin(), path.end());
  BSLObject *found = probe.composition->FindItemByPath(wide.c_str());
  return found != nullptr ? static_cast<MovenaGL::S3DSceneComposer::ItemSerializer *>(
                                found->DynamicCast(BSL_RUNTIME_CLASS(MovenaGL::S3DSceneComposer::ItemSerializer)))
                          : nullptr;
}

inline void ProbeBuild(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  // The unnamed root space lets the caller pass several sibling items, or none, and still yields
  // one root tag.
  std::string text = "<space id=\"\"><children>" + ProbeText(args) + "</children></space>";
  ProbeScene &probe = Probe();
  // The old composition goes first because the info it was created from is replaced below.
  probe.composition.reset();
  if (probe.manager == nullptr) {
    probe.manager = std::make_unique<MovenaGL::S3DCompositionManager>();
    probe.composer = std::make_unique<MovenaGL::S3DSceneComposer>(probe.manager.get());
  }
  probe.info = std::make_unique<MovenaGL::S3DSceneComposer::CompositionInfo>();
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  SSystem::SXMLDocument document;
  document.ReadDocument(&file, &document, 1);
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) probe.info->space.CopyFrom(*document.GetChildAt(i));
  }
  // The composition is built from a raw pointer to the info, which the probe keeps alive beside
  // it.
  probe.composition.reset(probe.composer->CreateComposition(probe.info.get(), nullptr, 0));
  Sorvath::ReturnSceneParameter(context, probe.composition.get());
}

inline void ProbeFind(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  Sorvath::ReturnSceneParameter(context, ProbeItem(ProbeText(args)));
}

// The path is read before the index, as the script declares them. The index reaches
// GetControllerAt without a range check here.
inline void ProbeController(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  MovenaGL::S3DSceneComposer::ItemSerializer *item = ProbeItem(ProbeText(args));
  const auto index = static_cast<int64_t>(args.NextInteger());
  Sorvath::ReturnSceneParameter(context, item != nullptr ? item->GetControllerAt(index) : nullptr);
}

// Manager, composer and info stay, so another build can follow. A second drop does nothing.
inline void ProbeDrop(Sorvath::LContext &) { Probe().composition.reset(); }

// Links the probe's natives once, however many test files ask (an entry linked twice would
// close the process-wide list into a ring).
inline bool RegisterSceneProbe() {
  static const bool linked = [] {
  // The entries are static because the process-wide list still refers to them after this lambda
  // returns; the loop takes them by reference for the same reason.
  static Sorvath::LNativeFuncEntry natives[] = {
      {U"SceneProbe_build", &ProbeBuild, nullptr},
      {U"SceneProbe_find", &ProbeFind, nullptr},
      {U"SceneProbe_controller", &ProbeController, nullptr},
      {U"SceneProbe_drop", &ProbeDrop, nullptr},
  };
  for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
  return true;
  }();
  return linked;
}

// Each method is registered above as class name, underscore, method name, so a rename has to be
// made in both places.
inline const char *kSceneProbeSource =
    "class SceneProbe {\n"
    "  public static native RuxalTez4.SceneParameter build(String children);\n"
    "  public static native RuxalTez4.SceneParameter find(String path);\n"
    "  public static native RuxalTez4.SceneParameter controller(String path, long index);\n"
    "  public static native void drop();\n"
    "}\n";

}  // namespace sorvath_scene_test
