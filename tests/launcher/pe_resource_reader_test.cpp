/*
 * Builds small executables in memory and checks which launch resources FindLaunchResources takes
 * from them and with which message it refuses the rest. Most tests start from a well-formed image
 * made by BuildPe and overwrite one field at an offset derived from PeLayout, so they depend on
 * the exact layout the builder writes. Found and Error reduce the outcome to contents or message.
 * Further tests cover images embedded in a wrapper, then the decoding of the bytes to text and the
 * choice of a single configuration.
 */
#include "launcher/pe_resource_reader.h"

#include <gtest/gtest.h>

#include "launcher/config_error.h"
#include "launcher/launch_resource.h"
#include "launcher_test_support.h"

using namespace ruxal::launcher;
using namespace launcher_test;

namespace {

std::string Error(const std::string &file) {
  try {
    FindLaunchResources(Bytes(file));
  } catch (const ConfigError &e) {
    return e.what();
  }
  return "(no error)";
}

// Keeps just the contents; tests that care where an image was embedded call FindLaunchResources
// themselves.
std::vector<std::string> Found(const std::string &file) {
  std::vector<std::string> out;
  for (const LaunchResource &r : FindLaunchResources(Bytes(file))) out.emplace_back(r.bytes.begin(), r.bytes.end());
  return out;
}

const std::string kDoc = "<script src=\"game.vkx\"/>";

// The resource section's first bytes: the root directory and its RCDATA entry.
constexpr size_t kRoot = PeLayout::kSectionRaw;
// The first entry follows the 16-byte directory header. Its second half, at + 4, holds the offset
// of the RCDATA directory, which the malformed cases redirect.
constexpr size_t kRootEntry = kRoot + 16;

TEST(PeResourceReader, FindsTheLaunchResourceInPe32AndPe32Plus) {
  for (bool plus : {false, true}) {
    PeOptions options;
    options.pe32plus = plus;
    EXPECT_EQ(Found(BuildPe(LaunchResourceTree({kDoc}), options)), std::vector<std::string>{kDoc}) << plus;
  }
  // Identical bytes under two languages count once.
  EXPECT_EQ(Found(BuildPe(LaunchResourceTree({kDoc, kDoc}))), std::vector<std::string>{kDoc});
  // Three different resources go in and two come back: two are already enough for the
  // configuration to be refused as ambiguous.
  EXPECT_EQ(Found(BuildPe(LaunchResourceTree({"a", "b", "c"}))), (std::vector<std::string>{"a", "b"}));
  // A resource directory declared larger than its section is cut to what the section holds.
  std::string oversized = BuildPe(LaunchResourceTree({kDoc}));
  const size_t size_field = PeLayout::kOptional + 96 + 20;
  Put32(oversized, size_field, Get32(oversized, size_field) + 0x1000);
  EXPECT_EQ(Found(oversized), std::vector<std::string>{kDoc});
}

TEST(PeResourceReader, OnlyTheExactNameUnderRcDataMatches) {
  // Each tree differs from the usual one in a single point: lower case, an id in place of the
  // name, type 23 in place of 10, or a last letter outside ASCII.
  const ResNode lower{false, u"", 0, false, "", {WithId(10, {Named(u"idr_perian", {Language(1, kDoc)})})}};
  const ResNode numeric{false, u"", 0, false, "", {WithId(10, {WithId(1, {Language(1, kDoc)})})}};
  const ResNode other_type{false, u"", 0, false, "", {WithId(23, {Named(u"IDR_PERIAN", {Language(1, kDoc)})})}};
  const ResNode wide{false, u"", 0, false, "", {WithId(10, {Named(u"IDR_PERIA\u00d1", {Language(1, kDoc)})})}};
  for (const ResNode *tree : {&lower, &numeric, &other_type, &wide}) EXPECT_TRUE(Found(BuildPe(*tree)).empty());
  // Fewer than three data directories: no resources and no error.
  PeOptions two;
  // Resources are directory number 2, so a count of 2 ends just before them even though the
  // section still holds the tree.
  two.directory_count = 2;
  EXPECT_TRUE(Found(BuildPe(LaunchResourceTree({kDoc}), two)).empty());
  PeOptions none;
  none.has_resources = false;
  EXPECT_TRUE(Found(BuildPe(LaunchResourceTree({}), none)).empty());
}

TEST(PeResourceReader, EveryMalformedImageIsRefused) {
  const std::string good = BuildPe(LaunchResourceTree({kDoc}));
  const size_t table = SectionTable();
  // Works on a copy, so each case has one defect. Width 2 is needed for 16-bit fields, because a
  // 4-byte write would also change the field behind them.
  auto patched = [&good](size_t at, uint32_t value, int width = 4) {
    std::string s = good;
    if (width == 2) Put16(s, at, value); else Put32(s, at, value);
    return s;
  };
  std::string no_mz = good;
  no_mz[0] = 'X';
  std::string bad_signature = good;
  bad_signature[PeLayout::kPeOffset + 1] = 'X';
  // Several values sit right at a boundary. 63 bytes is one short of the DOS header; a signature
  // 20 bytes before the end lacks room for the 24 bytes of signature and file header; an optional
  // header of 96 + 23 is one byte short of three directories. "self" gives the RCDATA entry offset
  // 0, which is the root directory itself.
  struct Row {
    const char *name;
    std::string file;
    std::string message;
  } rows[] = {
      {"short", good.substr(0, 63), "Truncated PE resource data"},
      {"no MZ", no_mz, "Not a Windows PE executable"},
      {"signature offset", patched(0x3C, static_cast<uint32_t>(good.size() - 20)), "Truncated PE resource data"},
      {"signature", bad_signature, "Invalid Windows PE signature"},
      {"optional header size", patched(PeLayout::kFileHeader + 16, 0xFFFF, 2), "Truncated PE resource data"},
      {"magic", patched(PeLayout::kOptional, 0x107, 2), "Unsupported PE optional header"},
      {"short optional header", patched(PeLayout::kFileHeader + 16, 96 + 23, 2), "Unsupported PE optional header"},
      {"no sections", patched(PeLayout::kFileHeader + 2, 0, 2), "Invalid PE section count"},
      {"97 sections", patched(PeLayout::kFileHeader + 2, 97, 2), "Invalid PE section count"},
      {"size of headers", patched(PeLayout::kOptional + 60, static_cast<uint32_t>(good.size() + 1)), "Truncated PE resource data"},
      {"raw data", patched(table + 16, static_cast<uint32_t>(good.size())), "Truncated PE resource data"},
      {"overlap", patched(table + 20, 0x40), "PE section overlaps executable headers"},
      {"rva", patched(PeLayout::kOptional + 96 + 16, 0x9000), "PE resource RVA has no file-backed section"},
      {"directory offset", patched(kRootEntry + 4, 0x80000000u | 0x7000), "Invalid PE resource directory offset"},
      {"self", patched(kRootEntry + 4, 0x80000000u), "Cyclic or over-nested PE resource directory"},
      {"4097 entries", patched(kRoot + 14, 4097, 2), "Too many PE resource entries"},
  };
  for (const Row &row : rows) EXPECT_EQ(Error(row.file), row.message) << row.name;
}

// Finds the offset of the first data entry (16 bytes, RVA then size) in a built file.
size_t FirstDataEntry(const std::string &file, const std::string &data) {
  // Searches from the section on and steps back over the 16-byte entry that the builder puts
  // directly before the data. The data must not occur earlier in the section.
  const size_t at = file.find(data, PeLayout::kSectionRaw);
  return at - 16;
}

// Four directory levels are the most: data one level deeper than usual is found, a fifth
// directory level is refused.
TEST(PeResourceReader, DirectoriesNestFourLevelsAtMost) {
  // The levels are root, type 10, the name and id 1, with the language as a leaf below them. The
  // next tree adds id 2 as a fifth.
  const ResNode deeper{false, u"", 0, false, "", {WithId(10, {Named(u"IDR_PERIAN", {WithId(1, {Language(2, kDoc)})})})}};
  EXPECT_EQ(Found(BuildPe(deeper)), std::vector<std::string>{kDoc});
  const ResNode tooDeep{
      false, u"", 0, false, "", {WithId(10, {Named(u"IDR_PERIAN", {WithId(1, {WithId(2, {Language(3, kDoc)})})})})}};
  EXPECT_EQ(Error(BuildPe(tooDeep)), "Cyclic or over-nested PE resource directory");
}

TEST(PeResourceReader, DataEntriesAreChecked) {
  std::string file = BuildPe(LaunchResourceTree({kDoc}));
  const size_t entry = FirstDataEntry(file, kDoc);
  std::string zero = file, crossing = file, elsewhere = file;
  Put32(zero, entry + 4, 0);
  // The data still starts inside the section but runs past its 0x200 bytes. The next case moves
  // the start to 0x5000, which no section covers.
  Put32(crossing, entry + 4, 0x10000);
  Put32(elsewhere, entry, 0x5000);
  EXPECT_EQ(Error(zero), "Invalid IDR_PERIAN resource size");
  EXPECT_EQ(Error(crossing), "PE resource crosses section boundary");
  EXPECT_EQ(Error(elsewhere), "PE resource RVA has no file-backed section");

  // 4 MiB passes, one byte more fails.
  const std::string big(4194304, 'x');
  EXPECT_EQ(Found(BuildPe(LaunchResourceTree({big}))).front().size(), big.size());
  EXPECT_EQ(Error(BuildPe(LaunchResourceTree({big + "x"}))), "Invalid IDR_PERIAN resource size");
}

TEST(PeResourceReader, RepeatedDataCountsTowardTheTotal) {
  // Seventeen languages of 1 MiB with the same bytes: duplicates are dropped but the bytes
  // taken pass 16 MiB.
  auto tree = [](int languages) {
    ResNode root = LaunchResourceTree({std::string(1048576, 'x')});
    // Steps through RCDATA and IDR_PERIAN to the list of languages. The added leaves point at the
    // first one's bytes, so the file stays near 1 MiB while the reader takes that amount once per
    // language; 16 of them come to exactly 16 MiB and pass.
    std::vector<ResNode> &langs = root.children[0].children[0].children;
    for (int i = 1; i < languages; ++i) {
      langs.push_back(Language(2000 + i, ""));
      langs.back().reuse_previous_data = true;
    }
    return root;
  };
  EXPECT_EQ(Error(BuildPe(tree(17))), "IDR_PERIAN resources exceed discovery limits");
  EXPECT_EQ(Found(BuildPe(tree(16))).size(), 1u);
}

TEST(PeResourceReader, EmbeddedImagesAfterTheWrapper) {
  PeOptions none;
  none.has_resources = false;
  const std::string wrapper = BuildPe(ResNode{}, none);
  const std::string inner = BuildPe(LaunchResourceTree({kDoc}));
  // The 37 filler letters are false starts for "MZ", and the last one stands directly before the
  // real header. They also put the inner image at the odd offset 1536 + 37 = 1573, so the search
  // can't rely on alignment.
  const std::string file = wrapper + std::string(37, 'M') + inner + std::string(100, '\0');
  const std::vector<LaunchResource> found = FindLaunchResources(Bytes(file));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].embedded_offset, wrapper.size() + 37);
  EXPECT_EQ(std::string(found[0].bytes.begin(), found[0].bytes.end()), kDoc);
  // Two embedded images with different resources are both reported.
  const std::string two = wrapper + inner + BuildPe(LaunchResourceTree({"<other/>"}));
  EXPECT_EQ(FindLaunchResources(Bytes(two)).size(), 2u);
}

