/*
 * Reads procedural mesh controllers from scene XML, writes them out and reads the result again.
 * ReadController lets the manager make the controller that belongs to the tag and fills it from
 * the element, and Written turns a controller back into text. CurveText supplies the curve value
 * for rows that need one, since that text is made at run time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/meshes/data/s3d_path_curve.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace procedural_mesh_scene_text_test {

using MovenaGL::S3DSceneComposer;

// Returns null when the XML yields no element or the manager makes nothing for its tag. A failed
// ReadXML is recorded as a test failure, but the controller is still returned.
std::unique_ptr<S3DSceneComposer::Controller> ReadController(MovenaGL::S3DCompositionManager &manager,
                                                              const std::string &xml) {
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *element = composer_test::FirstElement(document, xml);
  if (element == nullptr) return nullptr;
  SSystem::SString tag(element->tag);
  std::unique_ptr<S3DSceneComposer::Controller> controller(manager.CreateController(tag.GetWideCharArray()));
  if (controller != nullptr) {
    EXPECT_EQ(controller->ReadXML(nullptr, nullptr, *element), 0u) << xml;
  }
  return controller;
}

std::string Written(S3DSceneComposer::Controller &controller) {
  SSystem::SXMLDocument element;
  EXPECT_EQ(controller.WriteXML(nullptr, element, false), 0u);
  return composer_test::XmlText(element);
}

std::string CurveText() {
  // Everything is zero except the second point's z, so the curve is a minimal one with a single
  // segment.
  MovenaGL::S3DPathCurve::Point p[2] = {};
  p[1].position[2] = 4;
  MovenaGL::S3DPathCurve curve;
  EXPECT_TRUE(curve.SetPoints(2, p));
  return composer_test::Utf8(SSystem::SString(curve.GetText()));
}

TEST(ProceduralMeshSceneText, EachControllerIsMadeByItsTagAndWritesBackWhatItRead) {
  MovenaGL::S3DCompositionManager manager;
  const std::string curve = CurveText();
  // The written text need not equal the input: a thunder mesh with the curve shape drops the
  // radius it was given, and one with the ring shape drops the curve. For the path mesh, two
  // materials and two meshes leave ref_mesh3 in and ref_mesh4 out.
  const struct {
    const char *xml;
    const char *written;  // must appear in the text written back
    const char *absent;   // must not
  } rows[] = {
      {"<path_mesh id=\"p\"><ref_model value=\"rail\"/><path_curve value=\"CURVE\"/><unit_length value=\"2.5\"/>"
       "<material_count value=\"2\"/><mesh_count value=\"2\"/><ref_mesh3 value=\"tie\"/></path_mesh>",
       "<ref_mesh3 value=\"tie\"", "<ref_mesh4"},
      {"<thunder_mesh id=\"t\"><gen_shape value=\"curve\"/><gen_curve value=\"CURVE\"/><gen_radius value=\"7\"/>"
       "<alpha3 value=\"0.5\"/></thunder_mesh>",
       "<gen_curve value=\"CURVE\"", "<gen_radius"},
      {"<thunder_mesh id=\"s\"><gen_shape value=\"ring\"/><gen_curve value=\"CURVE\"/></thunder_mesh>",
       "<gen_radius", "<gen_curve"},
      {"<ref_model_mesh id=\"r\"><ref_model value=\"parts\"/><ref_mesh value=\"wheel\"/><out_buffer value=\"3\"/>"
       "<zoom value=\"2 1 1\"/></ref_model_mesh>",
       "<ref_mesh value=\"wheel\"", "<ref_mesh0"},
  };
  for (const auto &row : rows) {
    std::string xml = row.xml, written = row.written;
    for (std::string *text : {&xml, &written}) {
      // CURVE is a five-letter placeholder. Rows without it are left alone, and replacing the
      // first occurrence is enough because no string holds it twice.
      const size_t at = text->find("CURVE");
      if (at != std::string::npos) text->replace(at, 5, curve);
    }
    std::unique_ptr<S3DSceneComposer::Controller> first = ReadController(manager, xml);
    ASSERT_NE(first, nullptr) << row.xml;
    const std::string text = Written(*first);
    EXPECT_NE(text.find(written), std::string::npos) << text;
    EXPECT_EQ(text.find(row.absent), std::string::npos) << text;
    std::unique_ptr<S3DSceneComposer::Controller> second = ReadController(manager, text);
    ASSERT_NE(second, nullptr) << text;
    // Compared with the first written text and not with the row's XML, so defaults and dropped
    // parameters do not matter: a second pass must change nothing.
    EXPECT_EQ(Written(*second), text);
  }
}

}  // namespace procedural_mesh_scene_text_test
