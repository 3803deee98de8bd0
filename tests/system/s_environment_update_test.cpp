// Application update, game-file preparation and the requirement check of the environment.
#include <gtest/gtest.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "log_capture.h"
#include "system/environment/localized_text.h"
#include "system/environment/s_environment.h"
#include "system/file/archive_services.h"
#include "system/file/crc32_context.h"
#include "system/file/s_file.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/platform/host_dialog.h"
#include "system/platform/memory_status.h"
#include "system/platform/message_box.h"
#include "system/platform/open_url.h"
#include "system/string/s_parser_error_interface.h"
#include "system/update/mgl_setup_file_manager.h"
#include "system/update/version_condition_hooks.h"
#include "tests/support/short_write.h"

namespace {

using ruxal_test::Narrow;
using SSystem::SEnvironment;
using SSystem::SString;

// Null becomes "(null)", so a recorded null caption can be told from an empty one. The text is
// copied into the returned string before the local byte array is destroyed.
std::string Utf8(const wchar_t *text) {
  if (text == nullptr) return "(null)";
  SSystem::SByteArray bytes;
  const char *utf8 = SString(text).GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

// A progress interface that records what it is told and answers questions as set.
class RecordingProgress : public SSystem::SProgressiveUserInterface {
 public:
  void Create() override { ++creates; }
  void Close() override { ++closes; }
  void SetCaption(const wchar_t *caption) override { captions.push_back(Utf8(caption)); }
  void SetMessage(const wchar_t *message) override { messages.push_back(Utf8(message)); }
  // The number of calls matters as well as the values, because it is the clock by which IsCanceled
  // decides.
  void SetStatus(int64_t position, int64_t total) override {
    ++statusCalls;
    lastStatus = {position, total};
  }
  // A negative limit never cancels. With a limit of 3 the answer is false after two status calls
  // and true from the third on, so a test can stop a fetch at a chosen point without timing.
  bool IsCanceled() override { return cancelAtStatus >= 0 && statusCalls >= cancelAtStatus; }
  // Confirmations and error messages both come through here and land in the same list, so a
  // comparison with the whole list also proves that no other box was shown.
  int32_t MessageBox(const wchar_t *message, const wchar_t *caption, uint32_t type) override {
    questions.push_back(Utf8(message));
    questionCaptions.push_back(Utf8(caption));
    types.push_back(type);
    return answer;
  }

  int creates = 0, closes = 0, statusCalls = 0;
  int cancelAtStatus = -1;
  // Questions are accepted unless a test sets another answer.
  int32_t answer = SSystem::kMessageBoxIdOk;
  std::pair<int64_t, int64_t> lastStatus{0, 0};
  std::vector<std::string> captions, messages, questions, questionCaptions;
  std::vector<uint32_t> types;
};

// The bytes depend only on the length and the seed, so a test can rebuild the expected content at
// will. Using the top eight bits of each step gives content in which shifted or lost blocks would
// show up in a comparison.
std::string Bytes(size_t n, char seed) {
  std::string bytes(n, '\0');
  uint32_t x = static_cast<unsigned char>(seed) * 2654435761u + 1;
  for (char &c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Covers the whole string, as the expected checksum of a fetched file does.
uint32_t Crc(const std::string &bytes) { return MovenaCL::CRC32Context::Compute(bytes.data(), bytes.size()); }

// Runs each test with its own environment, made current, and a temporary folder for sources, save
// folder and configuration.
class UpdateTest : public ruxal_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The opener and the current environment are process-wide, so they are set before any
    // configuration is loaded.
    SSystem::DefaultFileOpener.store(&SSystem::GetVirtualURLOpener());
    SSystem::CurrentEnvironment.store(&environment_);
    // Most expected questions are the English texts; tests that want the Japanese ones switch the
    // language themselves.
    SSystem::SetCurrentLanguage(L"en");
  }
  // These settings outlive the fixture. Without putting them back, a later test would run with
  // this one's language, hooks or faked memory size.
  void TearDown() override {
    SSystem::SetCurrentLanguage(L"jp");
    MovenaGL::SetVersionConditionHooks(nullptr);
    SSystem::SetHostDialogHook(nullptr);
    SSystem::SetOpenURLHook(nullptr, nullptr);
    SSystem::SetMemoryQueryForTesting(nullptr);
    TempFolderTest::TearDown();
  }
  // Loads the configuration from an XML text; ROOT stands for the temporary folder.
  void Configure(std::string xml) { ConfigureEnvironment(environment_, std::move(xml)); }
  void ConfigureEnvironment(SEnvironment &environment, std::string xml) {
    // Each replacement searches again from the start, so all the marks are replaced. The folder's
    // own path must not contain the mark, or the loop would not end.
    for (size_t at; (at = xml.find("ROOT")) != std::string::npos;) xml.replace(at, 4, root_);
    ruxal_test::WriteFileBytes(Path("config.xml"), xml);
    SSystem::SFileInterface *file = SSystem::OpenConfinedNativeFile(WPath("config.xml").c_str(), 0x12);
    // A failed assertion leaves only this helper, not the calling test, and it requires the helper
    // to return void.
    ASSERT_NE(file, nullptr);
    SSystem::SParserErrorInterface ignore;
    EXPECT_EQ(environment.LoadConfiguration(file, &ignore), 0);
    // Loading does not take the file over; it is still the caller's to delete.
    delete file;
  }
  // A source file in the folder and its copy entry towards save/<name>.
  SEnvironment::GameFileEntry *AddCopy(const std::string &name, const std::string &bytes,
                                       int64_t size = -1, uint32_t crc = 0, bool useCrc = false) {
    // The source gets the real bytes whatever size and checksum are declared. A test can thus
    // declare 300001 for a source of 300000 bytes. The separate flag is needed because any
    // checksum, zero included, may be the one under test.
    ruxal_test::WriteFileBytes(Path("src/" + name), bytes);
    // Fetched files go one folder below the save folder, apart from the records written there, so
    // a listing of "files" shows fetched files and leftovers alone.
    const std::wstring local = WPath("save/files/" + name);
    const std::wstring source = WPath("src/" + name);
    return environment_.AddCopyFile(ruxal_test::W(name).c_str(), nullptr, local.c_str(), source.c_str(),
                                    nullptr, useCrc ? crc : Crc(bytes),
                                    size >= 0 ? size : static_cast<int64_t>(bytes.size()), false);
  }

  SEnvironment environment_;
  RecordingProgress progress_;
};

// Names a save folder and a caption but no update, requirement or game file, so by itself it gives
// the environment nothing to do.
constexpr const char kSaveConfig[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<lindrel>\n"
    "  <save_dir path=\"ROOT/save\"/>\n"
    "  <display caption=\"Game\"/>\n"
    "</lindrel>\n";

TEST(LocalizedText, LanguagePicksTheSegment) {
  // Each segment ends with a zero character, and the literal's own terminator adds the empty
  // segment that closes the list.
  const wchar_t text[] = L"\x1b[en]English\0日本語\0";
  const wchar_t englishOnly[] = L"\x1b[en]Only English\0";
  // No segment here is untagged. French finds its own tag, while German has none and gets the
  // Japanese segment, although the French one comes first.
  const wchar_t tagged[] = L"\x1b[fr]Français\0\x1b[jp]日本\0\x1b[en]English\0";
  // An exact tag wins. Failing that the untagged segment is used, which is why French gets the
  // Japanese text from the first list.
  const struct {
    const wchar_t *language;
    const wchar_t *text;
    const char *expected;
  } rows[] = {
      {L"en", text, "English"},
      {L"jp", text, "日本語"},
      {L"fr", text, "日本語"},
      {L"jp", englishOnly, "Only English"},  // never the tag itself
      {L"fr", tagged, "Français"},
      {L"de", tagged, "日本"},
      {L"en", L"untagged\0", "untagged"},
  };
  for (const auto &row : rows) {
    SSystem::SetCurrentLanguage(row.language);
    EXPECT_EQ(Utf8(SSystem::SelectLocalizedText(row.text)), row.expected);
  }
  SSystem::SetCurrentLanguage(L"jp");
}

// Version lists where every condition holds.
void *AnyMachine(int64_t) { return reinterpret_cast<void *>(1); }
// Ignores both the machine and the condition text, so the machine handle, a made-up non-null
// pointer, is never dereferenced.
int32_t AlwaysTrue(void *, const wchar_t *) { return 1; }
void NoDestroy(void *) {}
// Has static storage, so the address registered in SetUp stays valid for as long as the hook is
// set.
const MovenaGL::VersionConditionHooks kAlwaysTrue = {&AnyMachine, &AlwaysTrue, &NoDestroy};

// The hook is a plain function whose context argument is unused here, so its results go to a
// global, which SetUp empties for each test.
std::vector<std::string> g_openedUrls;
void RecordUrl(void *, const char *url) { g_openedUrls.push_back(url); }

class ApplicationUpdateTest : public UpdateTest {
 protected:
  // The base SetUp has to run first, since it makes the temporary folder that the version list is
  // written to.
  void SetUp() override {
    UpdateTest::SetUp();
    MovenaGL::SetVersionConditionHooks(&kAlwaysTrue);
    g_openedUrls.clear();
    SSystem::SetOpenURLHook(&RecordUrl, nullptr);
    // Package A has three files of 2048 bytes in all, shown as 2KB, and its empty file still
    // counts. Package B has 1500 bytes, shown as 1KB because the size is not rounded up.
    ruxal_test::WriteFileBytes(Path("versions.xml"),
                               "<versions>\n"
                               "<package condition=\"true\" display_name=\"A\">"
                               "<file size=\"1024\"/><file size=\"1024\"/><file size=\"0\"/></package>\n"
                               "<package condition=\"true\" display_name=\"B\"><file size=\"1500\"/></package>\n"
                               "</versions>\n");
  }
  // The attributes go into the update element and the texts after it, so a test states only what
  // it varies. The version given here, 1, is the value a command can refer to.
  void ConfigureUpdate(const std::string &attributes, const std::string &texts = "") {
    Configure("<lindrel><display caption=\"Game\"/><update url=\"ROOT/versions.xml\" version=\"1\" " +
              attributes + "/>" + texts + "</lindrel>");
  }
};

TEST_F(ApplicationUpdateTest, TheQuestionListsThePackages) {
  ConfigureUpdate("cmd=\"http://example.com/update\"");
  // Declining an optional update returns 0, so the game goes on, and no URL is opened.
  progress_.answer = SSystem::kMessageBoxIdCancel;
  EXPECT_EQ(environment_.CheckApplicationUpdate(&progress_), 0);
  ASSERT_EQ(progress_.questions.size(), 1u);
  EXPECT_EQ(progress_.questions[0], "Will you download following files;\n\nA (3files, 2KB)\nB (1files, 1KB)\n");
  EXPECT_EQ(progress_.questionCaptions[0], "Game");
  EXPECT_EQ(progress_.types[0], SSystem::kMessageBoxOkCancel);
  EXPECT_TRUE(g_openedUrls.empty());

  // The configuration is not loaded again: the language is looked up when the question is asked.
  // The package lines are the same in both languages.
  SSystem::SetCurrentLanguage(L"jp");
  EXPECT_EQ(environment_.CheckApplicationUpdate(&progress_), 0);
  EXPECT_EQ(progress_.questions[1], "以下の更新ファイルをダウンロードしますか？\n\nA (3files, 2KB)\nB (1files, 1KB)\n");
}

TEST_F(ApplicationUpdateTest, ADeclinedRequiredUpdateEndsTheApplication) {
  ConfigureUpdate("must_update=\"true\" cmd=\"http://example.com/update\"");
  progress_.answer = SSystem::kMessageBoxIdCancel;
  // The same answer to the same question gives 2 instead of 0, and the only difference is the
  // must_update attribute.
  EXPECT_EQ(environment_.CheckApplicationUpdate(&progress_), 2);
  EXPECT_TRUE(g_openedUrls.empty());
}

TEST_F(ApplicationUpdateTest, AnAcceptedUpdateOpensItsUrl) {
  // The command is a quoted text with a placeholder. The quotes are dropped and %(version) becomes
  // the configured version, so the opened URL ends in "v=1". The text element replaces the
  // built-in question: its written-out \n becomes a line break and %(0) the package list.
  ConfigureUpdate("cmd=\"'http://example.com/update?v=%(version)'\"",
                  "<text ID_CONFIRM_UPDATE_APP=\"Update?\\n%(0)\"/>");
  // An accepted update also returns 2, since the application has to end for it. The opened URL is
  // what tells this case from a declined required update.
  EXPECT_EQ(environment_.CheckApplicationUpdate(&progress_), 2);
  ASSERT_EQ(progress_.questions.size(), 1u);
  EXPECT_EQ(progress_.questions[0], "Update?\nA (3files, 2KB)\nB (1files, 1KB)\n");
  EXPECT_EQ(g_openedUrls, std::vector<std::string>{"http://example.com/update?v=1"});
}

TEST_F(ApplicationUpdateTest, CommandsThatNeedAProgramStartNothing) {
  // The word before the URL makes this a program call and not a plain URL. With no_confirm the
  // question is skipped too, so the run ends with 0 and no visible effect.
  ConfigureUpdate("no_confirm=\"true\" cmd=\"updater http://example.com/update\"");
  EXPECT_EQ(environment_.CheckApplicationUpdate(&progress_), 0);
  EXPECT_TRUE(progress_.questions.empty());
  EXPECT_TRUE(g_openedUrls.empty());
}

TEST_F(ApplicationUpdateTest, WithoutAnEvaluatorTheGameGoesOn) {
  // Undoes what SetUp registered. Without the hooks no condition can hold, so no package is
  // offered, and even a required update lets the game start.
  MovenaGL::SetVersionConditionHooks(nullptr);
  ConfigureUpdate("must_update=\"true\" cmd=\"http://example.com/update\"");
  EXPECT_EQ(environment_.CheckApplicationUpdate(&progress_), 0);
  EXPECT_TRUE(progress_.questions.empty());
}

TEST_F(UpdateTest, NothingToDoReturnsAtOnce) {
  Configure(kSaveConfig);
  ruxal_test::LogCapture log;
  // All three steps accept a null interface, and each returns 0 when the configuration gives it
  // nothing to do.
  EXPECT_EQ(environment_.CheckApplicationUpdate(nullptr), 0);
  EXPECT_EQ(environment_.CheckSystemRequirements(), 0);
  EXPECT_EQ(environment_.PrepareGameFiles(false, nullptr), 0);
  EXPECT_TRUE(log.Texts().empty());  // not even the progress dialog was touched
}

TEST_F(UpdateTest, CopyQuestionCountsFilesAndWholeMegabytes) {
  Configure(kSaveConfig);
  AddCopy("a.bin", Bytes(1 << 20, 'a'));
  AddCopy("b.bin", Bytes(1 << 20, 'b'));
  // Two files of 1 MB and one of half a megabyte make 2621440 bytes, or 2.5 MB, and the question
  // says 2MB because the fraction is cut off.
  AddCopy("c.bin", Bytes(1 << 19, 'c'));
  progress_.answer = SSystem::kMessageBoxIdCancel;
  // Declining the copies returns 2, distinct from the 1 of a failed fetch.
  EXPECT_EQ(environment_.PrepareGameFiles(false, &progress_), 2);
  ASSERT_EQ(progress_.questions.size(), 1u);
  EXPECT_EQ(progress_.questions[0], "Should copy 3 files (2MB)");
  EXPECT_FALSE(std::filesystem::exists(Path("save/files/a.bin")));
  // The records are kept even after a decline.
  const std::string downloaded = ruxal_test::ReadFileBytes(Path("save/downloaded.xml"));
  EXPECT_NE(downloaded.find("<downloaded>"), std::string::npos) << downloaded;
  EXPECT_NE(downloaded.find("a.bin"), std::string::npos);
  // A decline empties the queue, whereas a failed fetch keeps its entries.
  EXPECT_FALSE(environment_.HasGameFiles());
}

TEST_F(UpdateTest, AcceptedCopiesAreCheckedAndRecorded) {
  Configure(kSaveConfig);
  // 70003 bytes in all are less than one megabyte, so the question shows 0MB. The larger file
  // reports its progress in whole kilobytes, 70000 / 1024 = 68.
  const std::string a = Bytes(70000, 'a');
  const std::string b = Bytes(3, 'b');
  AddCopy("a.bin", a);
  AddCopy("b.bin", b);
  EXPECT_EQ(environment_.PrepareGameFiles(false, &progress_), 0);
  EXPECT_EQ(progress_.questions, std::vector<std::string>{"Should copy 2 files (0MB)"});
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/files/a.bin")), a);
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/files/b.bin")), b);
  // The captions are searched rather than compared as a list, because how many there are depends
  // on how the work is split into steps.
  EXPECT_NE(std::find(progress_.captions.begin(), progress_.captions.end(),
                      "ファイルをコピーしています… [1/2]"),
            progress_.captions.end());
  EXPECT_NE(std::find(progress_.messages.begin(), progress_.messages.end(), "a.bin... 68/68[kb]"),
            progress_.messages.end());

  // downloaded.xml is read back by the next start and names both files with their checks.
  SEnvironment next;
  // A second environment stands in for the next start. It has seen none of the copies, so what it
  // knows about them can only come from the save folder.
  SSystem::CurrentEnvironment.store(&next);
  ConfigureEnvironment(next, kSaveConfig);
  const SSystem::SXMLDocument *record = next.FindDownloadedFile(WPath("save/files/a.bin").c_str());
  ASSERT_NE(record, nullptr);
  // The checksum is stored in hexadecimal and the size in decimal, so they are read back with
  // different calls.
  EXPECT_EQ(record->GetAttrHexInteger(L"crc", 0), Crc(a));
  EXPECT_EQ(record->GetAttrInteger(L"size", 0), 70000);
  EXPECT_EQ(Narrow(record->GetAttrString(L"url", L"")), Path("src/a.bin"));
}

TEST_F(UpdateTest, TheEnvironmentsOwnInterfaceDoesNotCancel) {
  Configure(kSaveConfig);
  const std::string a = Bytes(1000, 'a');
  AddCopy("a.bin", a);
  // True skips the question before copying. With a null interface the environment uses its own,
  // which must not report a cancel, or the file would not arrive.
  EXPECT_EQ(environment_.PrepareGameFiles(true, nullptr), 0);
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/files/a.bin")), a);
}

// The files of the save folder's "files" folder, sorted: the fetched file and any leftover.
std::vector<std::string> NamesIn(const std::string &folder) {
  std::vector<std::string> names;
  // A fetch that failed may not have made the folder at all. That counts as empty, while iterating
  // over a missing folder would throw.
  if (!std::filesystem::exists(folder)) return names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// A fetch that fails or is cancelled keeps the copy the game had (an older version is better
// than none) and leaves no temporary beside it; without a copy it leaves nothing.
TEST_F(UpdateTest, AFailedOrCancelledFetchKeepsThePreviousCopy) {
  // Each row breaks one thing about the same 300000-byte file: it declares one byte too many,
  // declares a wrong checksum, runs out of space after 100000 bytes, or cancels at the third
  // status call. By the counts given below, that third call is the one for the first block.
  const struct {
    const char *name;
    int64_t size;
    bool wrongCrc;
    int cancelAtStatus;  // the check sets the status once, the fetch once and then per block
    size_t writeBudget;  // 0: the disc never fills
    const char *message;  // "": no message (a cancel)
  } rows[] = {
      {"source shorter than the size", 300000 + 1, false, -1, 0, "ファイルのコピーが失敗しました"},
      {"other CRC", 300000, true, -1, 0, "ファイルのコピーが失敗しました"},
      {"the disc fills half-way", 300000, false, -1, 100000, "ファイルの書き込みに失敗しました"},
      {"cancelled half-way", 300000, false, 3, 0, ""},
  };
  for (const bool withPrevious : {true, false}) {
    for (const auto &row : rows) {
      const std::string label = std::string(row.name) + (withPrevious ? ", old copy" : ", no copy");
      // Each round starts without files or records from the one before, which could otherwise make
      // a fetch look done or a leftover look new.
      std::filesystem::remove_all(Path("save"));
      const std::string old = "the previous version";
      if (withPrevious) ruxal_test::WriteFileBytes(Path("save/files/x.bin"), old);
      Configure(kSaveConfig);
      RecordingProgress progress;
      progress.cancelAtStatus = row.cancelAtStatus;
      const std::string bytes = Bytes(300000, 'x');
      // Flipping the lowest bit gives a checksum that surely differs from the right one. The flag
      // passed last makes the helper use it as given.
      AddCopy("x.bin", bytes, row.size, Crc(bytes) ^ (row.wrongCrc ? 1u : 0u), true);
      {
        // The write limit is created only for the rows that need it and ends with this block, so
        // it covers the fetch and not the checks after it.
        std::unique_ptr<ruxal_test::ShortWrites> cut;
        if (row.writeBudget != 0) cut = std::make_unique<ruxal_test::ShortWrites>(row.writeBudget);
        EXPECT_EQ(environment_.PrepareGameFiles(true, &progress), 1) << label;
        if (cut != nullptr) {
          // Without this check the row could pass because of some other failure, with the limit
          // never reached.
          EXPECT_TRUE(ruxal_test::ShortWrites::HasCut()) << label;
        }
      }
      // An empty text stands for an empty list. A cancel must show no box at all, which is not the
      // same as one box with an empty message.
      const std::vector<std::string> messages =
          *row.message != 0 ? std::vector<std::string>{row.message} : std::vector<std::string>{};
      EXPECT_EQ(progress.questions, messages) << label;
      if (withPrevious) {
        // Compared as a plain condition, so a failure prints the row's label and not the content.
        EXPECT_TRUE(ruxal_test::ReadFileBytes(Path("save/files/x.bin")) == old) << label;
        EXPECT_EQ(NamesIn(Path("save/files")), std::vector<std::string>{"x.bin"}) << label;
      } else {
        EXPECT_EQ(NamesIn(Path("save/files")), std::vector<std::string>{}) << label;
      }
      EXPECT_TRUE(environment_.HasGameFiles()) << label;  // kept for another try
      EXPECT_FALSE(environment_.CanOpenAllFileForWriting()) << label;  // restored
      // The entry is still queued after a failure, so the environment is reset before the next row
      // adds its own.
      environment_.ResetEnvironment();
    }
  }
}

// The fetched bytes replace an older copy only once they are whole and checked.
TEST_F(UpdateTest, AGoodFetchReplacesTheOlderCopy) {
  // The old copy has another length and content than the new one, so mixed or unreplaced bytes
  // could not pass the comparison.
  ruxal_test::WriteFileBytes(Path("save/files/x.bin"), "the previous version");
  Configure(kSaveConfig);
  const std::string bytes = Bytes(70000, 'n');
  AddCopy("x.bin", bytes);
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 0);
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/files/x.bin")), bytes);
  // The single name shows that a successful fetch leaves no temporary behind either.
  EXPECT_EQ(NamesIn(Path("save/files")), std::vector<std::string>{"x.bin"});
}

// Stand-in cipher services: the writer owns what it wraps, flips each byte and puts a trailer
// through only when it is deleted (as a real one writes its last block and header then); the
// reader undoes both.
constexpr char kTrailer[] = "END!";

class FlippingWriter : public SSystem::SFileInterface {
 public:
  explicit FlippingWriter(SSystem::SFileInterface *target) : target_(target) {}
  // The body runs before the members are destroyed, so the target is still open when the trailer
  // is written; only then is it deleted. The trailer itself is not flipped.
  ~FlippingWriter() override { target_->Write(kTrailer, 4); }
  uint64_t Write(const void *buffer, uint64_t count) override {
    // The caller's buffer is constant, so the bytes are flipped in a copy. The count returned is
    // the target's, which lets a short write reach the caller.
    std::string flipped(static_cast<const char *>(buffer), count);
    for (char &c : flipped) c = static_cast<char>(~c);
    return target_->Write(flipped.data(), count);
  }
  // Reading, seeking and measuring are stubs, so code that tried to read back through the writer
  // would get nothing.
  uint64_t Read(void *, uint64_t) override { return 0; }
  SSystem::SFileInterface *Duplicate() override { return nullptr; }
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return 0; }
  uint64_t Seek(int64_t, int32_t) override { return 0; }
  uint64_t GetPosition() override { return 0; }
  int32_t SetEndOfFile() override { return 1; }

 private:
  std::unique_ptr<SSystem::SFileInterface> target_;
};

class UnflippingReader : public SSystem::SMemoryReferenceFile {
 public:
  // The base class refers to memory it does not own. The attach is done in the body because the
  // string member is constructed after the base, and its buffer address is final only once the
  // move is over. The string must not change afterwards.
  explicit UnflippingReader(std::string plain) : plain_(std::move(plain)) {
    AttachMemory(plain_.data(), plain_.size());
  }

 private:
  std::string plain_;
};

// Ownership of the file passes to the writer, so deleting the writer deletes the file as well.
SSystem::SFileInterface *OpenFlippingWriter(SSystem::SFileInterface *file, const wchar_t *) {
  return new FlippingWriter(file);
}

SSystem::SFileInterface *OpenUnflippingReader(SSystem::SFileInterface *file, const wchar_t *) {
  // The file is taken over at once, so it is freed on each way out, the failures included.
  std::unique_ptr<SSystem::SFileInterface> owned(file);
  std::string stored(file->GetLength(), '\0');
  // A short read, fewer than four bytes or a wrong ending gives null. The length is tested before
  // the comparison because the subtraction would wrap below four. A stored file of 70004 bytes
  // yields 70000 plain ones.
  if (file->Read(stored.data(), stored.size()) != stored.size() || stored.size() < 4 ||
      stored.compare(stored.size() - 4, 4, kTrailer) != 0) {
    return nullptr;
  }
  stored.resize(stored.size() - 4);
  for (char &c : stored) c = static_cast<char>(~c);
  return new UnflippingReader(std::move(stored));
}

// An enciphered game file is committed only after its writer has put its last bytes through,
// and the staged file is freed once (ASan watches).
TEST_F(UpdateTest, EncipheredFetchesCommitAfterTheWriterFinishes) {
  // The services are process-wide. Starting from a copy keeps the other entries as they were, and
  // the saved set is put back at the end for later tests.
  const SSystem::ArchiveServices saved = SSystem::GetArchiveServices();
  SSystem::ArchiveServices services = saved;
  services.openEncrypt32Writer = OpenFlippingWriter;
  services.openDecrypt32 = OpenUnflippingReader;
  SSystem::SetArchiveServices(services);
  ruxal_test::WriteFileBytes(Path("save/files/e.bin"), "the previous version");
  Configure(kSaveConfig);
  const std::string bytes = Bytes(70000, 'e');
  ruxal_test::WriteFileBytes(Path("src/e.bin"), bytes);
  // The last argument asks for an enciphered destination. The checksum and size describe the plain
  // source, not the stored file, which is four bytes longer.
  environment_.AddCopyFile(L"e", nullptr, WPath("save/files/e.bin").c_str(), WPath("src/e.bin").c_str(),
                           nullptr, Crc(bytes), static_cast<int64_t>(bytes.size()), true);
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 0);
  // The stored form is each byte inverted, then the trailer. A file moved into place while its
  // writer was still open would lack those last four bytes.
  std::string expected = bytes;
  for (char &c : expected) c = static_cast<char>(~c);
  expected += kTrailer;
  EXPECT_TRUE(ruxal_test::ReadFileBytes(Path("save/files/e.bin")) == expected);
  EXPECT_EQ(NamesIn(Path("save/files")), std::vector<std::string>{"e.bin"});
  SSystem::SetArchiveServices(saved);
}

TEST_F(UpdateTest, FetchedFilesStayInsideTheHostsFolders) {
  // The game asks to write everywhere; a destination outside the host's writable folders is
  // still never written: it is refused, or lands below the save folder.
  Configure("<lindrel><save_dir path=\"ROOT/save\" accept_other_dir=\"true\"/></lindrel>");
  const std::string outside = ruxal_test::MakeTempFolder();
  ASSERT_FALSE(outside.empty());
  ruxal_test::WriteFileBytes(Path("src/x.bin"), "data");
  const std::wstring source = WPath("src/x.bin");
  // One destination is an absolute path in a folder of its own, one has a foreign drive letter,
  // and one climbs out with parent steps.
  const std::wstring destinations[] = {ruxal_test::W(outside + "/x.bin"), L"C:/Windows/x.bin",
                                       L"../../x.bin"};
  for (const std::wstring &local : destinations) {
    environment_.AddCopyFile(nullptr, nullptr, local.c_str(), source.c_str(), nullptr, Crc("data"), 4, false);
  }
  // The result is not checked, since a refusal and a redirected write are both allowed; what
  // counts is where files appear.
  environment_.PrepareGameFiles(true, &progress_);
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  // On this platform a drive prefix is an ordinary name, so a path used as it stands would create
  // a folder called "C:" in the working directory.
  EXPECT_FALSE(std::filesystem::exists("C:"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_).parent_path().parent_path() / "x.bin"));
  // This folder was made apart from the fixture's own, so the test removes it itself.
  std::filesystem::remove_all(outside);
}

