/*
 * Checks how material libraries find, own, rename, read, write and resolve what they hold.
 * Look-ups pass from a library to its parent and its reference libraries, and ids of the form
 * name#id pick a library by name first. AddMaterial hands the material to the library, while
 * AddMaterialAs only refers to one that lives elsewhere, and the tests count destructor calls to
 * tell the two apart. The last tests cover texture layers: resolved by id across linked libraries,
 * and emptied when the texture behind them is deleted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <memory>
#include <string>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_material_library.h"
#include "scene3d/model/s3d_texture_library.h"
#include "system/file/file_confinement.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DMaterialLibrary;
using SSystem::SXMLDocument;
using model_test::ModelTest;

// Takes a std::string and passes its size, so text with zeros inside is read to its full length.
void Parse(SXMLDocument &document, std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  document.ReadDocument(&file, &document, 1);
}

// Building a std::wstring from a null pointer is undefined, so a missing id becomes a visible text
// that fails the comparison instead.
std::wstring Text(const wchar_t *text) { return text != nullptr ? text : L"(null)"; }

class MaterialLibraryTest : public ModelTest {
 protected:
  // Members of the fixture outlive the libraries local to a test, so entries made with
  // AddMaterialAs stay valid for the whole test.
  S3DMaterial materials[6];
};

TEST_F(MaterialLibraryTest, LookUpsGoThroughParentAndNamedReferenceLibraries) {
  S3DMaterialLibrary library, parent, lib, other;
  library.SetParentLibrary(&parent);
  lib.LibraryName = SSystem::SString(L"lib");
  other.LibraryName = SSystem::SString(L"other");
  library.AddReferenceLibrary(&lib);
  library.AddReferenceLibrary(&other);
  // Adding a library a second time returns 0 and leaves the count at 2.
  EXPECT_EQ(library.AddReferenceLibrary(&lib), 0);
  EXPECT_EQ(library.GetReferenceLibraryCount(), 2u);
  parent.AddMaterialAs(L"p", &materials[0]);
  lib.AddMaterialAs(L"stone", &materials[1]);
  other.AddMaterialAs(L"wood", &materials[2]);
  // Here the # is part of the stored id itself; it is found only when the whole id is tried.
  other.AddMaterialAs(L"lib#wood", &materials[3]);
  other.AddMaterialAs(L"stone", &materials[4]);

  struct Row {
    const wchar_t *id;
    const S3DMaterial *expected;
  };
  // References are searched in the order they were added, so stone comes from lib although other
  // has one too. A name that no library bears, as in nowhere#stone, does not fall back to the
  // inner id.
  const Row rows[] = {
      {L"p", &materials[0]},
      {L"lib#wood", &materials[3]},  // lib has no wood: the whole id, in every library
      {L"other#wood", &materials[2]},
      {L"#wood", &materials[2]},     // an empty name tries the inner id everywhere
      {L"other#stone", &materials[4]},
      {L"stone", &materials[1]},
      {L"nowhere#stone", nullptr},
  };
  for (const Row &row : rows) EXPECT_EQ(library.GetMaterialAs(row.id), row.expected) << Text(row.id);
  // With true the search stays in the library itself, so the parent's p is not found.
  EXPECT_EQ(library.GetMaterialAs(L"p", true), nullptr);
  EXPECT_EQ(Text(library.GetMaterialIdentityOf(&materials[3])), L"lib#wood");
  EXPECT_EQ(library.GetMaterialIdentityOf(&materials[5]), nullptr);

  library.DetachReferenceLibraryOf(&lib);
  // With lib gone the same id now falls through to other, which also moves up to index 0.
  EXPECT_EQ(library.GetMaterialAs(L"stone"), &materials[4]);
  EXPECT_EQ(library.GetReferenceLibraryAt(0), &other);
}

TEST_F(MaterialLibraryTest, EntriesOwnOrReferAndKeepTheirPlaceById) {
  int deaths = 0;
  struct Counted : S3DMaterial {
    int *deaths;
    explicit Counted(int *d) : deaths(d) {}
    ~Counted() override { ++*deaths; }
  };
  S3DMaterialLibrary library;
  auto *owned = new Counted(&deaths);
  library.AddMaterial(L"m", owned);
  // A second material under the same id is added beside the first and does not replace it; which
  // of the two a look-up returns is left open here.
  library.AddMaterial(L"m", new Counted(&deaths));
  EXPECT_EQ(library.GetMaterialCount(), 2u);
  S3DMaterial *found = library.GetMaterialAs(L"m");
  EXPECT_NE(found, nullptr);

  auto referred = std::make_unique<S3DMaterial>();
  library.AddMaterialAs(L"a", referred.get());
  // Entries are kept in order of id, so a comes before both m entries, at index 0.
  EXPECT_EQ(library.FindMaterial(referred.get()), 0);
  referred.reset();
  EXPECT_EQ(library.GetMaterialAs(L"a"), nullptr);  // the entry stays, holding nothing
  EXPECT_EQ(library.GetMaterialCount(), 3u);
  // The emptied entry now holds null, so looking for null finds it.
  EXPECT_EQ(library.FindMaterial(nullptr), 0);

  // Renaming keeps the owner: the material survives the move and dies with the new entry.
  EXPECT_EQ(library.RenameMaterial(owned, L"z"), 0);
  // The rename moves the entry without deleting its material on the way; z sorts last, after a and
  // m.
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(library.GetMaterialAs(L"z"), owned);
  EXPECT_EQ(Text(library.GetMaterialIdentityAt(library.GetMaterialCount() - 1)), L"z");
  // This library does not hold materials[0], so the rename is refused with 1.
  EXPECT_EQ(library.RenameMaterial(&materials[0], L"q"), 1);

  SSystem::SString id(L"m");
  library.AddMaterialAs(L"m1", &materials[0]);
  // m and m1 are both taken, so the counter goes on to m2; an id that is not taken comes back
  // unchanged.
  EXPECT_EQ(library.MakeUniqueMaterialId(id).Compare(L"m2"), 0);
  SSystem::SString free(L"free");
  EXPECT_EQ(library.MakeUniqueMaterialId(free).Compare(L"free"), 0);

  library.RemoveMaterialAs(L"z");
  EXPECT_EQ(deaths, 1);
  library.RemoveAllMaterials();
  // Clearing deletes the remaining owned m as the second death; the entry m1 only referred to
  // materials[0], which stays alive.
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(library.GetMaterialCount(), 0u);
}

TEST_F(MaterialLibraryTest, MaterialsXmlSkipsElementsWithoutAnIdAndRoundTrips) {
  SXMLDocument document;
  Parse(document,
        "<materials>"
        "<material id=\"first\"><face><attribute diffusion=\"100\"/></face></material>"
        "<material id=\"\"><face/></material>"
        "<other id=\"x\"/>"
        "<material><face/></material>"
        "<material id=\"third\"><face><attribute diffusion=\"7\"/></face></material>"
        "</materials>");
  const SXMLDocument *materialsElement = document.FindElement(SXMLDocument::xmlTag, L"materials");
  ASSERT_NE(materialsElement, nullptr);
  S3DMaterialLibrary library;
  EXPECT_EQ(library.ReadMaterialsXML(*materialsElement, nullptr), 0);
  // Of the five elements only first and third have the right tag and a usable id.
  ASSERT_EQ(library.GetMaterialCount(), 2u);
  EXPECT_EQ(Text(library.GetMaterialIdentityAt(0)), L"first");
  EXPECT_EQ(Text(library.GetMaterialIdentityAt(1)), L"third");
  ASSERT_NE(library.GetMaterialAs(L"third"), nullptr);
  // Kept as read, so the round trip is compared with the value in the library and not with the
  // number in the text.
  const int32_t third = library.GetMaterialAs(L"third")->GetSurfaceAttribute().nDiffusion;

  SXMLDocument written;
  written.SetTag(L"materials");
  EXPECT_EQ(library.WriteMaterialsXML(written, nullptr), 0);
  S3DMaterialLibrary again;
  again.ReadMaterialsXML(written, nullptr);
  ASSERT_EQ(again.GetMaterialCount(), 2u);
  EXPECT_EQ(again.GetMaterialAs(L"third")->GetSurfaceAttribute().nDiffusion, third);
  EXPECT_EQ(again.GetMaterialAs(L"first")->GetSurfaceAttribute().nDiffusion,
            library.GetMaterialAs(L"first")->GetSurfaceAttribute().nDiffusion);

  // An id beginning with a zero is empty to every look-up: skipped like an empty one.
  SXMLDocument zeros;
  // The explicit length of 60 keeps the two zeros: 25 characters before the id, 3 in it and 32
  // after. Built from the literal alone, the string would end at the first zero.
  Parse(zeros, std::string("<materials><material id=\"\0\0x\"><face/></material></materials>", 60));
  S3DMaterialLibrary none;
  none.ReadMaterialsXML(*zeros.FindElement(SXMLDocument::xmlTag, L"materials"), nullptr);
  EXPECT_EQ(none.GetMaterialCount(), 0u);

  // A file that cannot be loaded returns 1 and leaves the entries already there.
  EXPECT_EQ(library.LoadLibraryXML(L"/nonexistent/materials.xml", nullptr), 1);
  EXPECT_EQ(library.GetMaterialCount(), 2u);
}

// A materials file without a declaration is read as UTF-8, as every XML reader of the engine reads it.
TEST_F(MaterialLibraryTest, AnXmlFileWithoutADeclarationIsReadAsUtf8) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("material_library_utf8_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is loaded.
  std::ofstream(root / "plain.xml") << "<materials><material id=\"\u6728\"><face/></material></materials>";
  // The directory has to be among the allowed roots while the library loads from it; the roots are
  // cleared afterwards so that they do not stay in force for later tests.
  SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(root.string())});
  S3DMaterialLibrary library;
  const std::wstring path = (root / "plain.xml").wstring();
  EXPECT_EQ(library.LoadLibraryXML(path.c_str(), nullptr), 0);
  EXPECT_NE(library.GetMaterialAs(L"\u6728"), nullptr);
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
}

TEST_F(MaterialLibraryTest, TexturesResolveThroughTheLookUpUnlessALibraryHasItsOwn) {
  MovenaGL::MGLSmartImage image;
  MovenaGL::S3DTextureLibrary textures;
  textures.AddTextureAs(L"skin", &image);
  S3DMaterialLibrary library, reference, withOwn;
  library.AddReferenceLibrary(&reference);
  library.AddReferenceLibrary(&withOwn);
  reference.AddReferenceLibrary(&library);  // a cycle: each library is visited once
  withOwn.TextureLibrary = &textures;
  for (auto [target, material] : {std::pair{&library, &materials[0]}, std::pair{&reference, &materials[1]},
                                  std::pair{&withOwn, &materials[2]}}) {
    // The layer names its texture by id with no image yet, so an image found in it later can only
    // come from ResolveTextures.
    material->SetTexture(nullptr, 0, 0, L"skin", 1.0f, 0.0f);
    target->AddMaterialAs(L"m", material);
  }
  library.ResolveTextures(&textures);
  EXPECT_EQ(materials[0].GetTexture(0), &image);
  EXPECT_EQ(materials[1].GetTexture(0), &image);
  // withOwn has a TextureLibrary, so the pass leaves its materials alone, even though that library
  // is the very one passed in.
  EXPECT_EQ(materials[2].GetTexture(0), nullptr);
  // The id is in none of the libraries, so this look-up too has to end in spite of the cycle.
  EXPECT_EQ(library.GetMaterialAs(L"missing"), nullptr);
}

// A material read with a texture library's texture shows nothing once the library deletes that
// texture, and so does a copy of it, instead of keeping the deleted image.
TEST_F(MaterialLibraryTest, ALayerEmptiesWhenItsLibraryDeletesTheTexture) {
  MovenaGL::S3DTextureLibrary textures;
  textures.AddTexture(L"skin", new MovenaGL::MGLSmartImage());
  SXMLDocument document;
  Parse(document,
        "<materials><material id=\"m\"><face><attribute/><texture id=\"skin\"/></face></material></materials>");
  S3DMaterialLibrary library;
  ASSERT_EQ(library.ReadMaterialsXML(*document.FindElement(SXMLDocument::xmlTag, L"materials"), &textures), 0);
  S3DMaterial *read = library.GetMaterialAs(L"m");
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetTexture(0), nullptr);
  // Copied while the texture still exists: the copy has to notice the deletion by itself, not
  // through the material it was made from.
  S3DMaterial copy(*read);
  // Removes the single entry, which owns the image, and so deletes it.
  textures.GetEntries().RemoveRange(0, 1);
  EXPECT_EQ(read->GetTexture(0), nullptr);
  EXPECT_EQ(copy.GetTexture(0), nullptr);
}

}  // namespace
