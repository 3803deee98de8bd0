// The engine package's writers never follow a symbolic link out of a writable folder: every
// shape of link, under each save of an image, a layered document, a model and a pose library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/movenagl/image/mgl_image.h"
#include "package_run.h"
#include "system/file/file_confinement.h"
#include "tests/support/link_shapes.h"

namespace sorvath_image_test {
namespace {

// A writer: the program that saves to PATH and prints what the save answered (1 when saved).
struct LinkWriter {
  const char *name;
  std::string program;
};

const LinkWriter kLinkWriters[] = {
    {"Image.saveImage",
     "RuxalTez4.Image i = new RuxalTez4.Image(); i.createImage(1, 1, RuxalTez4.Image.formatARGB, 32);"
     " Console.print(\"\" + i.saveImage(\"PATH\", \"image/bmp\"));"},
    {"ImageComposition.savePSDFile",
     "RuxalTez4.ImageComposition c = new RuxalTez4.ImageComposition(); int* size = new int[2]; size[0] = 2;"
     " size[1] = 2; c.setCanvasInfo(size, 3, 3); RuxalTez4.ImageComposition.Layer l = new"
     " RuxalTez4.ImageComposition.Layer(); l.createImage(2, 2, RuxalTez4.Image.formatARGB, 32); c.appendLayer(l);"
     " Console.print(\"\" + c.savePSDFile(\"PATH\"));"},
    {"ModelPoseLibrary.saveLibrary",
     "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary(); Console.print(\"\" + l.saveLibrary(\"PATH\"));"},
    {"ModelPoseLibrary.saveLibraryXML",
     "RuxalTez4.ModelPoseLibrary l = new RuxalTez4.ModelPoseLibrary(); Console.print(\"\" + l.saveLibraryXML(\"PATH\"));"},
};

class SorvathPackageWriteLinks : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    MovenaGL::MGLImage::RegisterStandardEncoders();
    root = std::filesystem::temp_directory_path() / ("sorvath_package_links_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "save");
    SSystem::SetConfinementRoots({}, {SSystem::ResolveNativePath((root / "save").string())});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
    MovenaGL::MGLImage::ReleaseStandardEncoders();
  }
  std::string Run(const LinkWriter &writer, const std::string &path) {
    std::string source = writer.program;
    source.replace(source.find("PATH"), 4, path);
    const auto ran = RunWithPackage(source);
    EXPECT_EQ(ran.exitCode, 0) << writer.name << ": " << ran.AllErrors();
    return ran.out;
  }
};

TEST_F(SorvathPackageWriteLinks, NoSaveFollowsALinkOutOfTheFolder) {
  const std::filesystem::path outside = root / "outside";
  ruxal_test::MakeLinkShapes(root / "save", outside);
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    for (const LinkWriter &writer : kLinkWriters) {
      const std::string path = (root / "save" / shape.written).string();
      ruxal_test::LinkSwapAtOpen swap(outside);
      const bool late = std::string(shape.written) == "late.txt";
      if (late) {
        // Each save writes a temporary beside the name and renames it over the name: the link
        // put there late is itself replaced, and the file outside is never opened.
        EXPECT_EQ(Run(writer, path), "1") << writer.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << writer.name;
      } else {
        EXPECT_NE(Run(writer, path), "1") << shape.name << ", " << writer.name;
      }
      EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << writer.name;
      if (late) {
        EXPECT_TRUE(swap.HasFired()) << writer.name;
        std::filesystem::remove(root / "save" / "late.txt");
      }
    }
  }
}

// The same saves on plain names in the folder write, so each refusal above is the link's.
TEST_F(SorvathPackageWriteLinks, EverySaveWritesAPlainNameInTheFolder) {
  for (const LinkWriter &writer : kLinkWriters) {
    const std::filesystem::path path = root / "save" / (std::string("plain ") + writer.name);
    EXPECT_EQ(Run(writer, path.string()), "1") << writer.name;
    EXPECT_TRUE(std::filesystem::exists(path)) << writer.name;
  }
}

}  // namespace
}  // namespace sorvath_image_test