TEST_F(UpdateTest, AnUncreatableDestinationFailsTheFetch) {
  Configure(kSaveConfig);
  ruxal_test::WriteFileBytes(Path("src/x.bin"), "data");
  // A URL that no root serves: nothing can be created for it.
  environment_.AddCopyFile(L"x", nullptr, L"unknown://x.bin", WPath("src/x.bin").c_str(), nullptr, Crc("data"), 4, false);
  ruxal_test::LogCapture log;
  // The source is intact and matches its checksum and size, so the failure can only come from the
  // destination.
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 1);
  EXPECT_EQ(progress_.questions, std::vector<std::string>{"書き出し先ファイルを作成出来ませんでした"});
  bool traced = false;
  // Searching backwards from position 0 tests whether the line starts with the text. One such line
  // is enough; the others may say anything.
  for (const std::string &line : log.Texts()) traced |= line.rfind("failed to create file '", 0) == 0;
  EXPECT_TRUE(traced);
}

TEST_F(UpdateTest, DownloadEntriesTakeTheirSourceFromTheRecord) {
  const std::string bytes = Bytes(500, 'd');
  ruxal_test::WriteFileBytes(Path("src/d.bin"), bytes);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc(bytes));
  // The record must exist before the configuration is loaded, since that is when the environment
  // reads it. It supplies the source, checksum and size that a download entry does not carry.
  ruxal_test::WriteFileBytes(Path("save/downloaded.xml"),
                             "<downloaded><file path=\"" + Path("save/files/d.bin") + "\" url=\"" +
                                 Path("src/d.bin") + "\" crc=\"" + crc + "\" size=\"500\"/></downloaded>");
  Configure(kSaveConfig);
  const std::wstring local = WPath("save/files/d.bin");
  // Nothing exists at this path, so a fetch that succeeds shows that the record alone was enough.
  const std::wstring information = WPath("nowhere/info.xml");  // never read
  environment_.AddDownloadFile(L"d", L"Data", local.c_str(), information.c_str(), nullptr, false, false);
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 0);
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/files/d.bin")), bytes);

  // Without a record the file information is read, and without that the check fails.
  environment_.AddDownloadFile(L"e", L"Extra", WPath("save/files/e.bin").c_str(), information.c_str(),
                               nullptr, false, false);
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 1);
  EXPECT_EQ(progress_.questions, std::vector<std::string>{"ファイル情報をインターネットから取得出来ませんでした"});
}

