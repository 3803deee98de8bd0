/*
 * Reads whole scene documents into composers, from plain text and from archives built in memory,
 * and checks what is kept, replaced or refused. The helpers form a round trip: a text is loaded,
 * the composer writes its scene to an element, and that element's text is searched or loaded
 * again. Import tests add a fake folder as file source and follow how composers share one cached
 * scene through their manager, including scenes that import each other. The last test also writes
 * seed files when an environment variable asks for it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/mgl_archive_file.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/composition/s3d_import_entry.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Utf8;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

// Files by path, handed out as memory files that open further files from the same folder.
class MemoryFolder : public SSystem::SMemoryReferenceFile {
 public:
  MemoryFolder() = default;
  // The root pointer is stored unowned, so the folder must live longer than the files it hands
  // out.
  MemoryFolder(MemoryFolder *root, std::string &bytes)
      : SSystem::SMemoryReferenceFile(bytes.data(), bytes.size()), root_(root) {}

  std::map<std::wstring, std::string> files;

  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    // Requests made through an opened file end at the root, so an imported scene can name files of
    // the same folder. Paths are whole keys: nothing is joined or normalized here.
    MemoryFolder *root = root_ != nullptr ? root_ : this;
    auto it = root->files.find(path);
    if (it == root->files.end()) return nullptr;
    return new MemoryFolder(root, it->second);
  }

 private:
  MemoryFolder *root_ = nullptr;
};

// A composer whose messages are kept.
class RecordingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  std::vector<std::string> messages;
  void ReportError(const wchar_t *message, const wchar_t *, int64_t, const wchar_t *) override {
    messages.push_back(Utf8(SSystem::SString(message != nullptr ? message : L"")));
  }
};

// The text is a copy so that the memory file can point at writable bytes for the length of the
// call. A null folder means the scene has no directory of its own.
uint32_t LoadText(S3DSceneComposer &composer, std::string text, const wchar_t *folder = nullptr) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  return composer.LoadStream(&file, folder);
}

// Writing has to succeed even when a test only looks at the text; the expectation is not fatal
// because the function must still return a string.
std::string Written(S3DSceneComposer &composer, const wchar_t *folder = nullptr) {
  SSystem::SXMLDocument element;
  EXPECT_EQ(composer.WriteSceneXML(element, folder, nullptr), 0u);
  return composer_test::XmlText(element);
}

// Works in two passes over the same list: the names go into the directory first, then each entry
// is opened by that name and filled. The finished archive is read out of the buffer as one string.
std::string ArchiveOf(const std::vector<std::pair<std::wstring, std::string>> &entries) {
  OLBIN::MGLArchiveFile::Directory layout;
  for (const auto &entry : entries) {
    // Value-initialized, so the fields not set below are zero.
    OLBIN::MGLArchiveEntryRecord record{};
    record.nAttribute = 0x20;
    layout.AddEntry(entry.first.c_str(), record, nullptr);
  }
  SSystem::SSmartBuffer file;
  OLBIN::MGLArchiveFile archive;
  EXPECT_EQ(archive.Open(&file, false, 0x85, &layout), 0);
  for (const auto &entry : entries) {
    EXPECT_EQ(archive.BeginWriteEntry(entry.first.c_str(), nullptr, true), 0);
    EXPECT_EQ(archive.Write(entry.second.data(), entry.second.size()), entry.second.size());
    EXPECT_EQ(archive.EndWriteEntry(), 0);
  }
  // Closing comes before the buffer is measured and copied, so that whatever Close still writes is
  // part of the result.
  EXPECT_EQ(archive.Close(), 0);
  std::string bytes(file.GetLength(), '\0');
  // Writing has moved the position, so the read has to begin at the start again.
  file.Seek(0, SSystem::SeekBegin);
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

// While a document is read, the file that holds it (the archive, or the plain stream) is
// listed among the manager's Calmeth file sources, so that scene scripts compiled during the
// read open their included files through it; the list is as before once the read is over.
TEST(SceneDocument, TheFileBeingReadIsACalmethSourceForTheRead) {
  // Overriding ReadSceneXML gives a look at the manager's list in the middle of LoadStream, the
  // only time the entry is there. The base class then does the actual reading.
  struct ListingComposer : S3DSceneComposer {
    using S3DSceneComposer::S3DSceneComposer;
    std::vector<bool> listedSourceWhileReading;
    uint32_t ReadSceneXML(const SSystem::SXMLDocument &node, const wchar_t *folder) override {
      const auto &sources = GetManager()->GetCalmethFileSources();
      // The size is tested first, so an empty list gives false without touching element 0.
      listedSourceWhileReading.push_back(sources.size() == 1 && sources[0] == GetCurrentFileSource());
      return S3DSceneComposer::ReadSceneXML(node, folder);
    }
  };
  const std::string plain = "<scene><assets/></scene>";
  const std::string archive = ArchiveOf({{L"__default.xmlprs", plain}});
  for (const std::string *bytes : {&plain, &archive}) {
    S3DCompositionManager manager;
    ListingComposer composer(&manager);
    // The memory file wants writable bytes and the originals are const, so each round works on a
    // copy.
    std::string copy = *bytes;
    SSystem::SMemoryReferenceFile file(copy.data(), copy.size());
    ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
    // A list of exactly one true also shows that the document was read once, not once for the
    // archive and again for its entry.
    EXPECT_EQ(composer.listedSourceWhileReading, std::vector<bool>{true}) << (bytes == &plain ? "plain" : "archive");
    EXPECT_TRUE(manager.GetCalmethFileSources().empty());
    EXPECT_EQ(composer.GetCurrentFileSource(), nullptr);
  }
}

// One composition gives odd values on purpose and the other leaves nearly everything out, so
// together they show conversion, limits and defaults. The unknown element "other" is not counted
// as a composition.
TEST(SceneDocument, CompositionsReadTheirAttributesAndFrameIntervals) {
  S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  ASSERT_EQ(LoadText(composer,
                     "<scene><compositions>"
                     "<composition id=\"main\" frames_per_sec=\"30\" frame_scale=\"1\" fill_back_color=\"TRUE\""
                     " back_color=\"FF000000\" screen_width=\"640\" total_frames=\"-5\"><space id=\"root\"/></composition>"
                     "<composition id=\"still\" enable_fog=\"true\"/>"
                     "<other id=\"x\"/>"
                     "</compositions></scene>"),
            0u);
  S3DSceneComposer::CompositionInfo *main = composer.FindCompositionInfo(L"main", false);
  ASSERT_NE(main, nullptr);
  // 1000 ms divided by 30 is 33.3, cut to 33.
  EXPECT_EQ(main->FrameInterval(), 33u);
  // Only the spelling matters here: "TRUE" in capitals reads as false, while the lower-case "true"
  // of enable_fog below is accepted. Left out, as in "still", the flag is true.
  EXPECT_FALSE(main->fillBackColor);
  EXPECT_EQ(main->backColor, 0xFF000000u);
  EXPECT_EQ(main->screenWidth, 640);
  // The height is not in the document, so this is the starting value; the width beside it was
  // read.
  EXPECT_EQ(main->screenHeight, 720);
  // A negative length is raised to 0.
  EXPECT_EQ(main->totalFrames, 0);
  EXPECT_EQ(Utf8(main->space.GetAttrString(L"id")), "root");
  S3DSceneComposer::CompositionInfo *still = composer.FindCompositionInfo(L"still", false);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->framesPerSecond, 0u);  // absent: 0, not the starting 60
  // A rate of 0 gives an interval of 0 rather than a division by zero.
  EXPECT_EQ(still->FrameInterval(), 0u);
  EXPECT_TRUE(still->fogEnabled);
  EXPECT_TRUE(still->fillBackColor);
  EXPECT_EQ(composer.GetCompositionCount(), 2u);
  EXPECT_EQ(composer.FindCompositionInfo(L"x", true), nullptr);
}

// A file that gives the rate and leaves the scale out plays at that rate.
TEST(SceneDocument, ACompositionWithoutAFrameScalePlays) {
  S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  ASSERT_EQ(LoadText(composer, "<scene><compositions><composition id=\"main\" frames_per_sec=\"60\" total_frames=\"100\">"
                               "<space id=\"\"/></composition></compositions></scene>"),
            0u);
  S3DSceneComposer::CompositionInfo *main = composer.FindCompositionInfo(L"main", false);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->frameScale, 1u);
  // 1000 / 60 is 16.67, cut to 16; a scale of 1 leaves it unchanged.
  EXPECT_EQ(main->FrameInterval(), 16u);
  std::unique_ptr<S3DSceneComposer::Composition> composition(composer.CreateComposition(main, nullptr, 0));
  ASSERT_NE(composition, nullptr);
  composition->Play();
  // Three intervals make 48 ms, enough to carry the position past frame 1. The test asks only for
  // that and not for an exact frame.
  composition->Update(nullptr, 16 * 3);
  EXPECT_GT(composition->GetCurrentFrame(), 1.0);
}

// Two kinds of bad input are told apart. A text that does not parse is refused before anything is
// cleared, whereas a well-formed document with another root has already replaced the content by
// the time 1 is returned.
TEST(SceneDocument, ARootOtherThanSceneEmptiesAndABrokenDocumentKeepsTheContent) {
  S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  const std::string scene = "<scene><compositions><composition id=\"a\"/></compositions></scene>";
  ASSERT_EQ(LoadText(composer, scene), 0u);
  // The closing tag lacks its last bracket, so the parser fails at the very end of the text.
  EXPECT_NE(LoadText(composer, "<scene><compositions></scene"), 0u);
  EXPECT_NE(composer.FindCompositionInfo(L"a", false), nullptr);
  EXPECT_EQ(LoadText(composer, "<stage><compositions><composition id=\"a\"/></compositions></stage>"), 1u);
  EXPECT_EQ(composer.GetCompositionCount(), 0u);
  // Reading twice replaces rather than doubles.
  ASSERT_EQ(LoadText(composer, scene), 0u);
  ASSERT_EQ(LoadText(composer, scene), 0u);
  EXPECT_EQ(composer.GetCompositionCount(), 1u);
}

// A scene file of more bytes than the file bound, or of more start tags than the parsed bound has
// room for nodes, is no scene: the composer keeps what it held.
TEST(SceneDocument, AFileOrATreePastItsBoundIsNoScene) {
  S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  const std::string head = "<scene><compositions><composition id=\"a\"/>";
  const std::string tail = "</compositions></scene>";
  ASSERT_EQ(LoadText(composer, head + tail), 0u);
  std::string padded = head + tail;
  // Blanks after the root element are legal XML, so the one byte past the bound is the only reason
  // left for refusing this text.
  padded.resize(S3DSceneComposer::kMaxSceneFileBytes + 1, ' ');
  EXPECT_EQ(LoadText(composer, padded), 1u);
  // The number of whole nodes that fit into the bound. The elements of "head" come on top of them,
  // so the tree needs more room than the bound allows even after the division has rounded down.
  const uint64_t nodes = S3DSceneComposer::kMaxSceneParsedBytes / sizeof(SSystem::SXMLDocument);
  std::string many = head;
  for (uint64_t i = 0; i < nodes; ++i) many += "<c/>";
  EXPECT_EQ(LoadText(composer, many + tail), 1u);
  // Checked once after both refusals: "a" from the first load has survived each of them.
  EXPECT_NE(composer.FindCompositionInfo(L"a", false), nullptr);
}

TEST(SceneDocument, AnEmptyComposerWritesFourEmptySections) {
  S3DSceneComposer composer(nullptr);
  // The expected tree is built in a function called on the spot. Its element is static so that the
  // returned pointer stays valid after the call, and the order of the four tags is part of the
  // comparison.
  EXPECT_EQ(Written(composer), composer_test::XmlText(*[] {
              static SSystem::SXMLDocument expected;
              expected.type = SSystem::SXMLDocument::xmlTag;
              expected.SetTag(L"scene");
              for (const wchar_t *tag : {L"imports", L"assets", L"styles", L"compositions"}) expected.AddElement(tag);
              return &expected;
            }()));
}

// Four styles in two sections leave a single one: the second "s" replaces the first, the light has
// no style_id to be filed under, and the second section is not read.
TEST(SceneDocument, StylesKeepTheFirstSectionAndTheLastOfAnId) {
  S3DSceneComposer composer(nullptr);
  ASSERT_EQ(LoadText(composer,
                     "<scene><styles><model style_id=\"s\" n=\"1\"/><model style_id=\"s\" n=\"2\"/><light n=\"3\"/>"
                     "</styles><styles><model style_id=\"t\"/></styles></scene>"),
            0u);
  EXPECT_EQ(composer.GetStyleCount(), 1u);
  ASSERT_NE(composer.FindStyle(L"s"), nullptr);
  EXPECT_EQ(Utf8(composer.FindStyle(L"s")->GetAttrString(L"n")), "2");
  EXPECT_EQ(composer.FindStyle(L"t"), nullptr);

  // Written and read again: the same style and compositions.
  const std::string first = Written(composer);
  S3DSceneComposer again(nullptr);
  ASSERT_EQ(LoadText(again, first), 0u);
  // Comparing the second written text with the first shows that writing and reading again loses
  // nothing the composer writes.
  EXPECT_EQ(Written(again), first);
}

// A plain file puts its folder in front of the asset directory, "F" and "data" giving "F\data".
// For an archive the directory stays "data" although the same folder is passed, as its files lie
// inside the archive.
TEST(SceneDocument, TheBaseDirectoryJoinsTheFolderOfAPlainFileOnly) {
  S3DSceneComposer fromFile(nullptr);
  ASSERT_EQ(LoadText(fromFile, "<scene assets_base_dir=\"data\"><assets/></scene>", L"F"), 0u);
  EXPECT_EQ(Utf8(fromFile.GetBaseDirectory()), "F\\data");
  // Written relative to the folder it is saved in.
  EXPECT_NE(Written(fromFile, L"F").find("assets_base_dir=\"data\""), std::string::npos);

  std::string archive = ArchiveOf({{L"__default.xmlprs", "<scene assets_base_dir=\"data\"><assets/></scene>"}});
  S3DSceneComposer fromArchive(nullptr);
  ASSERT_EQ(LoadText(fromArchive, archive, L"F"), 0u);
  EXPECT_EQ(Utf8(fromArchive.GetBaseDirectory()), "data");

  // An archive without the scene entry leaves what was loaded.
  ASSERT_EQ(LoadText(fromArchive, "<scene><compositions><composition id=\"kept\"/></compositions></scene>"), 0u);
  std::string other = ArchiveOf({{L"other.xml", "<scene/>"}});
  // The archive opens but holds no "__default.xmlprs", so the load fails before the earlier scene
  // is cleared.
  EXPECT_EQ(LoadText(fromArchive, other), 1u);
  EXPECT_NE(fromArchive.FindCompositionInfo(L"kept", false), nullptr);
}

// Imports whose files are missing keep their entries, and the file written from the composer
// names them as the document did, relative to the asset directory.
TEST(SceneDocument, ImportsThatDoNotOpenAreWrittenBackAsGiven) {
  S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  ASSERT_EQ(LoadText(composer,
                     "<scene assets_base_dir=\"data\"><imports><import src=\"models\\missing.xml\"/>"
                     "<import src=\"\"/><import/><import src=\"..\\shared\\.\\gone.xml\"/></imports></scene>",
                     L"F"),
            0u);
  // Of four import elements two remain; the one with an empty "src" and the one without the
  // attribute get no entry.
  ASSERT_EQ(composer.GetImportCount(), 2u);
  const std::string written = Written(composer, L"F");
  EXPECT_NE(written.find("<import src=\"models\\missing.xml\"/>"), std::string::npos) << written;
  // The "." step is dropped from the path, while the leading ".." is kept because it leads out of
  // the asset directory.
  EXPECT_NE(written.find("<import src=\"..\\shared\\gone.xml\"/>"), std::string::npos) << written;

  // Read from an archive the directory is "data" alone; the import comes back as it was.
  const std::string archive = ArchiveOf(
      {{L"__default.xmlprs", "<scene assets_base_dir=\"data\"><imports><import src=\"x.xml\"/></imports></scene>"}});
  S3DSceneComposer fromArchive(&manager);
  // No folder is given here, neither for reading nor for writing, so the path must come back
  // without "data" in front of it.
  ASSERT_EQ(LoadText(fromArchive, archive), 0u);
  const std::string rewritten = Written(fromArchive);
  EXPECT_NE(rewritten.find("<import src=\"x.xml\"/>"), std::string::npos) << rewritten;
}

// The cache goes by file name alone and ignores case and folder: "a\Scene.xml" and "b\scene.xml"
// both have the key "scene.xml", so the second import gets the scene read for the first.
TEST(SceneDocument, ImportsOfOneFileNameShareOneCachedComposer) {
  S3DCompositionManager manager;
  MemoryFolder folder;
  folder.files[L"a\\Scene.xml"] = "<scene><compositions><composition id=\"fromA\"/></compositions></scene>";
  folder.files[L"b\\scene.xml"] = "<scene><compositions><composition id=\"fromB\"/></compositions></scene>";
  S3DSceneComposer composer(&manager);
  composer.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadText(composer,
                     "<scene><compositions><composition id=\"top\"/></compositions>"
                     "<imports><import src=\"a\\Scene.xml\"/><import src=\"b\\scene.xml\"/>"
                     "<import src=\"missing.xml\"/><import/></imports></scene>"),
            0u);
  // The element without "src" makes no entry, but the file that cannot be found does, with a null
  // composer.
  ASSERT_EQ(composer.GetImportCount(), 3u);
  S3DSceneComposer *a = composer.GetImportAt(0)->composer;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(composer.GetImportAt(1)->composer, a);
  EXPECT_EQ(composer.GetImportAt(2)->composer, nullptr);
  // One use for each of the two entries that share it.
  EXPECT_EQ(a->GetUseCount(), 2);
  EXPECT_EQ(manager.GetCacheCount(), 1u);
  EXPECT_NE(composer.FindCompositionInfo(L"fromA", true), nullptr);
  // With false the search stays in the composer's own compositions; with true, as above, it also
  // looks into the imports.
  EXPECT_EQ(composer.FindCompositionInfo(L"fromA", false), nullptr);
  SSystem::SStringArray ids;
  composer.ListCompositionIDs(ids, true);
  EXPECT_EQ(ids.GetLength(), 3u);  // top, then fromA through each of the two entries
  EXPECT_NE(Written(composer).find("src=\"missing.xml\""), std::string::npos);
  composer.ClearScene();
  // Clearing the scene gave back both uses, after which the manager dropped the cached composer;
  // "a" must not be used from here on.
  EXPECT_EQ(manager.GetCacheCount(), 0u);
}

// The top scene imports a.xml, which imports b.xml, which asks for a.xml again. That last request
// gets an entry without a composer, and so the chain ends instead of reading forever.
TEST(SceneDocument, ACycleOfImportsEndsWithAnEntryWithoutComposer) {
  S3DCompositionManager manager;
  MemoryFolder folder;
  folder.files[L"a.xml"] =
      "<scene><imports><import src=\"b.xml\"/></imports><compositions><composition id=\"A\"/></compositions></scene>";
  folder.files[L"b.xml"] =
      "<scene><imports><import src=\"a.xml\"/></imports><compositions><composition id=\"B\"/></compositions></scene>";
  S3DSceneComposer composer(&manager);
  composer.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadText(composer, "<scene><imports><import src=\"a.xml\"/></imports></scene>"), 0u);
  S3DSceneComposer *a = composer.GetImportAt(0)->composer;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->GetImportCount(), 1u);
  S3DSceneComposer *b = a->GetImportAt(0)->composer;
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetImportCount(), 1u);
  EXPECT_EQ(b->GetImportAt(0)->composer, nullptr);  // a.xml was still being read
  EXPECT_NE(b->FindCompositionInfo(L"B", true), nullptr);
  // The search and the list go one import deep: b's compositions are not the top scene's.
  EXPECT_NE(composer.FindCompositionInfo(L"A", true), nullptr);
  // "B" is two imports away from the top scene, so it is not found here, although b itself finds
  // it above.
  EXPECT_EQ(composer.FindCompositionInfo(L"B", true), nullptr);
  SSystem::SStringArray ids;
  composer.ListCompositionIDs(ids, true);
  ASSERT_EQ(ids.GetLength(), 1u);
  EXPECT_STREQ(ids.items[0]->GetWideCharArray(), L"A");
}

// A scene already in the cache is loaded a second time from the text that names its own file. The
// import must not be answered with the composer that is being read, since it would then hold a use
// on itself.
TEST(SceneDocument, ACachedSceneReadAgainDoesNotImportItself) {
  S3DCompositionManager manager;
  MemoryFolder folder;
  folder.files[L"self.xml"] = "<scene><imports><import src=\"self.xml\"/></imports></scene>";
  S3DSceneComposer composer(&manager);
  composer.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadText(composer, "<scene><imports><import src=\"self.xml\"/></imports></scene>"), 0u);
  S3DSceneComposer *cached = composer.GetImportAt(0)->composer;
  ASSERT_NE(cached, nullptr);
  // With the folder set, self.xml could be opened, so the null composer below does not come from
  // an absent file.
  cached->SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadText(*cached, folder.files[L"self.xml"]), 0u);
  ASSERT_EQ(cached->GetImportCount(), 1u);
  EXPECT_EQ(cached->GetImportAt(0)->composer, nullptr);
  // Still the one use of the top scene. A second one taken by the scene itself would keep it in
  // the cache after ClearScene.
  EXPECT_EQ(cached->GetUseCount(), 1);
  composer.ClearScene();
  EXPECT_EQ(manager.GetCacheCount(), 0u);
}

// The part after the last separator is taken, with either kind of slash. Only B becomes small in
// "ÄB", as the accented letter is left alone, and a null path gives an empty key.
TEST(SceneDocument, ImportKeysAreFileNamesInSmallLetters) {
  struct Row {
    const wchar_t *path;
    const char *key;
  } rows[] = {{L"Data\\Scenes\\Title.XML", "title.xml"}, {L"Title", "title"}, {L"a/B.xml", "b.xml"},
              {L"ÄB", "Äb"}, {nullptr, ""}};
  for (const Row &row : rows) EXPECT_EQ(Utf8(MovenaGL::MakeImportKey(row.path)), row.key) << row.key;
}

// Seeds of the scene file fuzz target, written by our own writers: a scene with every section
// as plain XML and as an archive entry. RUXAL_WRITE_COMPOSER_FUZZ_SEEDS=1 writes them into
// tests/fuzz/corpus/scene_file/ (files named gen_*); tools/make_fuzz_corpora.sh runs it.
TEST(SceneFileFuzzSeeds, EverySectionReadsBackFromXmlAndArchive) {
  const std::string scene =
      "<scene assets_base_dir=\"data\"><imports><import src=\"import.xml\"/><import src=\"none.xml\"/></imports>"
      "<assets><folder id=\"dir\" path=\"p\"/><binary id=\"b\" src=\"assets.xml\"><options flag=\"1\"/></binary>"
      "<pose_lib id=\"made\"><options proc_id=\"atlas_texture\"/></pose_lib></assets>"
      "<styles><model style_id=\"s\"><position value=\"1 2 3\"/></model></styles>"
      "<compositions><composition id=\"main\" frames_per_sec=\"30\" frame_scale=\"1\">"
      "<space id=\"root\"><position value=\"1 2 3\"/><children><space id=\"a\"><children><item id=\"box\"/>"
      "<item id=\"box\"><transparency value=\"0\"><sequencer><keyframe frame=\"0\" value=\"0\"/>"
      "<keyframe frame=\"10\" value=\"1\"/></sequencer></transparency></item><item id=\"\"/></children></space>"
      "<space id=\"\"><space_ignore value=\"true\"/><children/></space></children></space></composition>"
      "<composition id=\"main\"/></compositions></scene>";
  S3DCompositionManager manager;
  S3DSceneComposer composer(&manager);
  ASSERT_EQ(LoadText(composer, scene), 0u);
  const std::string written = Written(composer);
  // Both compositions are called "main" and both are kept, unlike styles, where a repeated id
  // replaces the earlier one.
  EXPECT_EQ(composer.GetCompositionCount(), 2u);
  EXPECT_EQ(composer.GetImportCount(), 2u);
  // The written scene serves as the main entry and as import.xml too, so the import can be opened
  // from within the archive, and the imported scene again names its own file.
  const std::string archive = ArchiveOf({{L"__default.xmlprs", written}, {L"import.xml", written}});
  S3DSceneComposer fromArchive(&manager);
  ASSERT_EQ(LoadText(fromArchive, archive), 0u);
  EXPECT_EQ(fromArchive.GetCompositionCount(), 2u);
  EXPECT_EQ(fromArchive.GetStyleCount(), 1u);

  const char *flag = std::getenv("RUXAL_WRITE_COMPOSER_FUZZ_SEEDS");
  // Returning here leaves the checks above in force for a normal run and skips only the writing.
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  // The first element spells out the pair type because a list of bare braces has none to deduce;
  // the second then converts to it. The names lead to gen_scene.xml and gen_scene_archive.
  for (const auto &[name, bytes] : {std::pair<std::string, std::string>{"scene.xml", written},
                                    {"scene_archive", archive}}) {
    const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/scene_file/gen_" + name;
    // Binary mode keeps the archive bytes unchanged on platforms that translate line ends in text
    // mode.
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
  }
}

}  // namespace