// A wrapper that carries the game's executable as a resource of its own: with nothing after its
// image, the search goes on inside its resource section.
TEST(PeResourceReader, AnImageInsideTheWrappersResourcesIsFound) {
  const std::string inner = BuildPe(LaunchResourceTree({kDoc}));
  const ResNode payload{false, u"", 0, false, "", {WithId(10, {Named(u"PAYLOAD", {Language(1033, inner)})})}};
  const std::string file = BuildPe(payload);
  const std::vector<LaunchResource> found = FindLaunchResources(Bytes(file));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].embedded_offset, file.find(inner));
  EXPECT_EQ(std::string(found[0].bytes.begin(), found[0].bytes.end()), kDoc);
}

TEST(PeResourceReader, EmbeddedCandidatesAreLimited) {
  PeOptions none;
  none.has_resources = false;
  // A candidate that looks like an image but is not one: "MZ", a signature offset, "PE\0\0".
  std::string fake(80, '\0');
  fake[0] = 'M';
  fake[1] = 'Z';
  Put32(fake, 0x3C, 0x40);
  fake.replace(0x40, 4, std::string("PE\0\0", 4));
  std::string file = BuildPe(ResNode{}, none);
  // 64 candidates are tolerated and the 65th is an error. The zeros added at the end leave room
  // behind the last one: signature and file header would reach 0x40 + 24 = 88 bytes, and a fake
  // has 80.
  for (int i = 0; i < 64; ++i) file += fake;
  EXPECT_TRUE(FindLaunchResources(Bytes(file + std::string(64, '\0'))).empty());
  EXPECT_EQ(Error(file + fake + std::string(64, '\0')), "Too many embedded PE candidates; provide ruxal-launcher.xml");
}