TEST_F(UpdateTest, FileInformationDocumentsNameTheSource) {
  const std::string bytes = Bytes(64, 'i');
  ruxal_test::WriteFileBytes(Path("pub/files/i.bin"), bytes);
  char crc[16];
  // Written with capital digits here and with small ones in the record test, and both are
  // accepted.
  std::snprintf(crc, sizeof crc, "%08X", Crc(bytes));
  // The source is given relative to the document's own folder: "files/i.bin" in "pub/info.xml"
  // means "pub/files/i.bin".
  ruxal_test::WriteFileBytes(Path("pub/info.xml"),
                             std::string("<?xml version=\"1.0\"?>\n<file path=\"files/i.bin\" crc=\"") + crc +
                                 "\" size=\"64\"/>\n");
  Configure(kSaveConfig);
  environment_.AddDownloadFile(L"i", nullptr, WPath("save/i.bin").c_str(), WPath("pub/info.xml").c_str(),
                               nullptr, true, false);
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 0);
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/i.bin")), bytes);
}

TEST_F(UpdateTest, FetchedFilesAreAddedToTheSetupDocument) {
  MovenaGL::MGLSetupFileManager setup;
  // The document needs its root element before it is saved, and the file must be there before the
  // configuration names it as the log.
  setup.GetDocument().ProvideElement(SSystem::SXMLDocument::xmlTag, L"setup");
  ASSERT_EQ(setup.SaveSetupFile(WPath("install/setup.xml").c_str()), 0);
  Configure("<lindrel><save_dir path=\"ROOT/save\"/><install log_file=\"ROOT/install/setup.xml\"/></lindrel>");
  AddCopy("s.bin", Bytes(10, 's'));
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 0);
  // A fresh manager reads the file from disk, so the entry is found only if the environment really
  // saved it. The entry is looked up by the destination path, not the source.
  MovenaGL::MGLSetupFileManager after;
  ASSERT_EQ(after.LoadSetupFile(WPath("install/setup.xml").c_str()), 0);
  EXPECT_NE(after.GetFileElement(WPath("save/files/s.bin").c_str(), false), nullptr);
}

