// Scenes composed from every registered item and controller class, written, read back and
// written again: the two writes must agree element by element, numbers within a small tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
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


// Numbers of a value text, or nothing when a word is no number.
bool Numbers(const std::string &text, std::vector<double> &out) {
  out.clear();
  const char *p = text.c_str();
  while (*p != 0) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',' || *p == '/') ++p;
    if (*p == 0) break;
    char *end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) return false;
    out.push_back(v);
    p = end;
  }
  return !out.empty();
}

// Numbers may differ by this much (relative above 1) between the two writes: what text
// formatting leaves; a drift of the values read and written again is larger.
constexpr double kTolerance = 1e-6;

std::string Where(const std::string &path, const SSystem::SXMLDocument &element) {
  const SSystem::SString *id = element.FindAttrText(L"id");
  return path + "/" + composer_test::Utf8(element.tag) + (id != nullptr ? "[" + composer_test::Utf8(*id) + "]" : "");
}

// Where two value texts differ (numbers beyond the tolerance); empty when they agree.
std::string ValueDifference(const std::string &where, const std::string &ta, const std::string &tb) {
  if (ta == tb) return "";
  std::vector<double> na, nb;
  if (!Numbers(ta, na) || !Numbers(tb, nb) || na.size() != nb.size())
    return where + ": \"" + ta.substr(0, 200) + "\" then \"" + tb.substr(0, 200) + "\"";
  for (size_t k = 0; k < na.size(); ++k) {
    if (std::fabs(na[k] - nb[k]) > kTolerance * std::max(1.0, std::fabs(na[k]))) {
      char text[160];
      std::snprintf(text, sizeof text, " number %zu: %.9g then %.9g", k, na[k], nb[k]);
      return where + text;
    }
  }
  return "";
}

// The first difference of two writes, element by element; empty when they agree.
std::string Difference(const SSystem::SXMLDocument &a, const SSystem::SXMLDocument &b, const std::string &path) {
  const std::string here = Where(path, a);
  if (a.type != b.type || composer_test::Utf8(a.tag) != composer_test::Utf8(b.tag))
    return here + ": element " + composer_test::Utf8(b.tag) + " instead";
  if (a.type != SSystem::SXMLDocument::xmlTag)
    return ValueDifference(here + " text", composer_test::Utf8(a.contents), composer_test::Utf8(b.contents));
  const uint32_t attributes = a.attributes.count;
  if (attributes != b.attributes.count) return here + ": attribute count differs";
  for (uint32_t i = 0; i < attributes; ++i) {
    const SSystem::SString *name = a.attributes[i] != nullptr ? &a.attributes[i]->name : nullptr;
    if (name == nullptr) continue;
    SSystem::SString key(*name);
    const SSystem::SString *va = a.FindAttrText(key.GetWideCharArray()), *vb = b.FindAttrText(key.GetWideCharArray());
    if (vb == nullptr) return here + ": attribute " + composer_test::Utf8(*name) + " missing";
    const std::string difference =
        ValueDifference(here + " " + composer_test::Utf8(*name), composer_test::Utf8(*va), composer_test::Utf8(*vb));
    if (!difference.empty()) return difference;
  }
  if (a.GetChildCount() != b.GetChildCount()) return here + ": child count differs";
  for (uint32_t i = 0; i < a.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *ca = a.GetChildAt(i), *cb = b.GetChildAt(i);
    if (ca == nullptr || cb == nullptr) continue;
    const std::string inner = Difference(*ca, *cb, here);
    if (!inner.empty()) return inner;
  }
  return "";
}

// Composed from the scene, written, read and written again: the difference of the two writes
// (empty when they agree), or why there was none to compare. `first` gets the first write; with
// `cls`, item "x" must read back with a first controller of that class.
std::string RoundTrip(S3DCompositionManager &manager, const std::string &scene, std::string *first = nullptr,
                      const BSLClassRecord *cls = nullptr) {
  S3DSceneComposer one(&manager);
  const Composed written = Compose(manager, one, scene);
  if (written.text.empty()) return "the scene does not build";
  if (first != nullptr) *first = written.text;
  S3DSceneComposer two(&manager);
  const Composed again = Compose(manager, two, written.text);
  if (again.text.empty()) return "the written scene does not build";
  if (cls != nullptr) {
    S3DSceneComposer::Controller *controller = FirstController(*again.composition, L"x");
    if (controller == nullptr) return "the controller is not read back";
    if (controller->GetRuntimeClass() != cls)
      return std::string("read back as ") + controller->GetClassName() + ", not " + cls->name;
  }
  SSystem::SXMLDocument a, b;
  const SSystem::SXMLDocument *ea = composer_test::FirstElement(a, written.text);
  const SSystem::SXMLDocument *eb = composer_test::FirstElement(b, again.text);
  if (ea == nullptr || eb == nullptr) return "a write is no document";
  return Difference(*ea, *eb, "");
}