TEST(PeResourceReader, ImageEndCoversHeadersAndSections) {
  const std::string file = BuildPe(LaunchResourceTree({kDoc}));
  uint64_t end = 0;
  std::pair<uint64_t, uint64_t> range;
  // Both results are file offsets: end is where the image stops, without the four extra bytes, and
  // range spans the resource section, here 0x400 to 0x600.
  const auto found = internal::Resources(Bytes(file + "tail"), 0, end, &range);
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(end, file.size());
  EXPECT_EQ(range.first, PeLayout::kSectionRaw);
  EXPECT_EQ(range.second, file.size());
}

TEST(LaunchResourceDecoding, TextForms) {
  auto decode = [](const std::string &bytes) { return DecodeLaunchResource(LaunchResource{Bytes(bytes), 0}); };
  // Trailing zeros are cut, but a UTF-8 byte order mark and leading white space stay in the text.
  EXPECT_EQ(decode("\xEF\xBB\xBF \r\n<script/>" + std::string(5, '\0')), "\xEF\xBB\xBF \r\n<script/>");
  // UTF-16 little-endian: 2 bytes of mark, 8 of text and a 2-byte zero make the 12. The result is
  // UTF-8 without the mark.
  EXPECT_EQ(decode(std::string("\xFF\xFE<\0a\0/\0>\0\0\0", 12)), "<a/>");
  EXPECT_THROW(decode(""), ConfigError);
  try {
    decode("");
  } catch (const ConfigError &e) {
    EXPECT_STREQ(e.what(), "Empty IDR_PERIAN resource");
  }
}

TEST(LaunchResourceConfiguration, RefusesNoneOrSeveral) {
  try {
    // The resources are passed in as a list, so no executable has to exist at this path; it
    // appears in the message.
    ReadResourceConfiguration("/", "/games/Game.exe", {});
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_STREQ(e.what(), "Executable has no RCDATA/IDR_PERIAN launch configuration: /games/Game.exe");
  }
  try {
    ReadResourceConfiguration("/", "/games/Game.exe", {LaunchResource{Bytes("<a/>"), 0}, LaunchResource{Bytes("<b/>"), 0}});
    FAIL();
  } catch (const ConfigError &e) {
    EXPECT_STREQ(e.what(), "Executable contains multiple different IDR_PERIAN configurations; provide ruxal-launcher.xml");
  }
}

}  // namespace