// The records of the save folder (the fetched files, the dynamic environment) are written whole
// or not at all: a write that fails half-way keeps each previous copy, and no temporary stays.
TEST_F(UpdateTest, RecordsThatCannotBeWrittenWholeKeepTheirPreviousCopies) {
  const std::string downloaded = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<downloaded/>\n";
  const std::string dynamic = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<lindrel/>\n";
  ruxal_test::WriteFileBytes(Path("save/downloaded.xml"), downloaded);
  ruxal_test::WriteFileBytes(Path("save/dynamic.xml"), dynamic);
  Configure("<lindrel dynamic_env=\"dynamic.xml\"><save_dir path=\"ROOT/save\"/></lindrel>");
  AddCopy("a.bin", Bytes(10, 'a'));
  // A decline still writes the records, so no file is fetched and the write limit meets the record
  // files alone.
  progress_.answer = SSystem::kMessageBoxIdCancel;
  {
    // Eight bytes end in the middle of the XML declaration, far short of either document. The
    // failed records do not change the result, which is still the 2 of a decline.
    ruxal_test::ShortWrites cut(8);
    EXPECT_EQ(environment_.PrepareGameFiles(false, &progress_), 2);
    EXPECT_TRUE(ruxal_test::ShortWrites::HasCut());
  }
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/downloaded.xml")), downloaded);
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/dynamic.xml")), dynamic);
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(Path("save"))) {
    // Folders are left out, because only a stray temporary file matters here.
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"downloaded.xml", "dynamic.xml"}));
}

