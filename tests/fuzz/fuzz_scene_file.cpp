// fuzz-libs: $<LINK_LIBRARY:WHOLE_ARCHIVE,ruxal_scene3d> ruxal_movenaglx_sprite ruxal_movenagl ruxal_media ruxal_system ruxal_base
// Scene files from bytes: the input is read as a scene document (plain XML or an archive whose
// "__default.xmlprs" holds it) by a composer whose file source also serves the same bytes as
// "import.xml" and "assets.xml", so that imports (of themselves too) and separate assets files
// are read. The composer is then written, its document read into a second composer, written
// and read into a third, which must hold as many imports, styles, compositions and assets
// (texts may differ: of two compositions with one id the later is read in front). The first
// composer is also saved as an archive in memory (its asset sources lie outside every folder
// the file layer may read, so only the document is stored) and read back with as many
// compositions. Every descriptor read is built into a composition (a space, a plain item
// class, the canvas, bone spaces, bone physics materials and markers are registered; the scene
// library is linked whole, so every class its tables name is there as well), played for a few
// frames, searched and written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/items/canvas/s3d_canvas_audio_track_controller.h"
#include "scene3d/items/canvas/s3d_canvas_billboard_controller.h"
#include "scene3d/items/canvas/s3d_canvas_blur_effect_controller.h"
#include "scene3d/items/canvas/s3d_canvas_composition_track_controller.h"
#include "scene3d/items/canvas/s3d_canvas_form_controller.h"
#include "scene3d/items/canvas/s3d_canvas_image_controller.h"
#include "scene3d/items/canvas/s3d_canvas_movie_track_controller.h"
#include "scene3d/items/canvas/s3d_canvas_serializer.h"
#include "scene3d/items/canvas/s3d_canvas_text_controller.h"
#include "scene3d/mesh_editor/items/s3d_marker_item_serializer.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string_array.h"
#include "system/thread/system_locks.h"
#include "system/xml/s_xml_document.h"

namespace {

using MovenaGL::S3DSceneComposer;

// Serves the input under two names; every file it hands out does the same.
class InputFolder : public SSystem::SMemoryReferenceFile {
 public:
  InputFolder(uint8_t *data, size_t size) : SSystem::SMemoryReferenceFile(data, size), data_(data), size_(size) {}
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    const wchar_t *name = path;
    for (const wchar_t *p = path; *p != 0; ++p) {
      if (*p == L'\\' || *p == L'/') name = p + 1;
    }
    if (std::wcscmp(name, L"import.xml") != 0 && std::wcscmp(name, L"assets.xml") != 0) return nullptr;
    return new InputFolder(data_, size_);
  }

 private:
  uint8_t *data_;
  size_t size_;
};

class PlainItem : public S3DSceneComposer::ItemBasicSerializer {
 public:
  PlainItem() : ItemBasicSerializer(L"item", &kItemTable) {}
};
BSLObject *MakePlainItem() { return static_cast<MovenaGL::S3DScene::Item *>(new PlainItem); }
const BSLClassRecord kPlainItemClass{"fuzz::PlainItem", &S3DSceneComposer::ItemBasicSerializer::kClassRecord,
                                     &MakePlainItem};

// Builds, plays, searches and writes a composition of every descriptor.
void BuildEach(S3DSceneComposer &composer) {
  SSystem::SStringArray ids;
  composer.ListCompositionIDs(ids, true);
  for (uint32_t i = 0; i < ids.GetLength(); ++i) {
    const wchar_t *id = ids[i]->GetWideCharArray();
    S3DSceneComposer::CompositionInfo *info = composer.FindCompositionInfo(id, true);
    std::unique_ptr<S3DSceneComposer::Composition> composition(composer.CreateComposition(info, nullptr, 0));
    if (composition == nullptr) std::abort();
    // A composition never contains one of its own descriptor.
    if (composer.CreateComposition(info, composition.get(), 1) != nullptr) std::abort();
    composition->Play();
    composition->Update(nullptr, 16);
    composition->PostTimelineFrame(3);
    composition->Update(nullptr, 100);
    SSystem::SStringArray paths;
    composition->ListItemIDs(paths, &S3DSceneComposer::ItemSerializer::kClassRecord, nullptr);
    for (uint32_t p = 0; p < paths.GetLength() && p < 64; ++p) {
      const wchar_t *path = paths[p]->GetWideCharArray();
      // An id without backslash is a path to itself.
      if (path != nullptr && std::wcschr(path, L'\\') == nullptr && composition->FindItemByPath(path) == nullptr) {
        std::abort();
      }
      composition->FindItemInIndex(path);
    }
    SSystem::SXMLDocument element;
    composition->WriteXML(nullptr, element, true);
  }
}