// Every registered item class alone, then every controller class on the first of a few items
// that keeps it: written, read and written again, the two writes agree.
TEST(SceneRoundTrip, EveryItemAndControllerClassWritesWhatItReads) {
  S3DCompositionManager manager;
  std::vector<std::wstring> items, controllers;
  for (uint64_t i = 0; const wchar_t *name = manager.GetRegistryName(S3DCompositionManager::kItemRegistry, i); ++i)
    items.emplace_back(name);
  for (uint64_t i = 0; const wchar_t *name = manager.GetRegistryName(S3DCompositionManager::kControllerRegistry, i); ++i)
    controllers.emplace_back(name);
  ASSERT_FALSE(items.empty());
  ASSERT_FALSE(controllers.empty());
  for (const std::wstring &item : items) {
    const std::string tag = Utf8(item.c_str());
    const std::string difference = RoundTrip(manager, SceneOf("<" + tag + " id=\"x\"/>"));
    EXPECT_TRUE(difference.empty()) << "item " << tag << ": " << difference;
  }
  const char *const hosts[] = {"space", "multi_instance", "multi_model", "canvas", "mesh_buffer", "dynamic_model",
                               "dynamic_camera", "light", "billboard", "particle_emitter", "model"};
  for (const std::wstring &controller : controllers) {
    const std::string tag = Utf8(controller.c_str());
    // An older tag names its class too: the class writes its own.
    std::unique_ptr<S3DSceneComposer::Controller> made(manager.CreateController(controller.c_str()));
    ASSERT_NE(made, nullptr) << tag;
    const std::string written = Utf8(made->GetTagName());
    bool kept = false;
    for (const char *host : hosts) {
      std::string first;
      const std::string difference = RoundTrip(
          manager, SceneOf(std::string("<") + host + " id=\"x\"><controllers><" + tag + " id=\"k\"/></controllers></" + host + ">"),
          &first, made->GetRuntimeClass());
      if (first.find("<" + written) == std::string::npos) continue;
      kept = true;
      EXPECT_TRUE(difference.empty()) << "controller " << tag << " on " << host << ": " << difference;
      break;
    }
    EXPECT_TRUE(kept) << "no item keeps the controller " << tag;
  }
}

// Tracks with their baked tables (a rotation sampled between its keys, a position, a scalar)
// read back from the table as they were written.
TEST(SceneRoundTrip, TracksWithBakedTablesWriteWhatTheyRead) {
  S3DCompositionManager manager;
  const char *const rows[] = {
      "<space id=\"s\"><rotation value=\"1 0 0 0 1 0 0 0 1\"><sequencer interpolation=\"linear\">"
      "<keyframe frame=\"0\" value=\"1 0 0 0 1 0 0 0 1\"/>"
      "<keyframe frame=\"10\" value=\"0.5 0.325952 -0.802344 -0.325952 0.929170 0.174350 0.802344 0.174350 0.570830\"/>"
      "<keyframe frame=\"25\" value=\"-1 0 0 0 0.716681 0.697402 0 0.697402 -0.716681\"/>"
      "</sequencer></rotation></space>",
      "<space id=\"s\"><rotation value=\"1 0 0 0 1 0 0 0 1\"><sequencer interpolation=\"spline\">"
      "<keyframe frame=\"0\" value=\"1 0 0 0 1 0 0 0 1\"/>"
      "<keyframe frame=\"7\" value=\"0 -1 0 1 0 0 0 0 1\"/>"
      "<keyframe frame=\"29\" value=\"0.866025 0.188189 -0.463233 -0.188189 0.981021 0.046717 0.463233 0.046717 0.885004\"/>"
      "</sequencer></rotation></space>",
      "<space id=\"s\"><position value=\"0 0 0\"><sequencer interpolation=\"spline\"><keyframe frame=\"0\" value=\"0 0 0\"/>"
      "<keyframe frame=\"9\" value=\"80 -3.5 298.564\"/><keyframe frame=\"29\" value=\"-138.564 0 240\"/>"
      "</sequencer></position></space>",
  };
  for (const char *row : rows) {
    std::string first;
    const std::string difference = RoundTrip(manager, SceneOf(row), &first);
    EXPECT_TRUE(difference.empty()) << row << "\n" << difference;
    EXPECT_NE(first.find("<sequence"), std::string::npos) << "no baked table written: " << first;
  }
}

}  // namespace
}  // namespace scene_round_trip
