// fuzz-libs: ruxal_scene3d ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Item elements from scene-file bytes: the document's first element is read as a basic item
// with controllers of a linked class and foreign ones, written, read into a second item and
// written again; the two writes must be equal. The items' passes then run over what was read.
// A "space" element is built into a composition instead, with the space, light, camera and
// model classes and the collider controller registered, written, built again from what was
// written and written again: the two writes must be equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::S3DSceneComposer;

class FuzzController : public S3DSceneComposer::Controller {
 public:
  FuzzController() : Controller(L"fuzz_controller") {
    AppendParameter({L"speed", S3DSceneComposer::typeScalar, 0, nullptr, nullptr, 0, 0});
    AppendParameter({L"place", S3DSceneComposer::typePosition, 0, nullptr, nullptr, 0, 0});
    AppendParameter({L"mode", S3DSceneComposer::typeSelector, 0, nullptr, nullptr, 0, 0});
    AppendParameter({L"hidden", S3DSceneComposer::typeBoolean, S3DSceneComposer::attrEditorCommand, nullptr,
                     nullptr, 0, 0});
    flags_ = 0x5;
  }
};

BSLObject *NewFuzzController() { return new FuzzController; }
const BSLClassRecord kFuzzControllerClass{"fuzz::FuzzController", &S3DSceneComposer::Controller::kClassRecord,
                                          &NewFuzzController};

class BasicItem : public S3DSceneComposer::ItemBasicSerializer {
 public:
  BasicItem() : ItemBasicSerializer(L"basic", &kItemTable) {}
};
BSLObject *NewBasicItem() { return static_cast<MovenaGL::S3DScene::Item *>(new BasicItem); }
const BSLClassRecord kBasicItemClass{"fuzz::BasicItem", &S3DSceneComposer::ItemBasicSerializer::kClassRecord,
                                     &NewBasicItem};

S3DSceneComposer::Controller *MakeController(S3DSceneComposer *, const wchar_t *tag) {
  return std::wcscmp(tag, L"fuzz_controller") == 0 ? new FuzzController : nullptr;
}

std::unique_ptr<S3DSceneComposer::ItemBasicSerializer> NewItem() {
  return std::make_unique<S3DSceneComposer::ItemBasicSerializer>(
      L"basic", &S3DSceneComposer::ItemCommonSerializer::kItemTable);
}

// The written tree's tags, attribute names and element values outside tracks. Keyframes
// sharing a frame may change places when a track is read again, so track contents are left
// out of the comparison, and so are the values of tracked parameters, which a composition
// sets from their tracks when it is built.
void Skeleton(const SSystem::SXMLDocument &node, std::string &out, bool inTrack) {
  SSystem::SString tag(node.tag);
  SSystem::SByteArray bytes;
  const char *name = tag.GetUTF8(bytes);
  out += "<";
  out += name != nullptr ? name : "";
  const bool track = inTrack || SSystem::IsXmlTag(&node, L"sequencer");
  bool tracked = false;
  for (uint32_t i = 0; i < node.GetChildCount() && !tracked; ++i) tracked = SSystem::IsXmlTag(node.GetChildAt(i), L"sequencer");
  if (!track && !tracked) {
    if (const SSystem::SString *value = node.FindAttrText(L"value")) {
      SSystem::SString copy(*value);
      SSystem::SByteArray valueBytes;
      const char *text = copy.GetUTF8(valueBytes);
      out += text != nullptr ? text : "";
    }
  }
  for (uint32_t i = 0; i < node.GetChildCount(); ++i) Skeleton(*node.GetChildAt(i), out, track);
  out += ">";
}

std::string Written(S3DSceneComposer::ItemSerializer &item) {
  SSystem::SXMLDocument element;
  item.WriteXML(nullptr, element, true);
  std::string out;
  Skeleton(element, out, false);
  return out;
}

// Builds a composition of the element, written once; then one of that write, written again.
void FuzzSpace(const SSystem::SXMLDocument &element) {
  S3DSceneComposer::ItemSerializer::controllerFactory = nullptr;
  MovenaGL::S3DCompositionManager manager;
  manager.RegisterItemClass({L"basic", &kBasicItemClass});
  manager.RegisterControllerClass({L"fuzz_controller", &kFuzzControllerClass});
  std::unique_ptr<S3DSceneComposer> composer(manager.CreateComposer());
  S3DSceneComposer::CompositionInfo info;
  info.space.CopyFrom(element);
  std::unique_ptr<S3DSceneComposer::Composition> first(composer->CreateComposition(&info, nullptr, 0));
  if (first == nullptr) return;
  const std::string once = Written(*first);
  S3DSceneComposer::CompositionInfo again;
  first->WriteXML(nullptr, again.space, true);
  std::unique_ptr<S3DSceneComposer::Composition> second(composer->CreateComposition(&again, nullptr, 0));
  if (second == nullptr) std::abort();
  if (Written(*second) != once) std::abort();
  for (auto *composition : {first.get(), second.get()}) {
    composition->ApplySpaceSequencers(0, 2.5);
    composition->Update(nullptr, 16);
    composition->ProgressFrame(0, 3);
    composition->OnRenderPhase(nullptr, 9);
    composition->CollectAllSequenceFlags(1);
    composition->InitializeControllers(nullptr, nullptr, nullptr);
    composition->FinishControllers(nullptr, nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  S3DSceneComposer::ItemSerializer::controllerFactory = &MakeController;
  SSystem::SXMLDocument document;
  SSystem::SMemoryReferenceFile file(const_cast<uint8_t *>(data), size);
  document.ReadDocument(&file, &document, 1);
  const SSystem::SXMLDocument *element = nullptr;
  for (uint32_t i = 0; i < document.GetChildCount() && element == nullptr; ++i) {
    if (document.GetChildAt(i)->type == SSystem::SXMLDocument::xmlTag) element = document.GetChildAt(i);
  }
  if (element == nullptr) return 0;
  if (SSystem::IsXmlTag(element, L"space")) {
    FuzzSpace(*element);
    return 0;
  }
  auto first = NewItem();
  first->ReadXML(nullptr, nullptr, nullptr, *element);
  const std::string once = Written(*first);

  auto second = NewItem();
  {
    SSystem::SXMLDocument written;
    first->WriteXML(nullptr, written, true);
    second->ReadXML(nullptr, nullptr, nullptr, written);
  }
  const std::string twice = Written(*second);
  if (once != twice) std::abort();

  for (auto *item : {first.get(), second.get()}) {
    item->ApplyInitialState();
    for (int32_t mode : {0, 1, 2, 3}) item->ApplySequencers(mode, 7.5);
    item->UpdateInScene(nullptr, 16);
    item->ProgressFrame(0, 3);
    item->RenderEventControllers(nullptr, nullptr);
    item->CollectAllSequenceFlags(4);
    item->PostControllerRemoval(0);
    item->CommitControllerChanges();
  }
  return 0;
}
