// Seeds of the model fuzz targets made by our own writers: markers of every kind and shape and
// a material library with textures, each written as the targets read them and read back whole.
// RUXAL_WRITE_MODEL_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/model_markers/ and
// model_materials/ (files named gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using SSystem::SXMLDocument;

// The text is copied into the result while the SString and the byte array that GetUTF8 works with
// are still alive.
std::string TextOf(SXMLDocument &element) {
  SSystem::SString text;
  element.GetXMLText(text, 0);
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? std::string(utf8) : std::string();
}

// Does nothing unless the variable is exactly "1", so an ordinary run leaves the source tree
// alone. The target directory must already exist, since fopen creates only the file. The ASSERT
// returns from this helper alone, and the calling test goes on.
void WriteSeed(const std::string &target, const std::string &name, const std::string &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_MODEL_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/" + target + "/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

class ModelFuzzSeeds : public model_test::ModelTest {};

TEST_F(ModelFuzzSeeds, MarkersAndMaterialsReadBackWhole) {
  MovenaGL::S3DModelBuffer model;
  const wchar_t *names[] = {L"position", L"bone", L"hit", L"collider", L"effect"};
  // Five kinds over four shapes give the shapes 0, 1, 2, 3, 0. The collider indices run -1, 2, 5,
  // 8, 11, so a negative one is written too, and only kind 1 refers to a bone.
  for (uint32_t kind = 0; kind < 5; ++kind) {
    auto *marker = new MovenaGL::S3DModelData::MarkerInfo;
    marker->kind = kind;
    marker->shape = kind % 4;
    marker->colliderIndex = static_cast<int32_t>(kind) * 3 - 1;
    marker->x = 1.5f * kind;
    marker->referenceBone = SSystem::SString(kind == 1 ? L"bone" : L"");
    model.InsertMarker(names[kind], marker);
  }
  SXMLDocument markers;
  model.WriteMarkersXML(markers);
  const std::string markerText = TextOf(markers);
  SXMLDocument parsed;
  SSystem::SMemoryReferenceFile file(const_cast<char *>(markerText.data()), markerText.size());
  parsed.ReadDocument(&file, &parsed, 1);
  const SXMLDocument *element = parsed.FindElement(SXMLDocument::xmlTag, L"markers");
  ASSERT_NE(element, nullptr);
  MovenaGL::S3DModelBuffer again;
  again.ReadMarkersXML(*element, true);
  // The five names are distinct, so a count of 5 means that no marker was lost or merged on the
  // way.
  EXPECT_EQ(again.markerTable.GetCount(), 5u);
  // Both seeds hold the same XML and differ in the byte put in front of it, 1 or 2.
  WriteSeed("model_markers", "replace", "\x01" + markerText);
  WriteSeed("model_markers", "keep", "\x02" + markerText);

  // Declared before the libraries that point at it, so it is destroyed after all of them.
  MovenaGL::MGLSmartImage a;
  MovenaGL::S3DTextureLibrary textures;
  textures.AddTextureAs(L"a", &a);
  MovenaGL::S3DMaterialLibrary library;
  auto *first = new MovenaGL::S3DMaterial;
  first->SetTexture(&a, 0, 0, L"a", 0.5f, 0.25f);
  first->EnableBackSurfaceAttribute(true);
  library.AddMaterial(L"skin", first);
  // A material left at its defaults, so the seed also covers one without a texture.
  library.AddMaterial(L"cloth", new MovenaGL::S3DMaterial);
  SXMLDocument materials;
  // The test has to name this element itself, whereas the markers element was found by its tag
  // without the test setting one.
  materials.SetTag(L"materials");
  library.WriteMaterialsXML(materials, &textures);
  const std::string materialText = TextOf(materials);
  SXMLDocument parsedMaterials;
  SSystem::SMemoryReferenceFile materialFile(const_cast<char *>(materialText.data()), materialText.size());
  parsedMaterials.ReadDocument(&materialFile, &parsedMaterials, 1);
  const SXMLDocument *materialsElement = parsedMaterials.FindElement(SXMLDocument::xmlTag, L"materials");
  ASSERT_NE(materialsElement, nullptr);
  MovenaGL::S3DMaterialLibrary read;
  read.ReadMaterialsXML(*materialsElement, &textures);
  ASSERT_EQ(read.GetMaterialCount(), 2u);
  // Compares addresses: the texture name in the XML was resolved through the texture library to
  // the very same image, not to a copy.
  EXPECT_EQ(read.GetMaterialAs(L"skin")->GetTexture(0), &a);
  WriteSeed("model_materials", "two", materialText);
}

}  // namespace
