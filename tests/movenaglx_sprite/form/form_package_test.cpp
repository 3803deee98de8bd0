// The basic-form parser over a package: documents and resources read from an archive made by
// our own writer, opened through the process-wide open chain, which keeps plain paths inside
// the host's folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/movenagl/audio/mgl_audio_decoding_player.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenaglx/sprite/form/mglx_basic_form_parser.h"
#include "system/file/file_confinement.h"
#include "tests/movenaglx_sprite/form/form_test_support.h"
#include "tests/movenaglx_sprite/skin/skin_test_support.h"

namespace form_test {
namespace {

using MovenaGL::MGLBasicFormParser;

// Loads form documents, images and sounds through the parser from archives that the tests build in
// memory and write to a fresh temporary folder. SetUp registers that folder as the only
// confinement root, so a file written with Put may be opened while the same bytes elsewhere are
// refused. Put also records each path, because TearDown can remove the folder only once its files
// are gone.
class FormPackageTest : public skin_test::SkinTest {
 protected:
  void SetUp() override {
    skin_test::SkinTest::SetUp();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ruxal_form_package_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Registered only once the folder exists; a failed assertion above leaves SetUp before this
    // line.
    SSystem::SetConfinementRoots({folder_}, {});
  }
  void TearDown() override {
    // The roots are process-wide, so they are cleared to keep them from reaching later tests.
    // Files go before the folder, since std::remove fails on a directory that is not empty, and
    // the base class is torn down last, in reverse of SetUp.
    SSystem::ClearConfinementRoots();
    for (const std::string &file : files_) std::remove(file.c_str());
    std::remove(folder_.c_str());
    skin_test::SkinTest::TearDown();
  }
  std::wstring Put(const std::string &name, const std::string &bytes) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the caller gets the path.
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    // Widens byte by byte, which is correct only for ASCII paths; keep the names passed to Put
    // plain.
    return std::wstring(path.begin(), path.end());
  }
  std::string folder_;
  std::vector<std::string> files_;
};

// The image "lost" names a file that the archive built from this document does not contain.
// Loading must still succeed and leave just that resource null.
const char kPackagedForm[] =
    "<tez4_basic_form><resources><image id='pic' src='pic.olb'/><sound id='beep' src='beep.wav'/>"
    "<image id='lost' src='none.olb'/></resources>"
    "<forms><form id='main'><image id='shown' image='pic'/></form></forms></tez4_basic_form>";

TEST_F(FormPackageTest, DocumentsAndResourcesComeFromTheOpenPackage) {
  const std::wstring package =
      Put("forms.kva", skin_test::SkinArchiveBytes({{L"form.xml", kPackagedForm},
                                                    {L"pic.olb", skin_test::SkinImageBytes(6, 5)},
                                                    {L"beep.wav", skin_test::SkinWaveBytes()}}));
  MGLBasicFormParser parser;
  ASSERT_EQ(parser.OpenPackage(package.c_str()), 0);
  EXPECT_TRUE(parser.IsPackageOpen());
  // A bare entry name, found only through the open package. The same call returns 1 after
  // ClosePackage.
  ASSERT_EQ(parser.LoadForm(L"form.xml", nullptr), 0);
  MovenaGL::MGLImageObject *picture = parser.FindImage(L"pic", nullptr);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(ImageWidth(picture), 6);
  MovenaGL::MGLAudioPlayer *beep = parser.FindSound(L"beep", nullptr);
  ASSERT_NE(beep, nullptr);
  // A packaged sound is read into memory and, being short, decoded whole before it plays.
  auto *decoding = BSLCast<MovenaGL::MGLAudioDecodingPlayer>(beep->GetInnerPlayer());
  ASSERT_NE(decoding, nullptr);
  EXPECT_EQ(decoding->GetSourceKind(), MovenaGL::MGLAudioDecodingPlayer::kSourceStatic);
  EXPECT_EQ(beep->GetTotalLength(), 200);
  EXPECT_EQ(parser.FindImage(L"beep", nullptr), nullptr);  // a sound is no image
  EXPECT_EQ(parser.GetResource(L"lost"), nullptr);

  MovenaGL::MGLBasicForm form;
  ASSERT_EQ(parser.BuildForm(&form, L"main", nullptr), 0);
  // The form's item shows the very image object the parser holds, not a second one loaded from the
  // package.
  EXPECT_EQ(BSLCast<MovenaGL::MGLBasicForm::Image>(form.FindItem(L"shown"))->GetImage(), picture);

  parser.ClosePackage();
  EXPECT_FALSE(parser.IsPackageOpen());
  EXPECT_EQ(parser.LoadForm(L"form.xml", nullptr), 1);  // no longer found
}

// Images the parser read from its package stay as they are; the atlas packs only what other
// producers lent it.
TEST_F(FormPackageTest, AtlasLeavesTheParsersOwnImagesAlone) {
  const std::wstring package = Put(
      "atlas.kva", skin_test::SkinArchiveBytes({{L"form.xml",
                                                 "<tez4_basic_form><resources><image id='a' src='a.olb'/>"
                                                 "<image id='b' src='b.olb'/><image id='c' src='c.olb'/>"
                                                 "</resources></tez4_basic_form>"},
                                                {L"a.olb", skin_test::SkinImageBytes(6, 5)},
                                                {L"b.olb", skin_test::SkinImageBytes(7, 5)},
                                                {L"c.olb", skin_test::SkinImageBytes(8, 5)}}));
  MGLBasicFormParser parser;
  ASSERT_EQ(parser.OpenPackage(package.c_str()), 0);
  ASSERT_EQ(parser.LoadForm(L"form.xml", nullptr), 0);
  // All three images must be loaded first, or a count of 0 from the atlas could simply mean there
  // was nothing to pack.
  for (const wchar_t *id : {L"a", L"b", L"c"}) ASSERT_NE(parser.FindImage(id, nullptr), nullptr);
  EXPECT_EQ(parser.BuildImageAtlas(2048, 3), 0u) << "the parser's own images were packed";
  // The last image still reports its own width of 8 after the atlas call.
  EXPECT_EQ(ImageWidth(parser.FindImage(L"c", nullptr)), 8);
}

TEST_F(FormPackageTest, PackagesOutsideTheHostFoldersOrNotArchivesAreRefused) {
  MGLBasicFormParser parser;
  // This file lies inside the permitted folder, so only its content can be the reason for the
  // refusal.
  const std::wstring notArchive = Put("plain.kva", "not an archive at all");
  EXPECT_EQ(parser.OpenPackage(notArchive.c_str()), 1);
  EXPECT_FALSE(parser.IsPackageOpen());
  EXPECT_EQ(parser.OpenPackage(nullptr), 1);

  // The same good package and document outside the registered folders are refused.
  const std::string bytes = skin_test::SkinArchiveBytes({{L"form.xml", kPackagedForm}});
  // A second folder that is not registered as a root. Its files bypass Put, so TearDown does not
  // know them and the test removes them itself at the end, the folder last.
  char pattern[] = "/tmp/ruxal_form_outside_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string outside = std::string(pattern) + "/forms.kva";
  const std::string document = std::string(pattern) + "/form.xml";
  std::ofstream(outside, std::ios::binary) << bytes;
  std::ofstream(document, std::ios::binary) << kPackagedForm;
  const std::wstring inside = Put("forms.kva", bytes);
  const std::wstring insideDocument = Put("form.xml", kPackagedForm);
  EXPECT_EQ(parser.OpenPackage(std::wstring(outside.begin(), outside.end()).c_str()), 1);
  EXPECT_EQ(parser.LoadForm(std::wstring(document.begin(), document.end()).c_str(), nullptr), 1);
  // The same document and archive open from inside the folder, which shows that the location alone
  // caused the two refusals above.
  EXPECT_EQ(parser.LoadForm(insideDocument.c_str(), nullptr), 0);
  EXPECT_EQ(parser.OpenPackage(inside.c_str()), 0);
  std::remove(outside.c_str());
  std::remove(document.c_str());
  std::remove(pattern);
}

}  // namespace
}  // namespace form_test
