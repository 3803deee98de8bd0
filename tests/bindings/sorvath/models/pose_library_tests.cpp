// RuxalTez4.ModelPose and RuxalTez4.ModelPoseLibrary from whole programs: meta records as
// copies, the sorted table, chained lookups, files through the confined opening, and poses
// that end with the library holding them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sorvath/stdlib/file/file_roots.h"
#include "system/file/file_confinement.h"
#include "tests/bindings/sorvath/collision/attempts.h"
#include "tests/bindings/sorvath/image/package_run.h"

namespace sorvath_models_test {
namespace {

using sorvath_collision_test::Attempt;
using sorvath_collision_test::Attempts;
using sorvath_image_test::RunWithPackage;

// Gives each test a fresh folder holding two prepared XML files, with "game" as the one place its
// scripts may open files. The library's own loads and saves depend on the confinement roots and
// the script's File class on the file roots, so both must name the same folder. Neither setting
// belongs to the fixture object, which is why TearDown has to clear them.
class SorvathPoseFiles : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("sorvath_pose_files_" + std::to_string(::getpid()));
    // The process id in the name keeps runs going on at the same time apart. A run that ended
    // before TearDown may have left a folder under the same id, and its saved files would upset
    // the tests.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "game");
    // The second list alone is enough here for both the loads and the saves that the tests expect
    // to succeed inside the folder.
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath((root / "game").string())});
    // The script's own File class opens inside its roots only.
    Sorvath::ClearFileRoots();
    // A fatal failure leaves SetUp before the XML files are written. GoogleTest then skips the
    // test body but still calls TearDown, so the roots are cleared all the same.
    ASSERT_TRUE(Sorvath::AddFileRoot((root / "game").string(), true));
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before any script opens it. Its poses are out of order on purpose and the last has no id:
    // the tests expect three entries, ab, b and walk.
    std::ofstream(root / "game" / "poses.xml")
        << "<?xml version=\"1.0\"?><library><pose id=\"walk\"><meta duration=\"2000\" frame_ratio=\"1966080\"/></pose>"
           "<pose id=\"b\"/><pose id=\"ab\"/><pose/></library>";
    // Well-formed XML whose root element is not "library", so loading it must answer false and
    // leave the poses already there.
    std::ofstream(root / "game" / "other.xml") << "<?xml version=\"1.0\"?><poses><pose id=\"x\"/></poses>";
  }
  // Both kinds of root are cleared before the folder goes, so a later test in the same process
  // does not inherit roots that name a deleted folder.
  void TearDown() override {
    Sorvath::ClearFileRoots();
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
  }
  // The name is appended as it stands, so At("../out.pose") leads out of the game folder, which
  // one test relies on. The result is pasted unescaped into script string literals and must hold
  // no quotes or backslashes.
  std::string At(const std::string &name) const { return (root / "game" / name).string(); }
};