void TextOf(S3DSceneComposer &composer) {
  SSystem::SXMLDocument element;
  composer.WriteSceneXML(element, L"F", nullptr);
  SSystem::SString text;
  element.GetXMLText(text, 0);
  SSystem::SByteArray bytes;
  text.GetUTF8(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  std::vector<uint8_t> copy(data, data + size);
  uint8_t *bytes = copy.data();
  MovenaGL::S3DCompositionManager manager;
  manager.RegisterItemClass({L"space", &S3DSceneComposer::SpaceSerializer::kClassRecord});
  manager.RegisterItemClass({L"item", &kPlainItemClass});
  // The canvas and its controllers, named here so that the linker keeps them.
  manager.RegisterItemClass({L"canvas", &MovenaGL::S3DCanvasSerializer::kClassRecord});
  manager.RegisterControllerClass({L"canvas_image", &MovenaGL::S3DCanvasImageController::kClassRecord});
  manager.RegisterControllerClass({L"canvas_form", &MovenaGL::S3DCanvasBasicFormController::kClassRecord});
  manager.RegisterControllerClass({L"canvas_text", &MovenaGL::S3DCanvasTextController::kClassRecord});
  manager.RegisterControllerClass({L"canvas_blur_effector", &MovenaGL::S3DCanvasBlurEffectController::kClassRecord});
  manager.RegisterControllerClass({L"audio_track", &MovenaGL::S3DCanvasAudioTrackController::kClassRecord});
  manager.RegisterControllerClass({L"movie_track", &MovenaGL::S3DCanvasMovieTrackController::kClassRecord});
  manager.RegisterControllerClass({L"comp_track", &MovenaGL::S3DCanvasCompositionTrackController::kClassRecord});
  manager.RegisterControllerClass({L"canvas_billboard", &MovenaGL::S3DCanvasBillboardController::kClassRecord});
  // Skeletons and markers, the bones stepped by the plays below.
  manager.RegisterItemClass({L"bone_space", &MovenaGL::S3DBoneSerializer::kClassRecord});
  manager.RegisterItemClass({L"bone_phys_material", &MovenaGL::S3DBonePhysMaterialSerializer::kClassRecord});
  manager.RegisterItemClass({L"marker", &MovenaGL::S3DMarkerItemSerializer::kClassRecord});
  manager.RegisterItemClass({L"mesh_editor", &MovenaGL::S3DMeshEditorSerializer::kClassRecord});
  InputFolder folder(bytes, size);
  S3DSceneComposer composer(&manager);
  composer.SetCurrentFileSource(&folder);
  InputFolder input(bytes, size);
  composer.LoadStream(&input, L"F");
  composer.LoadAssetsFile(composer.GetResourceAssets(), L"assets.xml");
  SSystem::SStringArray ids;
  composer.ListCompositionIDs(ids, true);
  composer.FindCompositionInfo(L"main", true);
  BuildEach(composer);

  SSystem::SXMLDocument written;
  composer.WriteSceneXML(written, nullptr, nullptr);
  S3DSceneComposer again(&manager);
  again.ReadSceneXML(written, nullptr);
  TextOf(again);
  S3DSceneComposer third(&manager);
  SSystem::SXMLDocument rewritten;
  again.WriteSceneXML(rewritten, nullptr, nullptr);
  third.ReadSceneXML(rewritten, nullptr);
  if (third.GetImportCount() != again.GetImportCount() || third.GetStyleCount() != again.GetStyleCount() ||
      third.GetCompositionCount() != again.GetCompositionCount() ||
      third.GetResourceAssets().GetEntryCount() != again.GetResourceAssets().GetEntryCount()) {
    std::abort();
  }

  SSystem::SSmartBuffer archive;
  if (composer.SaveArchiveStream(&archive) == 0) {
    archive.Seek(0, SSystem::SeekBegin);
    S3DSceneComposer fromArchive(&manager);
    if (fromArchive.LoadStream(&archive, nullptr) == 0 &&
        fromArchive.GetCompositionCount() != again.GetCompositionCount()) {
      std::abort();
    }
  }
  return 0;
}