// A game's first start has no dynamic environment document yet: the archive is queued all the
// same, fetched, recorded and the document written; the second start reads it back and writes
// it again unchanged.
TEST_F(UpdateTest, DynamicArchivesFromTheFirstStartToTheSecond) {
  const std::string bytes = Bytes(100, 'z');
  ruxal_test::WriteFileBytes(Path("src/extra.arc"), bytes);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08X", Crc(bytes));
  // Marks the archive for loading on demand, so reading this configuration queues nothing until it
  // is asked for by its id.
  const std::string config = std::string("<lindrel dynamic_env=\"dynamic.xml\"><save_dir path=\"ROOT/save\"/>"
                                         "<archive id=\"extra\" path=\"ROOT/save/extra.arc\" load_dynamic=\"true\">"
                                         "<file path=\"ROOT/src/extra.arc\" crc=\"") +
                             crc + "\" size=\"100\"/></archive></lindrel>";
  Configure(config);
  ASSERT_FALSE(std::filesystem::exists(Path("save/dynamic.xml")));
  // The root element exists in memory although the file does not, so the archive has a place to be
  // recorded.
  ASSERT_NE(environment_.GetDynamicRoot(), nullptr);
  EXPECT_EQ(Narrow(environment_.GetDynamicRoot()->tag), "lindrel");
  EXPECT_FALSE(environment_.HasGameFiles());
  EXPECT_EQ(environment_.LoadDynamicArchive(L"unknown"), 1);  // the number of dynamic archives
  // Here a non-zero result means that the archive was queued and zero that it was refused.
  EXPECT_NE(environment_.LoadDynamicArchive(L"extra"), 0);
  EXPECT_EQ(environment_.LoadDynamicArchive(L"extra"), 0);  // already queued: refused
  ASSERT_TRUE(environment_.HasGameFiles());
  EXPECT_EQ(environment_.PrepareGameFiles(true, &progress_), 0);
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/extra.arc")), bytes);
  std::string written = ruxal_test::ReadFileBytes(Path("save/dynamic.xml"));
  SSystem::SXMLDocument document;
  // Refers to the string's own memory, so the string has to stay alive and unchanged while the
  // document is parsed.
  SSystem::SMemoryReferenceFile file(written.data(), written.size());
  SSystem::SParserErrorInterface strict;
  ASSERT_EQ(document.ReadDocument(&file, &strict, 1), 0) << written;
  const SSystem::SXMLDocument *root = document.FindElement(SSystem::SXMLDocument::xmlTag, L"lindrel");
  ASSERT_NE(root, nullptr) << written;
  const SSystem::SXMLDocument *archive = root->FindElement(SSystem::SXMLDocument::xmlTag, L"archive");
  ASSERT_NE(archive, nullptr) << written;
  EXPECT_EQ(Narrow(archive->GetAttrString(L"id")), "extra");
  EXPECT_EQ(Narrow(archive->GetAttrString(L"path")), Path("save/extra.arc"));
  const SSystem::SXMLDocument *source = archive->FindElement(SSystem::SXMLDocument::xmlTag, L"file");
  // The source is recorded as a child of the archive with its own path, checksum and size, which
  // is all the next start needs to check or fetch it again.
  ASSERT_NE(source, nullptr) << written;
  EXPECT_EQ(Narrow(source->GetAttrString(L"path")), Path("src/extra.arc"));
  EXPECT_EQ(Narrow(source->GetAttrString(L"crc")), crc);
  EXPECT_EQ(source->GetAttrInteger(L"size", 0), 100);

  // The second start reads the record back as an archive section of its own and writes the
  // document back byte for byte.
  SEnvironment next;
  SSystem::CurrentEnvironment.store(&next);
  ConfigureEnvironment(next, config);
  // This time the archive is queued by loading alone, without a LoadDynamicArchive call, because
  // the dynamic document now lists it.
  ASSERT_EQ(next.GetGameFiles().size(), 1u);
  EXPECT_EQ(Narrow(next.GetGameFiles()[0]->id), "extra");
  EXPECT_EQ(next.GetGameFiles()[0]->size, 100);
  EXPECT_EQ(next.PrepareGameFiles(true, &progress_), 0);
  // An entry that was added twice or written in another form would make the document grow or
  // change with each start.
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("save/dynamic.xml")), written);
}

