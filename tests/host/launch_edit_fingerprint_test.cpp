/*
 * Checks two helpers that need no session: EditLaunchXml, which rewrites the text of a launch
 * file, and SaveFolderFingerprint, which reduces a save folder to one number so that a change can
 * be noticed by comparing two results.
 */
#include <fstream>

#include "host/launch_xml_edit.h"
#include "host/save_fingerprint.h"
#include "host_test_support.h"

namespace {

TEST(LaunchXmlEdit, SaveDirAndDiscFile) {
  host_test::TempDir dir;
  const std::string game = dir.Sub("game"), disc = dir.Sub("disc");
  // An empty disc path adds no file element. The row with game + "/." names the game folder in
  // another spelling and must add none either, so comparing the two strings as they stand would
  // not be enough.
  const struct {
    const char *name, *in;
    std::string disc;
    const char *out;
  } rows[] = {
      {"save dir", "<lindrel><save_dir path=\"storage://game/savedata\" x=\"1\"/></lindrel>", "",
       "<lindrel><save_dir path=\"local://savedata\" x=\"1\"/></lindrel>"},
      {"only the form without slash when both occur",
       "<save_dir path=\"storage://game/savedata/\"/><save_dir path=\"storage://game/savedata\"/>", "",
       "<save_dir path=\"storage://game/savedata/\"/><save_dir path=\"local://savedata\"/>"},
      {"slash form", "<save_dir path=\"storage://game/savedata/\"/>", "", "<save_dir path=\"local://savedata\"/>"},
      {"disc before the last script end", "<script></script><script>a</script></lindrel>", disc,
       "<script></script><script>a<file path=\"disc://\"/></script></lindrel>"},
      {"disc before lindrel end", "<lindrel></lindrel>", disc, "<lindrel><file path=\"disc://\"/></lindrel>"},
      {"disc equal to the game root", "<lindrel></lindrel>", game + "/.", "<lindrel></lindrel>"},
      {"nowhere to put it", "<x/>", disc, "<x/>"},
  };
  for (const auto &row : rows) EXPECT_EQ(PDRuxalTez::EditLaunchXml(row.in, row.disc, game), row.out) << row.name;
}

TEST(SaveFingerprint, FollowsNamesSizesAndTimes) {
  host_test::TempDir dir;
  // A missing folder and an empty one both give the start value, so the number alone cannot tell
  // them apart.
  EXPECT_EQ(PDRuxalTez::SaveFolderFingerprint(dir.path() + "/missing"), PDRuxalTez::kFingerprintStart);
  const std::string folder = dir.Sub("savedata");
  const std::uint64_t empty = PDRuxalTez::SaveFolderFingerprint(folder);
  EXPECT_EQ(empty, PDRuxalTez::kFingerprintStart);
  std::ofstream(folder + "/.hidden") << "x";
  EXPECT_EQ(PDRuxalTez::SaveFolderFingerprint(folder), empty) << "dot files do not count";
  std::ofstream(folder + "/s1.dat") << "abc";
  const std::uint64_t one = PDRuxalTez::SaveFolderFingerprint(folder);
  EXPECT_NE(one, empty);
  EXPECT_EQ(PDRuxalTez::SaveFolderFingerprint(folder), one) << "stable";
  // Growing the file from three bytes to four changes the result even if both writes get the same
  // file time.
  std::ofstream(folder + "/s1.dat") << "abcd";
  EXPECT_NE(PDRuxalTez::SaveFolderFingerprint(folder), one) << "size change";
}

}  // namespace
