/*
 * Saves scenes as plain files and as archives, then checks the bytes, the stored names, the
 * reported messages and what is left in the folder. The ExportFolder fixture gives each of its
 * tests a fresh folder that the file layer may write, with helpers that reach the disk through the
 * standard library and so do not depend on the code being tested. Failures are made by swapping
 * the table of system calls for the length of one operation. The former table goes back before the
 * results are checked, because the replacement is a local of the test and must not stay installed
 * after it ends.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/mgl_archive_file.h"
#include "system/file/s_replacing_file.h"
#include "scene3d/composer/file/s3d_scene_records.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/file_confinement.h"
#include "system/file/posix_io.h"
#include "system/file/s_byte_buffer.h"
#include "system/file/s_file.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Utf8;
using MovenaGL::S3DSceneComposer;

// Keeps only the message text, in the order reported; a null message is stored as an empty string
// so that the count stays right.
class RecordingComposer : public S3DSceneComposer {
 public:
  RecordingComposer() : S3DSceneComposer(nullptr) {}
  std::vector<std::string> messages;
  void ReportError(const wchar_t *message, const wchar_t *, int64_t, const wchar_t *) override {
    messages.push_back(Utf8(SSystem::SString(message != nullptr ? message : L"")));
  }
};

std::wstring Wide(const std::string &utf8) {
  SSystem::SString text(utf8.c_str());
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// A null entry becomes an empty string, which keeps the positions in step with the list.
std::vector<std::string> Texts(const SSystem::SStringArray &list) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < list.GetLength(); ++i) texts.push_back(list[i] != nullptr ? Utf8(*list[i]) : "");
  return texts;
}

std::string Bytes(SSystem::SFileInterface *file) {
  if (file == nullptr) return "<none>";
  std::string bytes(file->GetLength(), '\0');
  file->Seek(0, SSystem::SeekBegin);
  bytes.resize(file->Read(bytes.data(), bytes.size()));
  return bytes;
}

// A folder under /tmp that the file layer may write, removed with everything in it.
class ExportFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/ruxal_scene_export_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The folder is named only in the second list, and that is enough for the tests both to load
    // from it and to save into it.
    SSystem::SetConfinementRoots({}, {folder_});
  }
  void TearDown() override {
    // The roots are cleared first, so the next test does not inherit a folder that is about to go.
    SSystem::ClearConfinementRoots();
    const std::string command = "rm -rf '" + folder_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // Creates the parent directories as needed and replaces an existing file. The stream is a
  // temporary, so it is flushed and closed before the path is returned.
  std::string Put(const std::string &name, const std::string &bytes) {
    const std::string path = folder_ + "/" + name;
    const std::size_t slash = path.rfind('/');
    const std::string mkdir = "mkdir -p '" + path.substr(0, slash) + "'";
    EXPECT_EQ(std::system(mkdir.c_str()), 0);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A file that cannot be opened gives "<missing>", which differs from the empty string of an
  // empty file.
  std::string Get(const std::string &name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Top level only. Names that start with a dot are skipped, but a temporary such as
  // state.bin.tmp-Ab12Cd is listed, so leftovers show up.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder_.c_str()), &closedir);
    while (const dirent *entry = readdir(dir.get())) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    return names;
  }
  std::wstring Path(const std::string &name) const { return Wide(folder_ + "/" + name); }
  // The document comes from memory; the path only sets where its relative sources are looked up.
  // With "src", the source tex/a.png means src/tex/a.png in the test folder.
  uint32_t Load(S3DSceneComposer &composer, std::string text, const std::string &folder) {
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    return composer.LoadStream(&file, Wide(folder_ + "/" + folder).c_str());
  }

  std::string folder_;
};

// i * 7 alone repeats every 256 bytes; i / 251 shifts it, so blocks differ. Byte 0 is 0, byte 256
// is 1 and byte 65536 is 5, so a block that is lost, doubled or swapped shows up in a comparison.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Two assets share a directory and one sits at the top, so both the shared directory and the root
// get entries.
const char kScene[] =
    "<scene><assets><binary id=\"a\" src=\"tex/a.png\"/><binary id=\"b\" src=\"tex/b.png\"/>"
    "<binary id=\"music\" src=\"bgm.ogg\"/></assets></scene>";

TEST_F(ExportFolder, AssetsLandInOneDirectoryPerPathComponentAndLoadBack) {
  Put("src/tex/a.png", "AAAA");
  Put("src/tex/b.png", "BB");
  const std::string music = Pattern(200000);  // three full blocks and a short one
  Put("src/bgm.ogg", music);
  RecordingComposer composer;
  ASSERT_EQ(Load(composer, kScene, "src"), 0u);
  ASSERT_EQ(composer.messages, std::vector<std::string>{});
  ASSERT_EQ(composer.SaveArchiveFile(Path("scene.kva").c_str()), 0u);
  EXPECT_EQ(composer.messages, std::vector<std::string>{});
  EXPECT_EQ(Names(), (std::vector<std::string>{"scene.kva", "src"}) ) << "a temporary was left";

  OLBIN::MGLArchiveFile archive;
  SSystem::SFile *file = new SSystem::SFile();
  ASSERT_EQ(file->Open(Path("scene.kva").c_str(), SSystem::OpenRead), 0);
  // true hands the heap file over to the archive, so the test does not delete it.
  ASSERT_EQ(archive.Open(file, true, SSystem::OpenRead, nullptr), 0);
  SSystem::SStringArray names;
  // Each call lists a single level and replaces what the list held before, so one list serves for
  // all the queries.
  archive.EnumerateFiles(names, L"");
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"__default.xmlprs", "bgm.ogg"}));
  archive.EnumerateDirectories(names, L"");
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"tex"}));
  archive.EnumerateFiles(names, L"tex");
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"a.png", "b.png"}));
  std::unique_ptr<SSystem::SFileInterface> document(archive.OpenFile(L"__default.xmlprs", SSystem::OpenRead));
  const std::string text = Bytes(document.get());
  // The sources in the saved document are relative to the archive itself, so a base directory must
  // not appear in it. Their separators come out as backslashes even though the scene was written
  // with slashes.
  EXPECT_EQ(text.find("assets_base_dir"), std::string::npos) << text;
  EXPECT_NE(text.find("src=\"tex\\a.png\""), std::string::npos) << text;
  archive.Close();

  // Read back, the assets come out of the archive even with the sources gone.
  ASSERT_EQ(std::system(("rm -rf '" + folder_ + "/src'").c_str()), 0);
  RecordingComposer loaded;
  ASSERT_EQ(loaded.LoadFile(Path("scene.kva").c_str()), 0u);
  EXPECT_EQ(loaded.messages, std::vector<std::string>{});
  const struct {
    const wchar_t *id;
    std::string bytes;
  } rows[] = {{L"a", "AAAA"}, {L"b", "BB"}, {L"music", music}};
  for (const auto &row : rows) {
    S3DSceneComposer::ResourceContainer *container = loaded.GetResourceAssets().FindResource(row.id);
    ASSERT_NE(container, nullptr) << Utf8(SSystem::SString(row.id));
    BSLObject *object = container->GetObject();
    auto *buffer = object != nullptr ? static_cast<SSystem::SByteBuffer *>(
                                           object->DynamicCast(&SSystem::SByteBuffer::kClassRecord))
                                     : nullptr;
    EXPECT_EQ(Bytes(buffer), row.bytes) << Utf8(SSystem::SString(row.id));
  }
}

TEST_F(ExportFolder, AMissingSourceIsReportedAndTheRestIsSaved) {
  Put("src/tex/a.png", "AAAA");
  Put("src/tex/b.png", "BB");
  Put("src/bgm.ogg", "M");
  RecordingComposer composer;
  ASSERT_EQ(Load(composer, kScene, "src"), 0u);
  // Removed after the load, so the load succeeds and only the save, which opens the sources again,
  // meets the missing file.
  ASSERT_EQ(unlink((folder_ + "/src/tex/b.png").c_str()), 0);
  // A source that cannot be opened costs one message but not the save, in contrast to a source
  // that opens and then fails to read.
  ASSERT_EQ(composer.SaveArchiveFile(Path("scene.kva").c_str()), 0u);
  ASSERT_EQ(composer.messages.size(), 1u);
  // rfind with position 0 is a test for a prefix.
  EXPECT_EQ(composer.messages[0].rfind("ファイルを開けません '", 0), 0u) << composer.messages[0];
  EXPECT_NE(composer.messages[0].find("b.png'"), std::string::npos) << composer.messages[0];

  RecordingComposer loaded;
  ASSERT_EQ(loaded.LoadFile(Path("scene.kva").c_str()), 0u);
  S3DSceneComposer::ResourceContainer *a = loaded.GetResourceAssets().FindResource(L"a");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->GetObject(), nullptr);
}

TEST_F(ExportFolder, ASceneWithoutAssetsIsTheDocumentAlone) {
  RecordingComposer composer;
  // With no assets, the archive holds the document entry and no directories.
  ASSERT_EQ(composer.SaveArchiveFile(Path("empty.kva").c_str()), 0u);
  OLBIN::MGLArchiveFile archive;
  SSystem::SFile *file = new SSystem::SFile();
  ASSERT_EQ(file->Open(Path("empty.kva").c_str(), SSystem::OpenRead), 0);
  ASSERT_EQ(archive.Open(file, true, SSystem::OpenRead, nullptr), 0);
  SSystem::SStringArray names;
  archive.EnumerateFiles(names, L"");
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"__default.xmlprs"}));
  archive.EnumerateDirectories(names, L"");
  EXPECT_EQ(Texts(names), std::vector<std::string>{});
}

TEST(SceneArchiveExportPaths, APathThatWouldLeaveTheArchiveKeepsItsFileNameAndIsReported) {
  // The first row loses the base directory and keeps the rest. In the last row "up" goes down one
  // level, the first ".." returns to the root and the second would leave it, so only dots.bin
  // remains.
  const struct {
    const wchar_t *source;
    const char *stored;
    bool reported;
  } rows[] = {
      {L"base\\tex\\fine.bin", "tex\\fine.bin", false},
      {L"x:\\drive.bin", "drive.bin", true},
      {L"\\\\server\\share\\net.bin", "net.bin", true},
      {L"up\\..\\..\\dots.bin", "dots.bin", true},
  };
  for (const auto &row : rows) {
    RecordingComposer composer;
    composer.SetBaseDirectory(L"base");
    // Registering does not need the file to exist; these paths are only text here.
    ASSERT_EQ(composer.RegisterOwnResource(L"r", nullptr, L"binary", row.source, nullptr, nullptr), 0u);
    SSystem::SXMLDocument element;
    S3DSceneComposer::ExportFileList exports;
    // Passing a list collects what an archive save would store, without opening a source or
    // writing an archive.
    ASSERT_EQ(composer.WriteSceneXML(element, nullptr, &exports), 0u);
    const std::string name = Utf8(SSystem::SString(row.source));
    ASSERT_EQ(exports.GetFiles().size(), 1u) << name;
    EXPECT_EQ(Utf8(exports.GetFiles()[0].path), row.stored) << name;
    EXPECT_EQ(composer.messages.size(), row.reported ? 1u : 0u) << name;
  }
}

// The system calls of the save, failing at one chosen step.
struct Faults {
  enum Call { kNone, kWrite, kFsync, kRename, kTemporary };
  // Static because the replacements are plain functions with no object to carry state. It
  // therefore outlives a test and has to be set back to kNone.
  static inline Call failing = kNone;
  static ssize_t Write(int fd, const void *data, size_t count) {
    // Claims half of the request and writes nothing. A caller that retries the rest of 8 bytes is
    // told 4, then 2, then 1, and gets ENOSPC on the last byte, so both partial counts and the
    // final error are met.
    if (failing == kWrite) return count > 1 ? static_cast<ssize_t>(count / 2) : (errno = ENOSPC, -1);
    return ::write(fd, data, count);
  }
  static int Fsync(int fd) {
    // The comma sets errno first and makes -1 the result.
    if (failing == kFsync) return errno = EIO, -1;
    return ::fsync(fd);
  }
  static int Rename(int fromFolder, const char *from, int toFolder, const char *to) {
    if (failing == kRename) return errno = EXDEV, -1;
    return ::renameat(fromFolder, from, toFolder, to);
  }
  static int MakeTemporary(int folder, char *pattern) {
    if (failing == kTemporary) return errno = EACCES, -1;
    return SSystem::SystemMakeTemporaryAt(folder, pattern);
  }
};

TEST_F(ExportFolder, AFailedSaveReportsItAndKeepsThePreviousCopy) {
  const struct {
    const char *name;
    Faults::Call call;
    bool archive;
  } rows[] = {
      {"short write", Faults::kWrite, false}, {"fsync", Faults::kFsync, false},
      {"rename", Faults::kRename, false},     {"no temporary", Faults::kTemporary, false},
      {"archive write", Faults::kWrite, true}, {"archive rename", Faults::kRename, true},
  };
  SSystem::PosixIo io;
  io.write = Faults::Write;
  io.fsync = Faults::Fsync;
  io.renameat = Faults::Rename;
  io.mkstempat = Faults::MakeTemporary;
  for (const auto &row : rows) {
    // Each row starts from the same earlier copy, whatever the row before it did.
    Put("scene.xml", "previous good copy");
    RecordingComposer composer;
    ASSERT_EQ(Load(composer, "<scene><compositions><composition id=\"new\"/></compositions></scene>", ""), 0u);
    // Armed only now, so loading the scene runs on the real calls and the fault hits nothing but
    // the save.
    Faults::failing = row.call;
    const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&io);
    // The archive rows use the same target name, so the checks on the earlier copy and on
    // leftovers hold for both kinds of save.
    const uint32_t result = row.archive ? composer.SaveArchiveFile(Path("scene.xml").c_str())
                                        : composer.SaveFile(Path("scene.xml").c_str());
    SSystem::SetPosixIoForTesting(previous);
    Faults::failing = Faults::kNone;
    EXPECT_EQ(result, 1u) << row.name;
    EXPECT_EQ(Get("scene.xml"), "previous good copy") << row.name;
    EXPECT_EQ(Names(), std::vector<std::string>{"scene.xml"}) << row.name << ": a temporary was left";
  }

  // The same scene saved with the real calls succeeds and replaces the file, which shows that the
  // failures above came from the faults.
  RecordingComposer composer;
  ASSERT_EQ(Load(composer, "<scene><compositions><composition id=\"new\"/></compositions></scene>", ""), 0u);
  ASSERT_EQ(composer.SaveFile(Path("scene.xml").c_str()), 0u);
  EXPECT_NE(Get("scene.xml").find("id=\"new\""), std::string::npos) << Get("scene.xml");
  EXPECT_EQ(Names(), std::vector<std::string>{"scene.xml"});
}

// Only reading is replaced, so the sources still open and the failure comes after that.
ssize_t FailingRead(int, void *, size_t) { return errno = EIO, -1; }

TEST_F(ExportFolder, ASourceThatFailsToReadMakesTheSaveFail) {
  Put("src/tex/a.png", "AAAA");
  Put("src/tex/b.png", "BB");
  Put("src/bgm.ogg", "M");
  RecordingComposer composer;
  ASSERT_EQ(Load(composer, kScene, "src"), 0u);
  SSystem::PosixIo io;
  io.read = FailingRead;
  // The archive goes to memory, so the failing read cannot be one of the output file.
  SSystem::SSmartBuffer archive;
  const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&io);
  const uint32_t result = composer.SaveArchiveStream(&archive);
  SSystem::SetPosixIoForTesting(previous);
  EXPECT_EQ(result, 1u);
  // One message for each of the three sources: the save goes on after the first failure and
  // reports the rest too.
  ASSERT_EQ(composer.messages.size(), 3u);
  EXPECT_EQ(composer.messages[0].rfind("ファイルを書き込めません （ソース '", 0), 0u) << composer.messages[0];
}

// Counts the calls of EndlessRead, which has no object to keep it in; a test sets it to 0 before
// use.
int endlessReads = 0;
ssize_t EndlessRead(int, void *buffer, size_t count) {
  // Ends the data after 1000 calls, so a reader without a limit fails the count check instead of
  // running forever.
  if (++endlessReads > 1000) return 0;
  std::memset(buffer, 'E', count);
  return static_cast<ssize_t>(count);
}

TEST_F(ExportFolder, ASourceLongerThanItsLengthIsCutAndMakesTheSaveFail) {
  Put("src/tex/a.png", "AAAA");
  Put("src/tex/b.png", "BB");
  Put("src/bgm.ogg", "M");
  RecordingComposer composer;
  ASSERT_EQ(Load(composer, kScene, "src"), 0u);
  SSystem::PosixIo io;
  // The files still have their lengths of 4, 2 and 1 bytes, but each read fills the whole buffer,
  // as if they had grown after being measured.
  io.read = EndlessRead;
  endlessReads = 0;
  SSystem::SSmartBuffer archive;
  const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&io);
  const uint32_t result = composer.SaveArchiveStream(&archive);
  SSystem::SetPosixIoForTesting(previous);
  EXPECT_EQ(result, 1u);
  EXPECT_LE(endlessReads, 3) << "each source is read no further than one block past its length";
  EXPECT_EQ(composer.messages.size(), 3u);
}

// A writer that does not look at its write results still cannot commit a short file.
TEST_F(ExportFolder, AReplacingFileRemembersAShortWrite) {
  Put("state.bin", "previous");
  SSystem::PosixIo io;
  io.write = Faults::Write;
  {
    // The inner scope destroys the file before the folder is examined, so its temporary must be
    // gone by then.
    SSystem::SReplacingFile file(folder_ + "/state.bin");
    ASSERT_TRUE(file.IsOpen());
    Faults::failing = Faults::kWrite;
    const SSystem::PosixIo *previous = SSystem::SetPosixIoForTesting(&io);
    // The result is ignored on purpose: the file itself has to remember that these 9 bytes did not
    // all arrive.
    file.Write("new bytes", 9);
    SSystem::SetPosixIoForTesting(previous);
    Faults::failing = Faults::kNone;
    // A later write that succeeds does not clear the earlier failure, so Commit still refuses.
    EXPECT_TRUE(file.Write("more", 4) == 4);
    EXPECT_FALSE(file.Commit());
  }
  EXPECT_EQ(Get("state.bin"), "previous");
  EXPECT_EQ(Names(), std::vector<std::string>{"state.bin"});
}

TEST_F(ExportFolder, ASaveOutsideTheWritableFoldersIsRefused) {
  // This folder exists and the process can write to it; it is just not among the roots, so the
  // refusal comes from the confinement.
  char pattern[] = "/tmp/ruxal_scene_outside_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string outside = std::string(pattern) + "/scene.xml";
  RecordingComposer composer;
  EXPECT_EQ(composer.SaveFile(Wide(outside).c_str()), 1u);
  EXPECT_EQ(composer.SaveArchiveFile(Wide(outside).c_str()), 1u);
  // A non-zero result means that nothing was created at the target.
  EXPECT_NE(access(outside.c_str(), F_OK), 0);
  // TearDown knows only folder_, so this second folder is removed here.
  EXPECT_EQ(std::system((std::string("rm -rf '") + pattern + "'").c_str()), 0);
}

}  // namespace

namespace {

// A save killed before its rename leaves its temporary; the next save of that target removes
// it, and nothing else: not another target's, not a look-alike, not one a live save holds.
TEST_F(ExportFolder, ASaveSweepsTheStaleTemporariesOfItsTargetOnly) {
  Put("state.bin", "previous");
  // A temporary is named after its target plus ".tmp-" and six letters or digits. These miss by
  // another target, five characters, an underscore, seven characters, and a longer name that
  // merely ends in the right one.
  const char *kept[] = {"other.bin.tmp-Ab12Cd", "state.bin.tmp-Ab12C", "state.bin.tmp-Ab_2Cd",
                        "state.bin.tmp-Ab12Cde", "xstate.bin.tmp-Ab12Cd"};
  for (const char *name : kept) Put(name, "x");
  Put("state.bin.tmp-Zz9900", "stale");
  Put("state.bin.tmp-Qq1234", "stale");
  // The name has the right form, but it is a directory, so the sweep must leave it.
  ASSERT_EQ(mkdir((folder_ + "/state.bin.tmp-Dir000").c_str(), 0755), 0);

  SSystem::SReplacingFile live(folder_ + "/state.bin");
  ASSERT_TRUE(live.IsOpen());
  // Taken once live is open: the five kept names, state.bin, the directory and live's own
  // temporary make 8, one more than the final list. The two stale files are therefore gone
  // already, swept when live was opened.
  const std::vector<std::string> withLive = Names();
  {
    SSystem::SReplacingFile next(folder_ + "/state.bin");
    ASSERT_TRUE(next.IsOpen());
    EXPECT_EQ(next.Write("second", 6), 6u);
    EXPECT_TRUE(next.Commit());
  }
  // The live save's temporary survived the second save's sweep and still commits.
  EXPECT_EQ(live.Write("first", 5), 5u);
  EXPECT_TRUE(live.Commit());
  // The last commit wins: live was opened first but committed after next, so "first" replaces
  // "second".
  EXPECT_EQ(Get("state.bin"), "first");

  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  expected.push_back("state.bin");
  expected.push_back("state.bin.tmp-Dir000");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names = Names();
  // readdir promises no order, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(withLive.size(), expected.size() + 1) << ::testing::PrintToString(withLive);
}

}  // namespace

namespace {

// A plain file's folder is its directory without the separator that ends it: the base
// directory is that folder and the document's own base below it.
TEST_F(ExportFolder, APlainFilesFolderEndsBeforeItsLastSeparator) {
  // Either character has to be recognised as the last separator of the path.
  for (const char *separator : {"/", "\\"}) {
    SCOPED_TRACE(separator);
    Put("scene.xml", "<scene assets_base_dir=\"sub\"/>");
    MovenaGL::S3DCompositionManager manager;
    S3DSceneComposer composer(&manager);
    ASSERT_EQ(composer.LoadFile(Wide(folder_ + separator + "scene.xml").c_str()), 0u);
    SSystem::SString base = composer.GetBaseDirectory();
    const std::wstring text(base.GetWideCharArray() != nullptr ? base.GetWideCharArray() : L"");
    // The parts are joined by one backslash whichever separator came in; a separator left on the
    // folder would show up as a doubled one.
    EXPECT_EQ(text, Wide(folder_ + "\\sub")) << std::string(text.begin(), text.end());
  }
}

}  // namespace

namespace {

// A directory that cannot be entered is reported once; its files and deeper directories are left
// out, the files beside it are still written, and the save reports the loss.
TEST_F(ExportFolder, ADirectoryThatCannotBeEnteredIsReportedAndLeftOut) {
  Put("src/top.bin", "T");
  std::string deep;
  // The <= gives one level more than kMaxImportDepth, just past what the save will enter.
  for (uint32_t i = 0; i <= S3DSceneComposer::kMaxImportDepth; ++i) deep += "d/";
  deep += "x.bin";
  std::string scene = "<scene><assets><binary id=\"top\" src=\"top.bin\"/><binary id=\"deep\" src=\"" + deep +
                      "\"/></assets></scene>";
  RecordingComposer composer;
  ASSERT_EQ(Load(composer, scene, "src"), 0u);
  // Only top.bin was put on disk, so whatever the load reported about the deep source is dropped
  // here and the count below belongs to the save.
  composer.messages.clear();
  SSystem::SSmartBuffer archive;
  // The result is 1 because something was left out, yet the archive is complete enough to be
  // opened below.
  EXPECT_EQ(composer.SaveArchiveStream(&archive), 1u);
  ASSERT_EQ(composer.messages.size(), 1u);
  EXPECT_EQ(composer.messages[0].rfind("ディレクトリへの書き出しに失敗しました '", 0), 0u) << composer.messages[0];
  // The message names the directory and not the file inside it, so one message covers all that was
  // lost there.
  EXPECT_EQ(composer.messages[0].find("x.bin"), std::string::npos) << composer.messages[0];

  OLBIN::MGLArchiveFile written;
  // Saving moved the position, so the buffer is rewound before it is read. false leaves it with
  // the test, where it is a local.
  archive.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(written.Open(&archive, false, SSystem::OpenRead, nullptr), 0);
  SSystem::SStringArray names;
  written.EnumerateFiles(names, L"");
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"__default.xmlprs", "top.bin"}));
  std::unique_ptr<SSystem::SFileInterface> top(written.OpenFile(L"top.bin", SSystem::OpenRead));
  EXPECT_EQ(Bytes(top.get()), "T");
  written.Close();
}

}  // namespace
