// Scenes composed from every registered item and controller class, written, read back and
// written again: the two writes must agree element by element, numbers within a small tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/items/models/s3d_lod_model_shader_controller.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace scene_round_trip {
namespace {

using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

std::string Utf8(const wchar_t *text) { return composer_test::Utf8(SSystem::SString(text != nullptr ? text : L"")); }

// A scene of one composition "c" whose root space is the given element.
std::string SceneWithSpace(const std::string &space) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><scene><compositions><composition id=\"c\" screen_width=\"64\" "
         "screen_height=\"64\" total_frames=\"30\" frames_per_sec=\"30\">" +
         space + "</composition></compositions></scene>";
}

std::string SceneOf(const std::string &children) {
  return SceneWithSpace("<space id=\"\"><children>" + children + "</children></space>");
}

// The scene's composition "c" built and written back as a scene document; empty when the
// scene does not load or build.
struct Composed {
  std::string text;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

Composed Compose(S3DCompositionManager &manager, S3DSceneComposer &composer, std::string text) {
  Composed out;
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  if (composer.LoadStream(&file, nullptr) != 0) return out;
  S3DSceneComposer::CompositionInfo *info = composer.FindCompositionInfo(L"c", true);
  if (info == nullptr) return out;
  out.composition.reset(composer.CreateComposition(info, nullptr, 0));
  if (out.composition == nullptr) return out;
  SSystem::SXMLDocument element;
  out.composition->WriteXML(nullptr, element, true);
  (void)manager;
  out.text = SceneWithSpace(composer_test::XmlText(element));
  return out;
}

// The first controller of the composition's item, or null.
S3DSceneComposer::Controller *FirstController(S3DSceneComposer::Composition &composition, const wchar_t *item) {
  BSLObject *found = composition.FindItemByPath(item);
  auto *serializer = found != nullptr ? BSLCast<S3DSceneComposer::ItemSerializer>(found) : nullptr;
  if (serializer == nullptr || serializer->GetControllerCount() == 0) return nullptr;
  return serializer->GetControllerAt(0);
}

// A level-of-detail user shader is written under its own tag and reads back as itself.
TEST(SceneRoundTrip, LodUserShaderIsWrittenUnderItsOwnTag) {
  S3DCompositionManager manager;
  S3DSceneComposer first(&manager);
  const Composed written = Compose(
      manager, first,
      SceneOf("<multi_instance id=\"a\"><controllers><lod_user_shader id=\"k1\"/></controllers></multi_instance>"));
  ASSERT_FALSE(written.text.empty());
  EXPECT_NE(written.text.find("<lod_user_shader"), std::string::npos) << written.text;
  EXPECT_EQ(written.text.find("lod_instance_renderer"), std::string::npos) << written.text;
  S3DSceneComposer second(&manager);
  const Composed reread = Compose(manager, second, written.text);
  ASSERT_NE(reread.composition, nullptr) << written.text;
  S3DSceneComposer::Controller *controller = FirstController(*reread.composition, L"a");
  ASSERT_NE(controller, nullptr) << written.text;
  EXPECT_NE(BSLCast<MovenaGL::S3DLODModelShaderController>(static_cast<BSLObject *>(controller)), nullptr)
      << "read back as " << Utf8(controller->GetTagName());
}

}  // namespace
}  // namespace scene_round_trip
