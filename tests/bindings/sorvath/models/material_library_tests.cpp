// RuxalTez4.MaterialLibrary from whole programs: own-table counts beside chained lookups, and
// "materials" files read through the confined opening.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "system/file/file_confinement.h"
#include "tests/bindings/sorvath/collision/attempts.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_models_test {
namespace {

using sorvath_collision_test::Attempt;
using sorvath_collision_test::Attempts;
using sorvath_image_test::RunWithPackage;

// Counts, indices and findMaterial see only the library's own table, while lookups by name or by
// material also go through the parent and reference libraries. Passing true to getMaterialAs
// limits it to the own table.
TEST(SorvathMaterialLibrary, OwnCountsAndChainedLookups) {
  const auto ran = RunWithPackage(
      "RuxalTez4.MaterialLibrary l = new RuxalTez4.MaterialLibrary(), p = new RuxalTez4.MaterialLibrary();"
      "Console.print(\"\" + l.getMaterialCount() + (l.getMaterialAt(0) == null) + \"[\" + l.getMaterialIdentityAt(0) + \"] \");"
      "RuxalTez4.Material m = new RuxalTez4.Material(), n = new RuxalTez4.Material();"
      "p.addMaterialAs(\"m\", m); l.setParentLibrary(p); l.addMaterialAs(\"b\", n); l.addMaterialAs(\"a\", n);"
      "Console.print(\"\" + (l.getMaterialAs(\"m\", false) != null) + (l.getMaterialAs(\"m\", true) == null) + l.getMaterialCount()"
      "  + l.findMaterial(m) + l.getMaterialIdentityOf(m) + l.getMaterialIdentityAt(0) + l.findMaterial(n)"
      "  + \"[\" + l.getMaterialIdentityAt(-1) + \"]\" + (l.getMaterialAt(-1) == null) + \" \");"
      "Console.print(\"\" + l.removeMaterialAs(\"a\") + l.getMaterialCount() + l.removeMaterialAs(\"zz\") + \" \");"
      "l.setParentLibrary(new RuxalTez4.TextureLibrary()); Console.print(\"\" + (l.getParentLibrary() == null)"
      "  + l.addReferenceLibrary(p) + l.addReferenceLibrary(p) + (l.getMaterialAs(\"m\") != null) + \" \");"
      "RuxalTez4.MaterialLibrary q1 = l.getReferenceLibraryAt(0), q2 = l.getReferenceLibraryAt(0);"
      "Console.print(\"\" + (q1 == q2) + q1.getMaterialCount() + (l.getReferenceLibraryAt(-1) == null) + \" \");"
      "m = null; Console.print(\"\" + p.getMaterialCount() + p.getMaterialIdentityAt(0) + (p.getMaterialAt(0) == null) + \" \");"
      "l.detachAllReferenceLibraries(); Console.print(\"\" + l.getReferenceLibraryCount());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // In "112-1ma0[]1" the count is 2, without the parent's m; findMaterial(m) is -1, yet the
  // identity of m is found through the parent. Index 0 is "a" although "b" was added first, and n,
  // stored under both names, is found at 0. In "1001" the texture library leaves no parent, so m
  // is reached through the reference. The 0 of "011" shows a new object for each
  // getReferenceLibraryAt call. In "1m1" the name m stays in the table after the script lets go of
  // the material, but its entry gives null.
  EXPECT_EQ(ran.out, "01[] 112-1ma0[]1 111 1001 011 1m1 0");
}

// Only the subfolder game is handed to the confinement, so a file placed directly in root exists
// but lies outside.
class SorvathMaterialFiles : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("sorvath_material_files_" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game");
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath((root / "game").string())});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
  }
  std::string Write(const std::string &name, const std::string &text) const {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // script opens the file. It writes directly, not through the engine, and can therefore also
    // place files outside game.
    std::ofstream(root / name) << text;
    return (root / name).string();
  }
};

TEST_F(SorvathMaterialFiles, MaterialsWithIdsAreAddedAndPathsStayInside) {
  // Of the four children only "wood" and "bare" count: one material has no id, and the last
  // element is not a material.
  const std::string three = Write("game/m.xml",
                                  "<?xml version=\"1.0\"?><materials>"
                                  "<material id=\"wood\"><face><attribute/></face></material>"
                                  "<material><face/></material>"
                                  "<material id=\"bare\"/><other id=\"x\"/></materials>");
  const std::string wrongRoot = Write("game/n.xml", "<?xml version=\"1.0\"?><library><material id=\"a\"/></library>");
  // A well-formed file with an id, so that only its place outside the folder can be the reason for
  // refusing it.
  Write("m.xml", "<?xml version=\"1.0\"?><materials><material id=\"out\"/></materials>");
  const std::string outside = (root / "m.xml").string();
  // Refused before anything is read or added.
  const std::string textures = "l.loadLibraryXML(\"" + three + "\", null);";
  // The attempt takes a bare pointer to the script text, so the string textures has to live until
  // Attempts has read it.
  const Attempt attempts[] = {
      {"textures", textures.c_str()},
      {"material", "l.addMaterialAs(\"q\", null);"},
  };
  const auto ran = RunWithPackage(
      "RuxalTez4.MaterialLibrary l = new RuxalTez4.MaterialLibrary(); RuxalTez4.TextureLibrary t = new RuxalTez4.TextureLibrary();"
      "Console.print(\"\" + l.loadLibraryXML(\"" + three + "\", t) + l.getMaterialCount() + l.getMaterialIdentityAt(0)"
      "  + l.getMaterialIdentityAt(1) + \" \");"
      "Console.print(\"\" + l.loadLibraryXML(\"" + three + "\", t) + l.getMaterialCount() + \" \");"
      "Console.print(\"\" + l.loadLibraryXML(\"" + wrongRoot + "\", t) + l.loadLibraryXML(\"" + three + ".none\", t)"
      "  + l.loadLibraryXML(\"" + (root / "game" / "../m.xml").string() + "\", t) + l.loadLibraryXML(\"" + outside +
      "\", t) + l.loadLibraryXML(\"../m.xml\", t) + l.getMaterialCount() + \" \");" +
      Attempts(attempts) + "Console.print(\"\" + l.getMaterialCount() + \" \");"
      "l.removeAllMaterials(); Console.print(\"\" + l.getMaterialCount());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The first load adds 2, listed as bare then wood, not in file order. Loading the same file
  // again gives 4, so equal ids are added beside each other and do not replace. The five zeros are
  // the wrong root element, the missing file and three ways of naming the outer m.xml: through
  // "..", by its full path and relative. The count of 4 after them, and again after the two
  // attempts, shows that no refusal added anything.
  EXPECT_EQ(ran.out, "12barewood 14 000004 textures:NullPointerException material:NullPointerException 4 0");
}

// A file without a declaration is read as UTF-8, as every XML reader of the engine reads it.
TEST_F(SorvathMaterialFiles, AnXmlFileWithoutADeclarationIsReadAsUtf8) {
  // The id is one character outside ASCII that takes several bytes in UTF-8; a reader taking each
  // byte as a character would return a longer id.
  const std::string plain = Write("game/plain.xml", "<materials><material id=\"\u6728\"/></materials>");
  const auto ran = RunWithPackage(
      "RuxalTez4.MaterialLibrary l = new RuxalTez4.MaterialLibrary(); RuxalTez4.TextureLibrary t = new RuxalTez4.TextureLibrary();"
      "Console.print(\"\" + l.loadLibraryXML(\"" + plain + "\", t) + l.getMaterialIdentityAt(0));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "1\u6728");
}

}  // namespace
}  // namespace sorvath_models_test
