// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Timeline command text from arbitrary bytes: a space holding a timeline controller, a script
// stand-in whose variables the conditions read (a name is true when its variable is not 0, a
// name "=" a number assigns, text with "(" does not compile). The bytes, read as UTF-8 and cut
// at NUL bytes, are queued as commands one piece a frame; each frame progresses and prepares
// the controller. Pause, jump, let and if in any order, with labels at frames 40 and 12.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/items/script_condition_double.h"

namespace {

using MovenaGL::S3DSceneComposer;

constexpr const char *kScene =
    "<space id=\"\"><children><space id=\"s\"><controllers><timeline_controller>"
    "<time_label value=\"\"><sequencer><keyframe frame=\"40\" value=\"fin\"/>"
    "<keyframe frame=\"12\" value=\"25\"/></sequencer></time_label>"
    "</timeline_controller></controllers></space></children></space>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 14) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  static items_test::ScriptDouble script;
  script.variables = {{L"busy", 1}, {L"idle", 0}};
  MovenaGL::InstallScriptConditionHooks(&script);

  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer(manager.CreateComposer());
  S3DSceneComposer::CompositionInfo info;
  SSystem::SXMLDocument document;
  std::string scene(kScene);
  SSystem::SMemoryReferenceFile file(scene.data(), scene.size());
  document.ReadDocument(&file, &document, 1);
  for (uint32_t i = 0; i < document.GetChildCount(); ++i)
    if (SSystem::IsXmlTag(document.GetChildAt(i), L"space")) info.space.CopyFrom(*document.GetChildAt(i));
  std::unique_ptr<S3DSceneComposer::Composition> composition(composer->CreateComposition(&info, nullptr, 0));
  if (composition == nullptr) return 0;
  BSLObject *found = composition->FindItemByPath(L"s");
  auto *owner = found != nullptr ? BSLCast<S3DSceneComposer::ItemSerializer>(found) : nullptr;
  if (owner == nullptr || owner->GetControllerCount() == 0) return 0;
  S3DSceneComposer::Controller *controller = owner->GetControllerAt(0);
  composition->Play();

  size_t start = 0;
  for (int frame = 0; frame < 64 && start <= size; ++frame) {
    size_t end = start;
    while (end < size && data[end] != 0) ++end;
    const std::string piece(reinterpret_cast<const char *>(data) + start, end - start);
    SSystem::SString command(piece.c_str());
    controller->SetStringValue(2, command.GetWideCharArray());
    owner->ProgressFrame(frame % 4 == 3 ? 2 : 0, frame);
    owner->PrepareFrameControllers(nullptr, 16);
    // A variable the commands wait on changes now and then.
    script.variables[L"busy"] = frame % 3 == 0 ? 0 : 1;
    start = end + 1;
  }
  MovenaGL::InstallScriptConditionHooks(nullptr);
  return 0;
}
