// RuxalTez4.Environment from whole programs: documents open only inside the host's folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "package_run.h"
#include "system/file/file_confinement.h"

namespace sorvath_image_test {
namespace {

// Runs a script that loads documents by path while a single temporary folder is open for reading,
// and checks its answers as one string. SetUp writes the documents before it names the folder as a
// root, and TearDown clears the roots before it deletes the folder.
class SorvathEnvironment : public ::testing::Test {
 protected:
  std::filesystem::path root;
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("sorvath_environment_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    // Cut off inside a tag: the document exists within the root, so only its content can make the
    // load fail. The temporary stream closes at the end of the statement, which writes the text
    // out.
    std::ofstream(root / "broken.xml") << "<script><vm";
    std::ofstream(root / "empty.xml") << "<script></script>";
    SSystem::SetConfinementRoots({SSystem::ResolveNativePath(root.string())}, {});
  }
  void TearDown() override {
    SSystem::ClearConfinementRoots();
    std::filesystem::remove_all(root);
  }
  std::string At(const char *name) const { return (root / name).string(); }
};

TEST_F(SorvathEnvironment, OnlyReadableDocumentsInsideTheRootsLoad) {
  const auto ran = RunWithPackage(
      "RuxalTez4.Environment env = new RuxalTez4.Environment();"
      "Console.print(\"\" + env.loadEnvironment(\"" + At("broken.xml") + "\") + env.loadEnvironment(\"" +
      At("missing.xml") + "\") + env.loadEnvironment(\"../empty.xml\") + env.loadEnvironment() + \" \");"
      "RuxalTez4.Environment other = new RuxalTez4.Environment();"
      "Console.print(\"\" + other.loadEnvironment(\"" + At("empty.xml") + "\") + \" \");"
      "env.dispose(); try { env.loadEnvironment(\"" + At("empty.xml") + "\"); }"
      "catch (Exception e) { Console.print(e.getClass().toString()); }");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  // The four zeros are the broken, the missing, the ../ and the argumentless load, in that order.
  // The 1 is the well-formed document, and the same document raises once its environment is
  // disposed.
  EXPECT_EQ(ran.out, "0000 1 NullPointerException");
}

}  // namespace
}  // namespace sorvath_image_test