TEST_F(SorvathPoseFiles, XmlPosesLoadWithTheirMetaAndSaveBackInOrder) {
  // The script writes 5 into the meta record it was given and asks for the record again: 2000
  // coming back shows that it got a copy. Later a pose taken from y is used after y loads another
  // file, and must raise because the reload ended it.
  const auto ran = RunWithPackage(
      "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary();"
      "Console.print(\"\" + l.loadLibraryXML(\"" + At("poses.xml") + "\") + l.getPoseCount() + l.getPoseIdentityAt(0)"
      "  + l.getPoseIdentityAt(1) + l.getPoseIdentityAt(2) + \" \");"
      "uint* m = (uint*) l.getPoseAs(\"walk\").getMetaInfo(); Console.print(\"\" + m[0] + \",\" + m[1] + \",\" + m[2] + \" \");"
      "m[1] = 5; uint* again = (uint*) l.getPoseAs(\"walk\").getMetaInfo(); Console.print(\"\" + again[1] + \" \");"
      "Console.print(\"\" + l.saveLibraryXML(\"" + At("saved.xml") + "\") + l.saveLibrary(\"" + At("saved.pose") + "\") + \" \");"
      "RuxalTez4.ModelPoseLibrary x = new RuxalTez4.ModelPoseLibrary(), y = new RuxalTez4.ModelPoseLibrary();"
      "Console.print(\"\" + x.loadLibraryXML(\"" + At("saved.xml") + "\") + x.getPoseIdentityAt(0) + x.getPoseIdentityAt(1)"
      "  + x.getPoseIdentityAt(2) + \" \" + y.loadLibrary(\"" + At("saved.pose") + "\") + y.getPoseCount()"
      "  + ((uint*) y.getPoseAs(\"walk\").getMetaInfo())[1] + \" \");"
      "RuxalTez4.ModelPose held = l.getPoseAs(\"b\");"
      "Console.print(\"\" + l.loadLibraryXML(\"" + At("other.xml") + "\") + l.loadLibrary(\"" + At("poses.xml") + "\")"
      "  + l.loadLibrary(\"" + At("none.pose") + "\") + l.saveLibrary(\"" + At("../out.pose") + "\")"
      "  + l.saveLibraryXML(\"/tmp/out_of_roots.xml\") + l.getPoseCount() + \" \");"
      "y.loadLibrary(\"" + At("saved.pose") + "\"); RuxalTez4.ModelPose gone = y.getPoseAt(0); y.loadLibraryXML(\"" + At("poses.xml") + "\");"
      "try { gone.getMetaInfo(); } catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Read in groups: "13abbwalk" is a successful load, three poses and their sorted ids; "132000"
  // is loaded, three poses, duration 2000. "000003" is two files of the wrong form, a missing file
  // and two saves outside the roots, each refused, with the three poses still in place.
  EXPECT_EQ(ran.out, "13abbwalk 0,2000,1966080 2000 11 1abbwalk 132000 000003 NullPointerException");
  // The refused save must not leave a file behind either; this is where "../out.pose" would have
  // landed.
  EXPECT_FALSE(std::filesystem::exists(root / "out.pose"));
}

// Script files carry a library both ways; a chunk file of another kind (a model's id on the
// same records) is refused by path and by file, and the poses stay.
TEST_F(SorvathPoseFiles, ScriptFilesCarryLibrariesAndOtherFileKindsAreRefused) {
  // The script closes the written file before opening it again for reading, so the second library
  // reads the finished file.
  const auto wrote = RunWithPackage(
      "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary(); l.loadLibraryXML(\"" + At("poses.xml") + "\");"
      "File out = new File(\"" + At("w.pose") + "\", File.modeCreate);"
      "Console.print(\"\" + l.writeLibrary(out) + \" \"); out.close();"
      "RuxalTez4.ModelPoseLibrary r = new RuxalTez4.ModelPoseLibrary(); File source = new File(\"" + At("w.pose") + "\");"
      "Console.print(\"\" + r.readLibrary(source) + r.getPoseCount() + r.getPoseIdentityAt(2));");
  // Fatal, because the next step patches the file this program wrote.
  ASSERT_EQ(wrote.exitCode, 0) << wrote.AllErrors();
  EXPECT_EQ(wrote.out, "1 13walk");
  {
    std::ifstream in(At("w.pose"), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the patch below: replace would throw if offset 8 lay past the end of a short file.
    ASSERT_GE(bytes.size(), 64u);
    const uint32_t modelId = 0x3001200;
    // Overwrites the four bytes at offset 8 in place, so the length and the records after them
    // stay as the library wrote them and the id is the one difference.
    bytes.replace(8, 4, reinterpret_cast<const char *>(&modelId), 4);
    std::ofstream(At("model.mdl"), std::ios::binary) << bytes;
  }
  const auto ran = RunWithPackage(
      "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary(); l.loadLibraryXML(\"" + At("poses.xml") + "\");"
      "RuxalTez4.ModelPose held = l.getPoseAs(\"walk\");"
      "File model = new File(\"" + At("model.mdl") + "\");"
      "Console.print(\"\" + l.loadLibrary(\"" + At("model.mdl") + "\") + l.readLibrary(model) + l.getPoseCount()"
      "  + l.findPose(held));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Both loads answer 0, the count is still 3, and the pose held from before is still found at 2,
  // the place of "walk" after "ab" and "b". The old entries survived; they were not replaced by
  // equal ones.
  EXPECT_EQ(ran.out, "0032");
}

// A file without a declaration is read as UTF-8, as every XML reader of the engine reads it.
TEST_F(SorvathPoseFiles, AnXmlFileWithoutADeclarationIsReadAsUtf8) {
  std::ofstream(root / "game" / "plain.xml") << "<library><pose id=\"\u6B69\u304F\"/></library>";
  // The same two characters stand in the file, in the script's lookup and in the expected output,
  // so a wrong decoding of the file would fail both the lookup and the listed id.
  const auto ran = RunWithPackage(
      "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary();"
      "Console.print(\"\" + l.loadLibraryXML(\"" + At("plain.xml") + "\") + (l.getPoseAs(\"\u6B69\u304F\") != null)"
      "  + l.getPoseIdentityAt(0));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "11\u6B69\u304F");
}

TEST(SorvathModelPose, TablesLookupsAndCopies) {
  // Each entry is a label and a statement. The statements use the variable l, so they must follow
  // its declaration in the program. The last one expects "ok": resetting a pose that has no target
  // is allowed.
  const Attempt attempts[] = {
      {"find", "l.findPose(null);"},
      {"identity", "l.getPoseIdentityOf(null, false);"},
      {"add", "l.addPoseAs(\"q\", null);"},
      {"reference", "l.addReferenceLibrary(null);"},
      {"read", "l.readLibrary(null);"},
      {"apply", "new RuxalTez4.ModelPose().applyPoseTo(null, 1.0, 0.0);"},
      {"meta", "RuxalTez4.ModelPose p = (RuxalTez4.ModelPose)(Object) l; p.getMetaInfo();"},
      {"reset", "new RuxalTez4.ModelPose().resetPoseTarget();"},
  };
  // In "2-111run[]1" the count is 2, the script's own pose is not found (-1), "run" is reached
  // through the parent but not with the flag true, its id follows the same rule, and entry 1 finds
  // itself. In "100111" a texture library as parent leaves none, adding p twice answers 0 both
  // times, and "run" is then reached through the reference.
  const auto ran = RunWithPackage(
      "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary(), p = new RuxalTez4.ModelPoseLibrary();"
      "RuxalTez4.ModelPose mine = new RuxalTez4.ModelPose(); uint* z = (uint*) mine.getMetaInfo();"
      "Console.print(\"\" + z[0] + z[1] + z[2] + l.getPoseCount() + (l.getPoseAt(0) == null) + \"[\" + l.getPoseIdentityAt(0) + \"] \");"
      "l.addPoseAs(\"walk\", mine); p.addPoseAs(\"run\", mine); l.addPoseAs(\"walk\", mine); l.setParentLibrary(p);"
      "Console.print(\"\" + l.getPoseCount() + l.findPose(mine) + (l.getPoseAs(\"run\") != null) + (l.getPoseAs(\"run\", true) == null)"
      "  + l.getPoseIdentityOf(p.getPoseAt(0), false) + \"[\" + l.getPoseIdentityOf(p.getPoseAt(0), true) + \"]\""
      "  + l.findPose(l.getPoseAt(1)) + \" \");"
      "l.removePoseAs(\"walk\"); l.removePoseAs(\"none\"); Console.print(\"\" + l.getPoseCount() + \" \");"
      "mine = null; Console.print(\"\" + (l.getPoseAt(0) != null) + \" \");"
      "RuxalTez4.ModelPose held = l.getPoseAt(0); l.removeAllPoses();"
      "try { held.getMetaInfo(); } catch (Exception e) { Console.print(e.getClass().toString() + \" \"); }"
      "l.setParentLibrary(new RuxalTez4.TextureLibrary()); Console.print(\"\" + (l.getParentLibrary() == null)"
      "  + l.addReferenceLibrary(p) + l.addReferenceLibrary(p) + (l.getPoseAs(\"#run\") != null) + (l.getPoseAs(\"run\") != null)"
      "  + (l.getPoseAs(\"m#run\") == null) + \" \");"
      "l.detachReferenceLibraryAt(5); Console.print(\"\" + l.getReferenceLibraryCount() + \" \");" +
      Attempts(attempts));
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The library holds copies: the script's own pose is never one of its entries.
  EXPECT_EQ(ran.out,
            "00001[] 2-111run[]1 1 1 NullPointerException 100111 1 find:NullPointerException "
            "identity:NullPointerException add:NullPointerException reference:NullPointerException "
            "read:NullPointerException apply:NullPointerException meta:NullPointerException reset:ok ");
}

// Of several poses under one id, removing the id takes the one a lookup of it answers: of three,
// the halving search meets the middle one.
TEST(SorvathModelPose, RemovingAnIdTakesThePoseItsLookupAnswers) {
  const auto ran = RunWithPackage(
      "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary();"
      "for (int i = 0; i < 3; ++i) l.addPoseAs(\"w\", new RuxalTez4.ModelPose());"
      "RuxalTez4.ModelPose found = l.getPoseAs(\"w\"); Console.print(\"\" + l.findPose(found) + \" \");"
      "l.removePoseAs(\"w\"); Console.print(\"\" + l.getPoseCount() + \" \");"
      "try { found.getMetaInfo(); Console.print(\"kept \"); } catch (Exception e) { Console.print(\"gone \"); }"
      "Console.print(\"\" + l.findPose(l.getPoseAs(\"w\")));");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // Entry 1 of three is found and removed, leaving two, and the pose the script held has ended
  // with its entry. Among the two left, the lookup answers entry 0.
  EXPECT_EQ(ran.out, "1 2 gone 0");
}

}  // namespace
}  // namespace sorvath_models_test
