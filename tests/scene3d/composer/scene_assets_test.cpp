/*
 * Feeds small scene texts to a composer from memory and checks the asset table they leave behind,
 * then how the composer looks for files and passes on trace text. A fake folder stands in as the
 * current file source and logs the paths it is asked for, while a derived composer collects
 * messages and counts image loads. Resource procedures are played by a stub that answers "not
 * ready" a set number of times, so that the number of build calls shows how often the composer
 * retried. Most tests set the file source first, load a text, and then look records up by id in
 * the table.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/mgl_archive_file.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/resource/s3d_resource_procedure.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"
#include "tests/system/file_test_support.h"

namespace {

using composer_test::Utf8;
using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DModelPoseLibrary;
using MovenaGL::S3DSceneComposer;
using Assets = S3DSceneComposer::ResourceAssets;

// Files by path; every file handed out opens further files from the same folder.
class MemoryFolder : public SSystem::SMemoryReferenceFile {
 public:
  MemoryFolder() = default;
  // A handed-out file keeps a plain pointer to its root and sends its own OpenFile calls there, so
  // the root folder must outlive the files it gave out.
  MemoryFolder(MemoryFolder *root, std::string &bytes)
      : SSystem::SMemoryReferenceFile(bytes.data(), bytes.size()), root_(root) {}
  std::map<std::wstring, std::string> files;
  // Filled on the root only, in the order of the requests, and misses are logged too.
  std::vector<std::wstring> asked;
  // Paths are compared exactly, so letter case and the kind of separator matter. A hit returns a
  // new object that the caller has to delete, and a miss returns null.
  SSystem::SFileInterface *OpenFile(const wchar_t *path, uint64_t) override {
    MemoryFolder *root = root_ != nullptr ? root_ : this;
    root->asked.emplace_back(path);
    auto it = root->files.find(path);
    return it == root->files.end() ? nullptr : new MemoryFolder(root, it->second);
  }

 private:
  // Null marks the folder itself; files opened from it carry the folder's address, also when they
  // were opened through another file.
  MemoryFolder *root_ = nullptr;
};

// Builds after a number of "not ready" answers; counts its calls.
class WaitingProcedure : public S3DSceneComposer::ResourceProcedure {
 public:
  // The counter belongs to the caller and must live as long as the procedure, because
  // BuildResource writes through the pointer.
  WaitingProcedure(int waits, int *calls) : waits_(waits), calls_(calls) {}
  void AttachComposer(S3DSceneComposer *composer) override { composer_ = composer; }
  // The present count is passed as the fallback, so options without "waits" are meant to leave the
  // constructor's number in place.
  void ReadXML(const SSystem::SXMLDocument &element) override {
    waits_ = static_cast<int>(element.GetAttrInteger(L"waits", waits_));
  }
  // Writes the count as it stands now, not as it was read: BuildResource lowers it on each call,
  // so after a first build from 0 this would write -1.
  void WriteXML(SSystem::SXMLDocument &element) override {
    element.SetAttrString(L"proc_id", L"waiting");
    element.SetAttrInteger(L"waits", waits_);
  }
  uint32_t BuildResource(BSLObject *&result, Assets &) override {
    // Counted before the readiness check, so "not ready" answers are included in the total.
    ++*calls_;
    // The comparison uses the value before the decrement. With 2 waits the calls see 2, 1 and 0,
    // which gives two "not ready" answers and an object on the third call.
    if (waits_-- > 0) return kNotReady;
    result = new S3DModelPoseLibrary();
    return 0;
  }
  S3DSceneComposer *composer_ = nullptr;

 private:
  int waits_;
  int *calls_;
};

class ProcedureManager : public S3DCompositionManager {
 public:
  int calls = 0;
  // Knows a single name and answers null for others. The procedures share this manager's counter,
  // so a manager has to be declared before the composer that uses it and thus be destroyed after
  // it.
  S3DSceneComposer::ResourceProcedure *CreateProcedure(const wchar_t *name) override {
    if (SSystem::CompareWideText(name, L"waiting") != 0) return nullptr;
    return new WaitingProcedure(0, &calls);
  }
};

// Keeps messages and counts the loader calls.
class RecordingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  std::vector<std::string> messages;
  int imageLoads = 0;
  // Does not call the base class; source, line and line text are dropped, and a null message is
  // kept as an empty text.
  void ReportError(const wchar_t *message, const wchar_t *, int64_t, const wchar_t *) override {
    messages.push_back(Utf8(SSystem::SString(message != nullptr ? message : L"")));
  }
  // Answering null keeps image decoding out of these tests: the record exists, but no object comes
  // from the loader.
  BSLObject *LoadImageResource(Assets &, const wchar_t *, const wchar_t *, const wchar_t *,
                               const SSystem::SXMLDocument *) override {
    ++imageLoads;
    return nullptr;
  }
};

// Taking the text by value gives the memory file a writable buffer that stays alive until
// LoadStream has returned.
uint32_t LoadText(S3DSceneComposer &composer, std::string text) {
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  return composer.LoadStream(&file, nullptr);
}

// The result points into the written document, so it is valid only while that document lives, and
// callers check it for null before use.
const SSystem::SXMLDocument *AssetsOf(SSystem::SXMLDocument &written) {
  return written.FindElement(SSystem::SXMLDocument::xmlTag, L"assets");
}

// Seven records cover an empty source, a loader without a result, an unknown tag, a good file, an
// empty file, an absent file and a repeated id. What they share is that the record can be found
// afterwards, with or without an object.
TEST(SceneAssets, RecordsAreRegisteredWhetherOrNotTheirLoaderRan) {
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"data\\blob.bin"] = "abc";
  folder.files[L"data\\empty.bin"] = "";
  // Set before the load, since the binaries are opened while the document is being read.
  composer.SetCurrentFileSource(&folder);
  ASSERT_EQ(LoadText(composer,
                     "<scene assets_base_dir=\"data\"><assets>"
                     "<image id=\"nothing\" src=\"\"/>"
                     "<image id=\"pic\" src=\"pic.png\"/>"
                     "<imagee id=\"typo\" src=\"x\"/>"
                     "<binary id=\"blob\" src=\"blob.bin\"/>"
                     "<binary id=\"empty\" src=\"empty.bin\"/>"
                     "<binary id=\"gone\" src=\"gone.bin\"/>"
                     "<binary id=\"blob\" src=\"./blob.bin\" path=\"second\"/>"
                     "</assets></scene>"),
            0u);
  Assets &table = composer.GetResourceAssets();
  EXPECT_EQ(composer.imageLoads, 1);  // the empty "src" calls no loader
  ASSERT_NE(table.FindResource(L"nothing"), nullptr);
  EXPECT_EQ(table.FindResource(L"nothing")->GetObject(), nullptr);
  ASSERT_NE(table.FindResource(L"pic"), nullptr);
  // The stored source already has the asset directory in front: "data" and "pic.png" give
  // "data\pic.png".
  EXPECT_EQ(Utf8(table.FindResource(L"pic")->source), "data\\pic.png");
  ASSERT_NE(table.GetBinary(L"blob"), nullptr);
  EXPECT_EQ(table.GetBinary(L"blob")->GetLength(), 3u);
  EXPECT_EQ(Utf8(table.FindResource(L"blob")->path), "second");  // the later record replaced it
  // A file of zero bytes still yields a binary object, which tells it apart from "gone", where the
  // lookup gives null.
  ASSERT_NE(table.GetBinary(L"empty"), nullptr);
  EXPECT_EQ(table.GetBinary(L"empty")->GetLength(), 0u);
  EXPECT_EQ(table.GetBinary(L"gone"), nullptr);
  // Seven records make six entries because the second "blob" takes the place of the first; the
  // unknown "typo" and the unopened "gone" are counted.
  EXPECT_EQ(table.GetEntryCount(), 6u);
  // The comparison covers order and number, so it also shows that the image without a result and
  // the empty source were not reported here.
  EXPECT_EQ(composer.messages,
            (std::vector<std::string>{"imagee : 未定義のアセット種別です", "data\\gone.bin : 開けませんでした"}));

  // Written back: a failed load keeps its "src".
  SSystem::SXMLDocument written;
  ASSERT_EQ(composer.WriteSceneXML(written, nullptr, nullptr), 0u);
  const SSystem::SXMLDocument *assets = AssetsOf(written);
  ASSERT_NE(assets, nullptr);
  const SSystem::SXMLDocument *gone = nullptr;
  for (uint32_t i = 0; i < assets->GetChildCount(); ++i) {
    if (Utf8(assets->GetChildAt(i)->GetAttrString(L"id")) == "gone") gone = assets->GetChildAt(i);
  }
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(Utf8(gone->tag), "binary");
  // The asset directory is taken off again on writing, so "data\gone.bin" comes back as the
  // "gone.bin" of the document.
  EXPECT_EQ(Utf8(gone->GetAttrString(L"src")), "gone.bin");
}

// Each row gives the number of "not ready" answers, whether an object arrives, and the build calls
// expected. Ten waits need eleven calls, the first build and ten retries, and just succeed; with
// eleven waits the same eleven calls are all used up and the resource stays pending.
TEST(SceneAssets, ProceduresGetTenRetryRounds) {
  struct Row {
    int waits;
    bool delivered;
    int calls;
  } rows[] = {{0, true, 1}, {1, true, 2}, {10, true, 11}, {11, false, 11}};
  for (const Row &row : rows) {
    // A new manager for each row starts the call counter at 0 again.
    ProcedureManager manager;
    S3DSceneComposer composer(&manager);
    // The load is expected to return 0 in all rows: neither a procedure that never gets ready nor
    // an unknown procedure name makes the scene fail.
    ASSERT_EQ(LoadText(composer, "<scene><assets><pose_lib id=\"p\"><options proc_id=\"waiting\" waits=\"" +
                                     std::to_string(row.waits) + "\"/></pose_lib>"
                                     "<pose_lib id=\"q\"><options proc_id=\"unknown\"/></pose_lib></assets></scene>"),
              0u);
    Assets &table = composer.GetResourceAssets();
    S3DSceneComposer::ResourceContainer *p = table.FindResource(L"p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(manager.calls, row.calls) << row.waits;
    EXPECT_EQ(table.GetPoseLibrary(L"p") != nullptr, row.delivered) << row.waits;
    EXPECT_EQ(p->procedurePending, !row.delivered) << row.waits;
    // A delivered library is also listed in the table's shared pose library, while a pending one
    // adds nothing to it.
    EXPECT_EQ(table.poseLibrary.GetReferenceLibraryCount(), row.delivered ? 1u : 0u) << row.waits;
    // "unknown" gets null from CreateProcedure, yet its record is registered and merely has no
    // procedure.
    EXPECT_EQ(table.FindResource(L"q")->procedure, nullptr);
  }
}

// A procedure resource added by a caller reads its options, builds once at once, and either
// delivers its object or stays pending without one.
TEST(SceneAssets, AnAddedProcedureResourceBuildsAtOnceOrStaysPending) {
  struct Row {
    int waits;
    bool delivered;
  } rows[] = {{0, true}, {1, false}};
  for (const Row &row : rows) {
    S3DSceneComposer composer(nullptr);
    SSystem::SXMLDocument options;
    // The element is put together by hand, so its type and tag are set explicitly instead of
    // coming from the parser.
    options.type = SSystem::SXMLDocument::xmlTag;
    options.SetTag(L"options");
    options.SetAttrInteger(L"waits", row.waits);
    int calls = 0;
    auto *procedure = new WaitingProcedure(5, &calls);  // the options' count replaces the 5
    // Zero is returned in both rows, so a caller has to look at procedurePending to learn whether
    // the object is there.
    EXPECT_EQ(composer.AddProcedureResource(L"made", procedure, L"pose_lib", L"here", &options), 0u);
    Assets &table = composer.GetResourceAssets();
    S3DSceneComposer::ResourceContainer *made = table.FindResource(L"made");
    ASSERT_NE(made, nullptr);
    // With one wait the resource is still pending after a single call, so adding it runs no retry
    // rounds, unlike the load of a document.
    EXPECT_EQ(calls, 1) << row.waits;
    EXPECT_EQ(made->procedure, procedure);
    EXPECT_EQ(procedure->composer_, &composer);
    EXPECT_EQ(made->procedurePending, !row.delivered) << row.waits;
    EXPECT_EQ(table.GetPoseLibrary(L"made") != nullptr, row.delivered) << row.waits;
    EXPECT_EQ(Utf8(made->kind), "pose_lib");
    EXPECT_EQ(Utf8(made->path), "here");
  }
}

// The document gives a "src" to both records, and neither comes back: the folder keeps its path,
// and the built resource keeps the options that name its procedure.
TEST(SceneAssets, FoldersAndProcedureRecordsAreWrittenWithoutSource) {
  ProcedureManager manager;
  S3DSceneComposer composer(&manager);
  ASSERT_EQ(LoadText(composer, "<scene><assets><folder id=\"dir\" src=\"ignored\" path=\"p\"/>"
                               "<pose_lib id=\"made\" src=\"x.pose\"><options proc_id=\"waiting\" waits=\"0\"/></pose_lib>"
                               "</assets></scene>"),
            0u);
  SSystem::SXMLDocument written;
  ASSERT_EQ(composer.WriteSceneXML(written, nullptr, nullptr), 0u);
  const SSystem::SXMLDocument *assets = AssetsOf(written);
  ASSERT_NE(assets, nullptr);
  ASSERT_EQ(assets->GetChildCount(), 2u);
  const SSystem::SXMLDocument *folderRecord = assets->GetChildAt(0);
  EXPECT_EQ(Utf8(folderRecord->tag), "folder");
  EXPECT_EQ(folderRecord->FindAttrText(L"src"), nullptr);
  EXPECT_EQ(Utf8(folderRecord->GetAttrString(L"path")), "p");
  const SSystem::SXMLDocument *made = assets->GetChildAt(1);
  EXPECT_EQ(made->FindAttrText(L"src"), nullptr);
  const SSystem::SXMLDocument *options = made->FindElement(SSystem::SXMLDocument::xmlTag, L"options");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(Utf8(options->GetAttrString(L"proc_id")), "waiting");
}

// One good file and three that fail in different ways: a scene without assets, a text that does
// not parse, and a path the folder does not hold.
TEST(SceneAssets, AnAssetsFileJoinsItsPathsAndNeedsASceneWithAssets) {
  RecordingComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"extra.xml"] = "<scene><assets><folder id=\"f\" path=\"sub\"/></assets></scene>";
  folder.files[L"noassets.xml"] = "<scene/>";
  folder.files[L"broken.xml"] = "<scene><assets><binary id=\"b\" src=></assets></scene>";
  composer.SetCurrentFileSource(&folder);
  Assets &table = composer.GetResourceAssets();
  EXPECT_EQ(composer.LoadAssetsFile(table, L"extra.xml"), 0u);
  ASSERT_NE(table.FindResource(L"f"), nullptr);
  // The name of the assets file itself becomes the front part of the path, so "sub" inside
  // "extra.xml" turns into "extra.xml\sub".
  EXPECT_EQ(Utf8(table.FindResource(L"f")->path), "extra.xml\\sub");
  for (const wchar_t *path : {L"noassets.xml", L"broken.xml", L"none.xml"}) {
    EXPECT_EQ(composer.LoadAssetsFile(table, path), 1u) << Utf8(SSystem::SString(path));
  }
  // Only "f" is left: the failed files added nothing, not even the record "b" of the broken one.
  EXPECT_EQ(table.GetEntryCount(), 1u);
}

TEST(ComposerFiles, TheFileSourceComesFirstAndTheFileNameAloneLast) {
  S3DSceneComposer composer(nullptr);
  MemoryFolder folder;
  folder.files[L"pic.png"] = "x";
  composer.SetCurrentFileSource(&folder);
  composer.SetBaseDirectory(L"base");
  std::unique_ptr<SSystem::SFileInterface> file(composer.OpenFile(L"deep\\dir\\pic.png"));
  ASSERT_NE(file, nullptr);
  // The base directory "base" does not appear in what the file source is asked. This check has to
  // stand before the next OpenFile call, which would lengthen the log.
  EXPECT_EQ(folder.asked, (std::vector<std::wstring>{L"deep\\dir\\pic.png", L"pic.png"}));
  EXPECT_EQ(composer.OpenFile(L"nowhere.png"), nullptr);
}

// The file source, the base folder's path and the plain path through the system, then the file
// name alone the same two ways: each step is asked only when the ones before found nothing.
TEST(ComposerFiles, EachPlaceIsAskedInTurnUntilOneOpens) {
  const std::vector<std::wstring> order{L"deep\\pic.png", L"system:base\\deep\\pic.png",
                                        L"system:deep\\pic.png", L"pic.png", L"system:pic.png"};
  // The last round, with opensAt equal to the size of the list, is the one where no place has the
  // file and the result must be null.
  for (size_t opensAt = 0; opensAt <= order.size(); ++opensAt) {
    MemoryFolder folder;
    ruxal_test::FakeEnvironment environment;
    std::string bytes = "x";
    environment.open = [&](const wchar_t *path, uint64_t) -> SSystem::SFileInterface * {
      // System requests go into the folder's own log with a prefix, so a single list shows the
      // order across both sources.
      folder.asked.push_back(L"system:" + std::wstring(path));
      if (opensAt < order.size() && folder.asked.back() == order[opensAt]) {
        return new SSystem::SMemoryReferenceFile(bytes.data(), bytes.size());
      }
      return nullptr;
    };
    // Names without the "system:" prefix are served by the folder, the others by the environment
    // above; rfind from position 0 tests for the prefix.
    if (opensAt < order.size() && order[opensAt].rfind(L"system:", 0) != 0) folder.files[order[opensAt]] = "x";
    SSystem::CurrentEnvironment.store(&environment);
    S3DSceneComposer composer(nullptr);
    composer.SetCurrentFileSource(&folder);
    composer.SetBaseDirectory(L"base");
    std::unique_ptr<SSystem::SFileInterface> file(composer.OpenFile(L"deep\\pic.png"));
    // The global pointer is reset before the local environment goes out of scope, so that later
    // code cannot reach it.
    SSystem::CurrentEnvironment.store(nullptr);
    EXPECT_EQ(file != nullptr, opensAt < order.size()) << opensAt;
    // For opensAt 2 the first three places are asked. When nothing opens, min(6, 5) limits the
    // count to the five that exist.
    const size_t askedCount = std::min(opensAt + 1, order.size());
    EXPECT_EQ(folder.asked, std::vector<std::wstring>(order.begin(), order.begin() + askedCount)) << opensAt;
  }
}

// Opening the file directly first shows that it is there and readable, so the null below cannot
// come from an absent file.
TEST(ComposerFiles, APathOutsideTheHostFoldersIsRefused) {
  S3DSceneComposer composer(nullptr);
  // The file exists, but a scene may not reach it.
  FILE *direct = std::fopen("/proc/self/status", "rb");
  ASSERT_NE(direct, nullptr);
  std::fclose(direct);
  EXPECT_EQ(composer.OpenFile(L"/proc/self/status"), nullptr);
  EXPECT_EQ(composer.LoadFile(L"/proc/self/status"), 1u);
}

// Collects SDL's log output while the object lives. SDL holds its address as callback data, so it
// must stay in place until the destructor has put the earlier function back.
class TraceLines {
 public:
  TraceLines() {
    // The earlier function is saved before it is replaced, or the destructor would have nothing to
    // restore.
    SDL_GetLogOutputFunction(&previous_, &previousData_);
    SDL_SetLogOutputFunction(&TraceLines::Write, this);
    // Trace is below SDL's usual threshold, so without this the messages might never reach the
    // callback.
    SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  }
  ~TraceLines() {
    // Priorities return to SDL's defaults, not to values saved by the constructor.
    SDL_ResetLogPriorities();
    SDL_SetLogOutputFunction(previous_, previousData_);
  }
  // SDL needs a plain function with its own calling convention, hence a static member that gets
  // the object back from the user data.
  static void SDLCALL Write(void *self, int, SDL_LogPriority, const char *text) {
    auto *lines = static_cast<TraceLines *>(self);
    // Log calls may come from other threads, so the text is only appended to under the lock.
    std::lock_guard<std::mutex> lock(lines->mutex);
    lines->text += text != nullptr ? text : "";
  }
  std::mutex mutex;
  std::string text;

 private:
  SDL_LogOutputFunction previous_ = nullptr;
  void *previousData_ = nullptr;
};

TEST(ComposerFiles, TraceMessagesPassPercentSignsUnchanged) {
  TraceLines lines;
  S3DSceneComposer composer(nullptr);
  composer.TraceMessage(L"100% %s %d done\n");
  // Write takes this same mutex, so nothing may be logged from this thread while it is held. Being
  // declared last, the lock is released before the composer and the collector are destroyed.
  std::lock_guard<std::mutex> lock(lines.mutex);
  EXPECT_NE(lines.text.find("100% %s %d done"), std::string::npos) << lines.text;
}

}  // namespace
