// OLBINN-coded launch resources and entry scripts, made with the media library's own coder and
// archive writer.
#include <gtest/gtest.h>

#include <memory>

#include "launcher/archive_fallback.h"
#include "launcher/archive_scan.h"
#include "launcher/config_error.h"
#include "launcher/game_discovery.h"
#include "launcher/launch_resource.h"
#include "launcher_test_support.h"
#include "media/mgl_archive_file.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbinn_encode_context.h"
#include "tests/media/media_test_support.h"

using namespace ruxal::launcher;
using namespace launcher_test;

namespace {

constexpr uint32_t kPacked = 0x80000010;

// Declared in this order so that the encoder is destroyed before the bit stream it points to, and
// that one before the output. The collected bytes are read after Flush, when the whole text has
// been handed over.
std::string Olbinn(const std::string &plain) {
  media_test::CollectingStream out;
  OLBIN::MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  OLBIN::MGLOLBINNEncodeContext encoder(&bits);
  EXPECT_EQ(encoder.PrepareToEncode(), 0);
  EXPECT_EQ(encoder.Write(plain.data(), plain.size()), plain.size());
  EXPECT_EQ(encoder.Flush(), 0);
  return std::string(out.bytes.begin(), out.bytes.end());
}

std::string DecodeError(const std::string &resource) {
  try {
    DecodeLaunchResource(LaunchResource{Bytes(resource), 0});
  } catch (const ConfigError &e) {
    return e.what();
  }
  return "(no error)";
}

TEST(OlbinnResource, DecodesWithinTheLimit) {
  // The text ends at its terminating zero byte; what the decoder makes of the padding after
  // it is dropped.
  const std::string doc = "<script src=\"game.vkx\"/>";
  EXPECT_EQ(DecodeLaunchResource(LaunchResource{Bytes(Olbinn(doc + std::string(3, '\0'))), 0}), doc);
  // Exactly 1048576 bytes of text. The terminating zero is not counted, so 1048577 bytes with it
  // still pass, while one more space is refused. Twice the text without any terminator gets the
  // same error.
  const std::string mib = "<" + std::string(1048575, ' ');
  EXPECT_EQ(DecodeLaunchResource(LaunchResource{Bytes(Olbinn(mib + '\0')), 0}).size(), 1048576u);
  EXPECT_EQ(DecodeError(Olbinn(mib + " " + '\0')), "Oversized OLBINN IDR_PERIAN resource");
  EXPECT_EQ(DecodeError(Olbinn(mib + mib)), "Oversized OLBINN IDR_PERIAN resource");
  // A lone terminator leaves no text at all, which is reported as undecodable and not as empty.
  EXPECT_EQ(DecodeError(Olbinn(std::string(1, '\0'))), kUndecodableLaunchResource);
}

class OlbinnGameTest : public GameFolderTest {};

TEST_F(OlbinnGameTest, DiscoveryReadsACodedResource) {
  Write("Game.exe", BuildPe(LaunchResourceTree({Olbinn(std::string("<script src=\"coded.vkx\"/>") + '\0')})));
  const GameLaunchConfig c = DiscoverGame(root_, "");
  EXPECT_EQ(c.entry_script, "coded.vkx");
  EXPECT_EQ(c.config_source, "Game.exe:IDR_PERIAN");
}

// An archive written by the media library: a packed entry script, a raw message font.
std::string MediaArchive(const std::string &script) {
  // The bytes belong to this shared block, so they can still be read after the archive is closed,
  // whatever becomes of the MemoryFile.
  auto shared = std::make_shared<media_test::MemoryFile::Shared>();
  OLBIN::MGLArchiveFile archive;
  auto layout = std::make_unique<OLBIN::MGLArchiveFile::Directory>();
  struct Item {
    const wchar_t *name;
    uint32_t code;
    std::string data;
  } items[] = {{L"data.txt", 0, "plain"}, {L"msgfont.bmf", 0, "font"}, {L"script.vkx", kPacked, script}};
  // The directory is laid out before Open, which receives it; the contents follow in a second loop
  // under the same names. Sizes are left at zero in the records here.
  for (const Item &item : items) {
    OLBIN::MGLArchiveEntryRecord record{};
    record.nAttribute = 0x20;
    record.nEncodeType = item.code;
    layout->AddEntry(item.name, record, nullptr);
  }
  EXPECT_EQ(archive.Open(new media_test::MemoryFile(shared), true, 0x85, layout.get()), 0);
  for (const Item &item : items) {
    EXPECT_EQ(archive.BeginWriteEntry(item.name, nullptr, true), 0);
    EXPECT_EQ(archive.Write(item.data.data(), item.data.size()), item.data.size());
    EXPECT_EQ(archive.EndWriteEntry(), 0);
  }
  // The bytes are copied out after Close, once the archive has finished writing.
  EXPECT_EQ(archive.Close(), 0);
  return std::string(shared->bytes.begin(), shared->bytes.end());
}

TEST_F(OlbinnGameTest, FallbackOnAnArchiveOfTheMediaLibrary) {
  std::string image = ImageHeader();
  for (int i = 0; i < 2000; ++i) image += "compiled code " + std::to_string(i);
  Write("script.kva", MediaArchive(image));
  uint64_t total = 0;
  const ArchiveScan scan = ScanArchiveDirectory(Path("script.kva"), total);
  ASSERT_TRUE(scan.script && scan.message_font);
  EXPECT_EQ(scan.script->code, kPacked);
  // The size reported for a packed entry is that of the plain image, not of its coded form.
  EXPECT_EQ(scan.script->size, image.size());
  const GameLaunchConfig c = DiscoverGame(root_, "");
  EXPECT_EQ(c.config_source, "script.kva:script.vkx (fallback)");
  EXPECT_NE(c.environment_xml.find("<file name=\"MsgFont\" path=\"msgfont.bmf\"/>"), std::string::npos);
}

TEST_F(OlbinnGameTest, CodedEntryScriptMustBeAnImage) {
  Write("a.kva", MediaArchive(std::string(100, 'x')));
  uint64_t total = 0;
  // Copies the entry, because the scan result is a temporary that is gone after this statement.
  const ArchiveEntryInfo entry = *ScanArchiveDirectory(Path("a.kva"), total).script;
  try {
    ProbeEntryScript(Path("a.kva"), entry);
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_STREQ(e.what(), "Archive fallback: a.kva: script.vkx is not a Lindrel Image file");
  }
  // Code that runs dry before 64 bytes.
  Write("b.kva", BuildKva({KvaEntry{"script.vkx", " ", kPacked}}));
  ArchiveEntryInfo cut = *ScanArchiveDirectory(Path("b.kva"), total).script;
  // BuildKva recorded a size of 1 for the single stored byte. Claiming 64 makes the entry look
  // long enough for an image header, so the refusal has to come from decoding and not from the
  // size.
  cut.size = 64;
  try {
    ProbeEntryScript(Path("b.kva"), cut);
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_STREQ(e.what(),
                 "Archive fallback: b.kva: cannot decode the script.vkx Lindrel Image file header within the read limit");
  }
}

}  // namespace