// The host's answer to the requirement questions.
std::vector<std::string> g_dialogs;
// Read at the time of the call, so a test can change the answer between two checks without setting
// the hook again.
int32_t g_dialogAnswer = 0;
// The return value plays the part of the button the user pressed; title and buttons are not
// recorded.
int32_t RecordDialog(const char *, const char *message, const SSystem::HostDialogButton *, uint32_t) {
  g_dialogs.push_back(message);
  return g_dialogAnswer;
}
int FreeMemory3000MiB(struct sysinfo *info) {
  *info = {};
  // The sizes are in units of mem_unit bytes, which is 1 here, so the shift by 20 turns megabytes
  // into bytes. The other fields stay zero, and 0 is returned for success as sysinfo does.
  info->totalram = 8000ull << 20;
  info->freeram = 3000ull << 20;
  info->mem_unit = 1;
  return 0;
}

TEST_F(UpdateTest, RequirementsAskBeforeLaunching) {
  SSystem::SetMemoryQueryForTesting(&FreeMemory3000MiB);
  SSystem::SetHostDialogHook(&RecordDialog);
  g_dialogs.clear();
  // 4096 MB are wanted and 3000 are free, so the question appears. Cancelling gives 1 and
  // accepting gives 0.
  Configure("<lindrel><requirement memory=\"4096\"/></lindrel>");
  g_dialogAnswer = SSystem::kMessageBoxIdCancel;
  EXPECT_EQ(environment_.CheckSystemRequirements(), 1);
  ASSERT_EQ(g_dialogs.size(), 1u);
  EXPECT_EQ(g_dialogs[0], "Not enough memory to launch.\n(recommends : 4096 MB)\nWill you launch?");
  g_dialogAnswer = SSystem::kMessageBoxIdOk;
  EXPECT_EQ(environment_.CheckSystemRequirements(), 0);

  // The new requirement replaces the old one in the same environment. 2048 MB are below the 3000
  // free, so only the processor feature is left to ask about, and the answer is still the OK set
  // above.
  Configure("<lindrel><requirement memory=\"2048\" cpu_features=\"simd128\"/></lindrel>");
  g_dialogs.clear();
  SSystem::SetCurrentLanguage(L"jp");
  EXPECT_EQ(environment_.CheckSystemRequirements(), 0);
  // Enough memory; the processor question has no Japanese text and shows the English one.
  EXPECT_EQ(g_dialogs, std::vector<std::string>{
                           "Not recommended processor features.\n(Will not be enough performance to run)\n"
                           "Will you launch?"});
}

}  // namespace
