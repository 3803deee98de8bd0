// A save a Sorvath script makes through the engine package that fails keeps the file it
// replaces byte for byte and leaves nothing beside it: for every writer, a good save first,
// then each way it can fail (no pixels or layers, a type no encoder takes, a
// disc that fills half-way through the write).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "package_run.h"
#include "system/file/file_confinement.h"
#include "tests/support/failed_saves.h"

namespace sorvath_image_test {
namespace {

// Runs scripts that save through the engine's writers, first well and then in ways that must fail,
// and leaves the checks on the folder to ExpectFailedSavesKeepTheFile. Writers() is the table: a
// name, a file, a program that succeeds, and failing programs whose number is above zero just for
// the cut writes. Run puts the real path in place of FILE and returns what the program printed.
const char *const kImage =
    "RuxalTez4.Image i = new RuxalTez4.Image(); i.createImage(6, 4, RuxalTez4.Image.formatARGB, 32); ";
const char *const kComposition =
    "RuxalTez4.ImageComposition c = new RuxalTez4.ImageComposition(); int* size = new int[2]; size[0] = 4;"
    " size[1] = 3; c.setCanvasInfo(size, 3, 3); RuxalTez4.ImageComposition.Layer l = new"
    " RuxalTez4.ImageComposition.Layer(); l.createImage(4, 3, RuxalTez4.Image.formatARGB, 32); c.appendLayer(l); ";

// Programs with FILE for the path they save; each prints what the save answered (1 or 0).
std::string Prints(const std::string &setup, const std::string &call) {
  // Joining the answer to an empty string turns it into text, so a true answer prints 1 and a
  // false one 0.
  return setup + "Console.print(\"\" + " + call + ");";
}

// Built on the first call and kept, so the returned reference stays valid. The programs still hold
// FILE, since the folder's path is known only to the fixture.
const std::vector<ruxal_test::SaveWriter> &Writers() {
  static const std::vector<ruxal_test::SaveWriter> writers = {
      {"Image.saveImage",
       "picture.bmp",
       Prints(kImage, "i.saveImage(\"FILE\", \"image/bmp\")"),
       {{"no pixels", Prints("", "new RuxalTez4.Image().saveImage(\"FILE\", \"image/bmp\")"), 0},
        {"an unknown type", Prints(kImage, "i.saveImage(\"FILE\", \"image/nonexistent\")"), 0},
        {"a cut write", Prints(kImage, "i.saveImage(\"FILE\", \"image/bmp\")"), 60}}},
      {"Image.saveImage by extension",
       "picture.png",
       Prints(kImage, "i.saveImage(\"FILE\", \"image/bmp\")"),
       {{"a cut write of an extension no encoder takes (written as OLB)", Prints(kImage, "i.saveImage(\"FILE\")"), 30}}},
      {"ImageComposition.savePSDFile",
       "layers.psd",
       Prints(kComposition, "c.savePSDFile(\"FILE\")"),
       {{"no layers", Prints("", "new RuxalTez4.ImageComposition().savePSDFile(\"FILE\")"), 0},
        {"a cut write", Prints(kComposition, "c.savePSDFile(\"FILE\")"), 50}}},
      {"ModelBuffer.saveModel",
       "model.mdl",
       Prints("", "new RuxalTez4.ModelBuffer().saveModel(\"FILE\")"),
       {{"a cut write", Prints("", "new RuxalTez4.ModelBuffer().saveModel(\"FILE\")"), 20}}},
      {"ModelPoseLibrary.saveLibrary",
       "poses.pose",
       Prints("", "new RuxalTez4.ModelPoseLibrary().saveLibrary(\"FILE\")"),
       {{"a cut write", Prints("", "new RuxalTez4.ModelPoseLibrary().saveLibrary(\"FILE\")"), 20}}},
      {"ModelPoseLibrary.saveLibraryXML",
       "poses.xml",
       Prints("", "new RuxalTez4.ModelPoseLibrary().saveLibraryXML(\"FILE\")"),
       {{"a cut write", Prints("", "new RuxalTez4.ModelPoseLibrary().saveLibraryXML(\"FILE\")"), 20}}},
  };
  return writers;
}

class SorvathFailedSaves : public ::testing::Test {
 protected:
  std::filesystem::path save;
  void SetUp() override {
    // Paired with the release in TearDown; the encoders have to be in place before a program saves
    // an image.
    MovenaGL::MGLImage::RegisterStandardEncoders();
    save = std::filesystem::temp_directory_path() / ("sorvath_failed_saves_" + std::to_string(::getpid()));
    // Leftovers of an earlier process with the same id would look like files a failed save had
    // left behind, so the folder starts empty.
    std::filesystem::remove_all(save);
    std::filesystem::create_directories(save);
    // The folder goes in the second list, for writing; the first, for reading, stays empty.
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath(save.string())});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(save);
    MovenaGL::MGLImage::ReleaseStandardEncoders();
  }
  std::string Run(std::string source, const char *file) {
    const std::string path = (save / file).string();
    // Replaces each placeholder, 4 being the length of FILE. The source is taken by value, so the
    // table's program keeps its placeholders.
    for (size_t at; (at = source.find("FILE")) != std::string::npos;) source.replace(at, 4, path);
    const auto ran = RunWithPackage(source);
    // Holds for failed saves too: they must answer 0 to the script, not end it with an uncaught
    // exception.
    EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
    return ran.out;
  }
};

TEST_F(SorvathFailedSaves, AFailedSaveKeepsThePreviousFileAndLeavesNothingBeside) {
  // Passing writer.file for each program makes a row's good and failing saves aim at the same
  // path.
  ruxal_test::ExpectFailedSavesKeepTheFile(
      save, Writers(), "1", "0",
      [&](const std::string &program, const ruxal_test::SaveWriter &writer) { return Run(program, writer.file); });
}

}  // namespace
}  // namespace sorvath_image_test
