// A Calmeth script writing through a symbolic link in its save root never writes outside it:
// every shape of link, under each of the script's writers.
#include <string>

#include "stream_fixture.h"
#include "tests/support/link_shapes.h"

namespace CalmethBindingsTest {
namespace {

class WriteLinks : public StreamProgramTest {};

TEST_F(WriteLinks, NoWriterFollowsALinkOutOfTheSaveRoot) {
  const std::filesystem::path outside = root_ / "outside";
  ruxal_test::MakeLinkShapes(root_ / "storage", outside);
  const struct {
    const char *name;
    std::string (*program)(const std::string &path);
  } writers[] = {
      {"OutputStream", [](const std::string &path) {
         return "new OutputStream(\"" + path + "\").printf(\"x\").close(); return 1;";
       }},
      {"OutputStream appending", [](const std::string &path) {
         return "new OutputStream(\"" + path + "\", true).printf(\"x\").close(); return 1;";
       }},
      {"RandomAccessFile rw", [](const std::string &path) {
         return "RandomAccessFile f = new RandomAccessFile(\"" + path + "\", \"rw\"); f.write(0x41); f.close(); "
                "return 1;";
       }},
  };
  for (const ruxal_test::LinkShape &shape : ruxal_test::LinkShapes()) {
    for (const auto &writer : writers) {
      for (const std::string &path : {"storage://" + std::string(shape.written), Saved(shape.written)}) {
        ruxal_test::LinkSwapAtOpen swap(outside);
        const std::string result = Run(writer.program(path));
        EXPECT_NE(result, "1") << shape.name << ", " << writer.name << ", " << path;
        EXPECT_TRUE(ruxal_test::OutsideUntouched(outside)) << shape.name << ", " << writer.name << ", " << path;
        if (std::string(shape.written) == "late.txt") {
          EXPECT_TRUE(swap.HasFired()) << writer.name;
          std::filesystem::remove(root_ / "storage" / "late.txt");
        }
      }
    }
  }
  // A plain name in the root is written as before.
  EXPECT_EQ(Run("new OutputStream(\"storage://plain.txt\").printf(\"x\").close(); return 1;"), "1");
  EXPECT_EQ(ReadBytes("plain.txt"), "x");
}

}  // namespace
}  // namespace CalmethBindingsTest
