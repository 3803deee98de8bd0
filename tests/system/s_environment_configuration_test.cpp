/*
 * Feeds configuration documents to an SEnvironment and checks what it answers afterwards:
 * settings, texts, mounted openers, and the lists of game files and dynamic archives. Documents
 * are built in memory through the fixture, or parsed from text where the XML reader and writer
 * matter too. The fixture installs small doubles for the archive services before a test body runs,
 * so "ARCH" at the start of a file is enough to make it mountable. State gathers in the
 * environment from one read to the next, and several tests read two or three documents in a row to
 * check what is kept, replaced or added.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configuration_documents.h"
#include "file_test_support.h"
#include "log_capture.h"
#include "recording_opener.h"
#include "system/environment/s_environment.h"
#include "system/file/archive_services.h"
#include "system/file/s_fragment_file_opener.h"
#include "system/file/s_offset_file_opener.h"
#include "system/file/s_file.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/s_parser_error_interface.h"
#include "system/file/s_virtual_url_opener.h"

namespace {

using ruxal_test::Narrow;
using SSystem::SXMLDocument;

// An archive double: a file whose bytes start with "ARCH" opens; anything else is refused.
class TestArchive : public ruxal_test::RecordingPathOpener {
 public:
  // Takes over the file: the destructor deletes it, so the caller must not delete it once an
  // archive has been made from it.
  explicit TestArchive(SSystem::SFileInterface *file) : file_(file) {}
  ~TestArchive() override { delete file_; }

 private:
  SSystem::SFileInterface *file_;
};

// Disposes of the file on both paths: a refusal deletes it here, a success hands it to the
// TestArchive. A caller that deleted it after a null result would free it twice.
SSystem::SFileOpener *OpenTestArchive(SSystem::SFileInterface *file, const wchar_t *) {
  char magic[4] = {};
  // The length test comes first, so a file shorter than four bytes is refused. The explicit length
  // 4 is needed because magic has no terminating zero.
  if (file->Read(magic, 4) != 4 || std::string(magic, 4) != "ARCH") {
    delete file;
    return nullptr;
  }
  return new TestArchive(file);
}

// Stands in for the Decrypt32 view by reading past 24 bytes and returning the same object, with
// its position now behind the header. With fewer than 24 bytes it deletes the file and answers
// null, so the caller loses the file in that case as well.
SSystem::SFileInterface *OpenTestDecrypt32(SSystem::SFileInterface *file, const wchar_t *) {
  char header[24];
  if (file->Read(header, 24) != 24) {
    delete file;
    return nullptr;
  }
  return file;  // "plain" after the header
}

// gtest builds a new fixture object for each test, so every test starts with a fresh environment_;
// what several reads leave behind mixes within one test but not across tests.
class ConfigurationTest : public ruxal_test::TempFolderTest {
 protected:
  // The doubles are installed outside the environment, through SetArchiveServices, so they must be
  // in place before a test reads a configuration that opens archives. Services that are not
  // assigned here stay null from the value initialisation.
  void SetUp() override {
    TempFolderTest::SetUp();
    SSystem::ArchiveServices services{};
    services.openArchive = &OpenTestArchive;
    services.openDecrypt32 = &OpenTestDecrypt32;
    SSystem::SetArchiveServices(services);
    SSystem::DefaultFileOpener.store(&SSystem::GetVirtualURLOpener());
  }
  // Puts empty services back so that the doubles do not reach tests of other fixtures.
  // environment_ is destroyed later, with the fixture object, so it still holds its mounted
  // openers while this runs.
  void TearDown() override {
    SSystem::SetArchiveServices(SSystem::ArchiveServices{});
    TempFolderTest::TearDown();
  }
  // A document with one root element; `fill` adds its sections.
  static std::unique_ptr<SXMLDocument> Document(const wchar_t *rootTag,
                                                      const std::function<void(SXMLDocument &)> &fill) {
    auto document = std::make_unique<SXMLDocument>();
    // fill gets the new root element, not the document, so what it adds become sections directly
    // under rootTag.
    fill(*document->AddElement(rootTag));
    return document;
  }
  std::wstring SaveDir() const { return WPath("save"); }
  // A 10-byte archive that "downloaded.xml" in the save folder records with the CRC ABC.
  void WriteUsableArchive(const std::string &name) {
    // The CRC in the record is a literal, not computed from these bytes. A section that expects
    // CRC ABC and size 10 therefore matches through the record and the file's length.
    ruxal_test::WriteFileBytes(Path(name), "ARCH123456");
    ruxal_test::WriteTestDocument(Path("save/downloaded.xml"), [&](SXMLDocument &document) {
      // AddElement returns the child it made, so the chain creates the root "downloaded" and
      // leaves record pointing at the "file" element inside it.
      SXMLDocument *record = document.AddElement(L"downloaded")->AddElement(L"file");
      record->SetAttrString(L"path", WPath(name).c_str());
      record->SetAttrString(L"crc", L"ABC");
    });
  }
  // Reads add to this object instead of starting over: mounting the same dynamic archive in a
  // second read, for example, takes the opener count from 1 to 2.
  SSystem::SEnvironment environment_;
};

TEST_F(ConfigurationTest, VmSectionDefaultsAndValues) {
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", SaveDir().c_str());
    // A section without attributes: the values checked after this read are the defaults.
    root.AddElement(L"vm");
  }));
  EXPECT_TRUE(environment_.IsEnabledMovena2JITCompiler());
  EXPECT_FALSE(environment_.IsEnabledMovena2JITBoundary());
  EXPECT_EQ(environment_.GetJITCompilerOption(), -1);
  // 65,280 / 1,024 is 63.75; cut to 63 whole KiB that gives 63 * 1,024 = 64,512.
  EXPECT_EQ(environment_.GetHeapSize(), 64512u);  // the reset 65,280 cut to whole KiB
  EXPECT_EQ(environment_.GetInitStackSize(), 4096u);
  environment_.ReadConfiguration(*Document(L"script", [](SXMLDocument &root) {
    SXMLDocument *vm = root.AddElement(L"vm");
    vm->SetAttrString(L"heap_size", L"256");
    // The compiler is on by default, so its being off after this read shows that the attribute was
    // taken and understood as false, not skipped.
    vm->SetAttrString(L"jit_compiler", L"True");
    vm->SetAttrString(L"jit_boundary", L"true");
    vm->SetAttrString(L"max_heap_block", L"12x");  // not a number: the current value stays
  }));
  // heap_size is given in KiB: 256 * 1,024 = 262,144.
  EXPECT_EQ(environment_.GetHeapSize(), 262144u);
  EXPECT_FALSE(environment_.IsEnabledMovena2JITCompiler());  // 'True' is not true
  EXPECT_TRUE(environment_.IsEnabledMovena2JITBoundary());
  // A parser that stopped at the first bad character would have used the 12 of "12x"; 8,192 shows
  // that the whole text was rejected.
  EXPECT_EQ(environment_.GetMaxHeapBlock(), 8192u);
}

TEST_F(ConfigurationTest, RequirementWordsAndFlags) {
  environment_.ReadConfiguration(*Document(L"lindrel", [&](SXMLDocument &root) {
    SXMLDocument *save = root.AddElement(L"save_dir");
    save->SetAttrString(L"path", SaveDir().c_str());
    // "yes" does not count as true, so writing outside the save folder stays off.
    save->SetAttrString(L"accept_other_dir", L"yes");
    SXMLDocument *requirement = root.AddElement(L"requirement");
    // Neither the double space nor the unknown word spoils the section: the known words still give
    // 0x50, and the memory attribute beside them is read as usual.
    requirement->SetAttrString(L"cpu_features", L"SIMD128  float bogus");
    requirement->SetAttrString(L"memory", L"512");
    root.AddElement(L"display")->SetAttrString(L"caption", L"$(NOT_EXPANDED)");
  }));
  EXPECT_EQ(environment_.GetRequiredCpuFeatures(), 0x50u);
  EXPECT_EQ(environment_.GetRequiredMemory(), 512);
  EXPECT_FALSE(environment_.CanOpenAllFileForWriting());
  SSystem::SString caption;
  environment_.GetApplicationName(caption);
  EXPECT_EQ(Narrow(caption), "$(NOT_EXPANDED)");
}

// lindrel stands first in the document and script second, so the result depends on the tag and not
// on the order of the roots.
TEST_F(ConfigurationTest, ScriptRootWinsOverLindrel) {
  auto document = std::make_unique<SXMLDocument>();
  document->AddElement(L"lindrel")->AddElement(L"display")->SetAttrString(L"caption", L"lindrel");
  document->AddElement(L"script")->AddElement(L"display")->SetAttrString(L"caption", L"script");
  environment_.ReadConfiguration(*document);
  SSystem::SString caption;
  environment_.GetApplicationName(caption);
  EXPECT_EQ(Narrow(caption), "script");
}

// SetEnvironmentString answers the index of the entry in a list sorted by name. X is stored at 0;
// B sorts before it, takes 0 and pushes X to 1. Setting X again finds the entry at 1 and adds no
// second one.
TEST_F(ConfigurationTest, EnvironmentStringsExpandOnce) {
  EXPECT_EQ(environment_.SetEnvironmentString(L"X", L"host"), 0);
  EXPECT_EQ(environment_.SetEnvironmentString(L"B", L"$(B)"), 0);
  EXPECT_EQ(environment_.SetEnvironmentString(L"X", L"host"), 1);  // same index, still sorted
  // B's value is its own marker. Since replaced text is not scanned again, the expansion ends
  // after one step instead of running forever. The unclosed "$(D" is copied as it stands.
  SSystem::SString text(L"a$(B)c$(D");
  environment_.ExpandEnvironmentStrings(text);
  EXPECT_EQ(Narrow(text), "a$(B)c$(D");
  // Only X is defined here: the unknown name and the empty one keep their markers, so a missing
  // string shows up in the result instead of vanishing.
  text = SSystem::SString(L"$(X)/$(Y)/$()");
  environment_.ExpandEnvironmentStrings(text);
  EXPECT_EQ(Narrow(text), "host/$(Y)/$()");
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", SaveDir().c_str());
    SXMLDocument *update = root.AddElement(L"update");
    update->SetAttrString(L"version", L"12");
    update->SetAttrString(L"url", L"$(X)/u");
    // Two kinds of marker work one after the other: $(X) turns the url into "host/u", and the
    // command's %(url) then receives that expanded url, with %(version) giving 12.
    update->SetAttrString(L"cmd", L"get %(url) %(version)");
  }));
  EXPECT_TRUE(environment_.IsUpdateEnabled());
  EXPECT_EQ(Narrow(environment_.GetUpdateURL()), "host/u");
  EXPECT_EQ(Narrow(environment_.GetUpdateCommand()), "get host/u 12");
}

TEST_F(ConfigurationTest, ValuePathsAndTexts) {
  std::string text = ruxal_test::DocumentText([](SXMLDocument &document) {
    SXMLDocument *root = document.AddElement(L"script");
    root->SetAttrString(L"src", L"$(X)/script.vkx");
    root->AddElement(L"text")->AddElement(L"ID_HELLO")->AddTextElement(L"hello");
  });
  // Must come before the value is asked for, since $(X) in the src attribute is resolved from the
  // environment strings.
  environment_.SetEnvironmentString(L"X", L"game");
  SSystem::SMemoryReferenceFile file(reinterpret_cast<uint8_t *>(text.data()), text.size());
  EXPECT_EQ(environment_.LoadConfiguration(&file, nullptr), 0);
  SSystem::SString value;
  // The path is the root's tag and the attribute's name joined by one backslash, which the literal
  // has to double.
  EXPECT_TRUE(environment_.GetEnvironmentString(value, L"script\\src"));
  EXPECT_EQ(Narrow(value), "game/script.vkx");
  EXPECT_EQ(Narrow(environment_.GetText(L"ID_HELLO", L"default")), "hello");
  EXPECT_EQ(Narrow(environment_.GetText(L"ID_X", L"default")), "default");
  // A marker value: a failed lookup must leave the caller's string alone, so a caller may put its
  // default there beforehand.
  value = SSystem::SString(L"untouched");
  EXPECT_FALSE(environment_.GetEnvironmentString(value, L"script\\missing"));
  EXPECT_EQ(Narrow(value), "untouched");
}

// With no save_dir section, the folder named by the CURRENT string becomes the default opener's.
// Neither "current" nor "save" is made by the test, so the read has to create both levels.
TEST_F(ConfigurationTest, WithoutSaveDirectoryTheCurrentFolderIsCreated) {
  environment_.SetEnvironmentString(L"CURRENT", WPath("current/save").c_str());
  environment_.ReadConfiguration(*Document(L"script", [](SXMLDocument &) {}));
  ASSERT_NE(environment_.GetDefaultOpener(), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(Path("current/save")));
}

TEST_F(ConfigurationTest, SecondSaveDirectoryReplacesTheFirst) {
  // The record exists only in folder "two", so finding pak.dat afterwards proves that the list of
  // downloads was read from the second save folder.
  ruxal_test::WriteTestDocument(Path("two/downloaded.xml"), [](SXMLDocument &document) {
    SXMLDocument *record = document.AddElement(L"downloaded")->AddElement(L"file");
    record->SetAttrString(L"path", L"pak.dat");
    record->SetAttrString(L"crc", L"1F");
  });
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", WPath("one").c_str());
    root.AddElement(L"save_dir")->SetAttrString(L"path", WPath("two").c_str());
  }));
  SSystem::SString base;
  // The static cast is unchecked and relies on the save folder's opener being an
  // SOffsetFileOpener; a different default opener type would break this line.
  SSystem::SOffsetFileOpener::GetBasePath(
      base, static_cast<SSystem::SOffsetFileOpener *>(environment_.GetDefaultOpener().get()));
  EXPECT_EQ(Narrow(base), Path("two"));
  EXPECT_NE(environment_.FindDownloadedFile(L"pak.dat"), nullptr);
}

// Each "file" section under the root mounts a folder as an opener, in document order. A "file"
// nested in such a section mounts nothing but adds an entry to the game files, hence two openers
// and one entry.
TEST_F(ConfigurationTest, FileSectionsMountStoragesAndListGameFiles) {
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", SaveDir().c_str());
    SXMLDocument *fragments = root.AddElement(L"file");
    fragments->SetAttrString(L"path", WPath("frag").c_str());
    fragments->SetAttrString(L"id", L"frag");
    fragments->SetAttrString(L"fragment", L"true");
    fragments->SetAttrString(L"fragment_cache", L"8");
    SXMLDocument *plain = root.AddElement(L"file");
    plain->SetAttrString(L"path", L"save:/data");
    // The cache size has no effect here because the section is not marked as a fragment; the
    // opener made for it is not an SFragmentFileOpener.
    plain->SetAttrString(L"fragment_cache", L"8");
    SXMLDocument *child = plain->AddElement(L"file");
    child->SetAttrString(L"path", L"src/a/b.dat");
    child->SetAttrString(L"crc", L"DEADBEEF");
    child->SetAttrString(L"size", L"10");
  }));
  ASSERT_EQ(environment_.GetOpenerCount(), 2u);
  // DynamicCast compares class records and answers null for another type, so the static cast that
  // follows is reached with either a real fragment opener or null.
  auto *fragmentOpener = static_cast<SSystem::SFragmentFileOpener *>(
      environment_.GetOpenerAt(0)->DynamicCast(&SSystem::SFragmentFileOpener::kClassRecord));
  ASSERT_NE(fragmentOpener, nullptr);
  EXPECT_EQ(fragmentOpener->GetCacheLimit(), 8);
  EXPECT_EQ(environment_.GetOpenerAt(1)->DynamicCast(&SSystem::SFragmentFileOpener::kClassRecord), nullptr);
  ASSERT_EQ(environment_.GetGameFiles().size(), 1u);
  const auto &entry = *environment_.GetGameFiles()[0];
  // The local path is the section's folder plus the last name of the child's path: "src/a/b.dat"
  // loses "src/a", and "b.dat" is joined with a backslash.
  EXPECT_EQ(Narrow(entry.localPath), "save:/data\\b.dat");
  // crc is read as hexadecimal and size as decimal, so the text "10" means ten bytes and not
  // sixteen.
  EXPECT_EQ(entry.crc, 0xDEADBEEFu);
  EXPECT_EQ(entry.size, 10);
  EXPECT_FALSE(entry.isArchive);
}

TEST_F(ConfigurationTest, ArchivesOpenWithTraceLines) {
  // The files cover the outcomes: right magic, wrong magic, and right magic but too short for the
  // 24-byte header that encrypt32 demands. A fourth archive, missing.kva, is left uncreated on
  // purpose.
  ruxal_test::WriteFileBytes(Path("game.kva"), "ARCHdata");
  ruxal_test::WriteFileBytes(Path("bad.kva"), "nope");
  ruxal_test::WriteFileBytes(Path("short.kva"), "ARCH");
  // Must exist before the read, as the lines to check are logged while the archives open.
  ruxal_test::LogCapture log;
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", SaveDir().c_str());
    SXMLDocument *archive = root.AddElement(L"archive");
    archive->SetAttrString(L"path", WPath("game.kva").c_str());
    archive->SetAttrString(L"id", L"main");
    archive->SetAttrString(L"default_dir", L"data");
    archive->SetAttrString(L"load_dynamic", L"true");  // a plain archive is mounted at once
    root.AddElement(L"archive")->SetAttrString(L"path", WPath("bad.kva").c_str());
    root.AddElement(L"archive")->SetAttrString(L"path", WPath("missing.kva").c_str());
    SXMLDocument *enciphered = root.AddElement(L"archive");
    enciphered->SetAttrString(L"path", WPath("short.kva").c_str());
    enciphered->SetAttrString(L"encrypt32", L"true");
  }));
  ASSERT_EQ(environment_.GetOpenerCount(), 1u);
  EXPECT_EQ(environment_.FindOpener(L"main"), 0);
  EXPECT_TRUE(environment_.GetDynamicArchives().empty());
  std::vector<std::string> archiveLines;
  for (const std::string &text : log.Texts()) {
    if (text.find("archive") != std::string::npos) archiveLines.push_back(text);
  }
  ASSERT_EQ(archiveLines.size(), 3u);  // the short Decrypt32 header fails silently
  // Compares the start of the line, and the unit separately, because the time between them differs
  // from run to run.
  EXPECT_EQ(archiveLines[0].rfind("open archive " + Path("game.kva") + " : ", 0), 0u);
  EXPECT_NE(archiveLines[0].find(" [ms]"), std::string::npos);
  EXPECT_EQ(archiveLines[1], "failed to open archive " + Path("bad.kva"));
  EXPECT_EQ(archiveLines[2], "failed to open archive " + Path("missing.kva"));
  // The mount answers with its base directory joined in second place.
  auto *archive = static_cast<ruxal_test::RecordingPathOpener *>(environment_.GetOpenerAt(0).get());
  // Makes the mount refuse each name, so the environment goes through all its candidates and the
  // recorder keeps them in order: first the bare name, then the name under default_dir.
  archive->opens = false;
  EXPECT_EQ(environment_.OpenFile(L"a.png", SSystem::OpenRead), nullptr);
  EXPECT_EQ(archive->calls, (std::vector<std::string>{"OpenFile a.png", "OpenFile data\\a.png"}));
}

// An archive marked "fragment" is read through its fragment list; the parts lie beside it.
TEST_F(ConfigurationTest, AFragmentArchiveIsReadThroughItsList) {
  // The magic is split over the two parts, "AR" and "CH", so the archive opens only if the parts
  // are joined in list order. The sizes in the list, 2 and 6, are the true lengths of the parts.
  ruxal_test::WriteFileBytes(Path("frag/a.bin"), "AR");
  ruxal_test::WriteFileBytes(Path("frag/b.bin"), "CHdata");
  const std::string list = ruxal_test::DocumentText([](SXMLDocument &document) {
    SXMLDocument *fragments = document.AddElement(L"fragments");
    SXMLDocument *a = fragments->AddElement(L"fragment");
    a->SetAttrString(L"file", L"a.bin");
    a->SetAttrString(L"size", L"2");
    SXMLDocument *b = fragments->AddElement(L"fragment");
    b->SetAttrString(L"file", L"b.bin");
    b->SetAttrString(L"size", L"6");
  });
  ruxal_test::WriteFileBytes(Path("frag/list.xml"), list);
  // The list itself is no archive: read as one, it is refused.
  ruxal_test::WriteFileBytes(Path("frag/plain.xml"), list);
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", SaveDir().c_str());
    SXMLDocument *archive = root.AddElement(L"archive");
    archive->SetAttrString(L"path", WPath("frag/list.xml").c_str());
    archive->SetAttrString(L"id", L"parts");
    archive->SetAttrString(L"fragment", L"true");
    archive->SetAttrString(L"fragment_cache", L"1");
    SXMLDocument *plain = root.AddElement(L"archive");
    plain->SetAttrString(L"path", WPath("frag/plain.xml").c_str());
    plain->SetAttrString(L"id", L"plain");
  }));
  EXPECT_EQ(environment_.FindOpener(L"parts"), 0);
  EXPECT_EQ(environment_.FindOpener(L"plain"), -1);
}

TEST_F(ConfigurationTest, DownloadAndDynamicArchives) {
  WriteUsableArchive("dyn.kva");
  // crc also serves as default_dir, so one argument changes two things at once; the second read
  // can then show which of them an existing entry takes over and which it ignores.
  auto dynamicSection = [&](SXMLDocument &root, const wchar_t *crc) {
    SXMLDocument *archive = root.AddElement(L"archive");
    archive->SetAttrString(L"path", WPath("dyn.kva").c_str());
    archive->SetAttrString(L"id", L"dyn");
    archive->SetAttrString(L"load_dynamic", L"true");
    archive->SetAttrString(L"default_dir", crc);
    SXMLDocument *file = archive->AddElement(L"file");
    file->SetAttrString(L"path", L"src/dyn.kva");
    file->SetAttrString(L"crc", crc);
    file->SetAttrString(L"size", L"10");
  };
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", WPath("save").c_str());
    dynamicSection(root, L"ABC");  // usable: mounted at once
    SXMLDocument *download = root.AddElement(L"archive");
    download->SetAttrString(L"path", WPath("dl.kva").c_str());
    download->SetAttrString(L"id", L"dyn");  // already mounted: no game-file entry
    download->SetAttrString(L"download", L"http://example/dl.xml");
    SXMLDocument *fresh = root.AddElement(L"archive");
    fresh->SetAttrString(L"path", WPath("new.kva").c_str());
    fresh->SetAttrString(L"id", L"new");
    fresh->SetAttrString(L"download", L"http://example/new.xml");
  }));
  EXPECT_EQ(environment_.FindOpener(L"dyn"), 0);
  // Mounting a dynamic archive does not take it off this list; it is both an opener and an entry.
  ASSERT_EQ(environment_.GetDynamicArchives().size(), 1u);
  ASSERT_EQ(environment_.GetGameFiles().size(), 1u);
  EXPECT_EQ(Narrow(environment_.GetGameFiles()[0]->id), "new");
  EXPECT_TRUE(environment_.GetGameFiles()[0]->fromDownload);
  // Reading the same dynamic section again reuses its entry (the new default directory,
  // the old expectations) and mounts the archive again.
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    // The record in the save folder says ABC, so an expectation of 123 would not match. The
    // archive is mounted again because the entry kept its old expectation, while default_dir did
    // change.
    dynamicSection(root, L"123");
  }));
  ASSERT_EQ(environment_.GetDynamicArchives().size(), 1u);
  EXPECT_EQ(Narrow(environment_.GetDynamicArchives()[0]->defaultDirectory), "123");
  EXPECT_EQ(environment_.GetOpenerCount(), 2u);
  // A dynamic archive whose local file is not in the expected state stays in the list.
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    SXMLDocument *archive = root.AddElement(L"archive");
    archive->SetAttrString(L"path", WPath("dyn.kva").c_str());
    archive->SetAttrString(L"id", L"other");
    archive->SetAttrString(L"load_dynamic", L"true");
    SXMLDocument *file = archive->AddElement(L"file");
    file->SetAttrString(L"crc", L"ABC");
    // The CRC agrees with the record, so the size alone decides: 99 is expected and the file has
    // 10 bytes. The archive stays unmounted, and the list grows to two because the earlier entry
    // survives this read.
    file->SetAttrString(L"size", L"99");
  }));
  EXPECT_EQ(environment_.GetDynamicArchives().size(), 2u);
  EXPECT_EQ(environment_.FindOpener(L"other"), -1);
}

// A copy archive that is not dynamic waits for the game-file preparation to mount it, even
// when its local file is already in the expected state.
TEST_F(ConfigurationTest, ACopyArchiveIsListedNotMountedWhileReading) {
  // The file is in the same usable state as the dynamic archive of the test before; what differs
  // is that load_dynamic is absent, and that is what keeps it from being mounted.
  WriteUsableArchive("copy.kva");
  environment_.ReadConfiguration(*Document(L"script", [&](SXMLDocument &root) {
    root.AddElement(L"save_dir")->SetAttrString(L"path", WPath("save").c_str());
    SXMLDocument *archive = root.AddElement(L"archive");
    archive->SetAttrString(L"path", WPath("copy.kva").c_str());
    archive->SetAttrString(L"id", L"copy");
    SXMLDocument *file = archive->AddElement(L"file");
    file->SetAttrString(L"path", L"src/copy.kva");
    file->SetAttrString(L"crc", L"ABC");
    file->SetAttrString(L"size", L"10");
  }));
  EXPECT_EQ(environment_.FindOpener(L"copy"), -1);
  ASSERT_EQ(environment_.GetGameFiles().size(), 1u);
  EXPECT_EQ(Narrow(environment_.GetGameFiles()[0]->id), "copy");
  // The entry comes from the nested "file" element and not from a "download" attribute, which is
  // what this flag tells apart.
  EXPECT_FALSE(environment_.GetGameFiles()[0]->fromDownload);
}

// Progress interface that records what it is told.
class RecordingProgress : public SSystem::SProgressiveUserInterface {
 public:
  std::vector<std::string> messages;
  void Create() override {}
  void Close() override {}
  void SetCaption(const wchar_t *) override {}
  void SetMessage(const wchar_t *message) override {
    std::string text;
    // The cast drops the upper bits, so the recorded text is right for ASCII messages only.
    for (; *message != 0; ++message) text += static_cast<char>(*message);
    messages.push_back(text);
  }
  void SetStatus(int64_t, int64_t) override {}
  bool IsCanceled() override { return cancel; }
  bool cancel = false;
  int32_t MessageBox(const wchar_t *, const wchar_t *, uint32_t) override { return 0; }
};

// VerifyGameFile answers true when the file must be prepared anew and false when it can be used as
// it is. One entry goes through all the cases, so each step starts from the fields and flags the
// previous ones left.
TEST_F(ConfigurationTest, VerifyGameFileQuickAndFull) {
  ruxal_test::WriteFileBytes(Path("dir/pak.dat"), "123456789");
  SSystem::SEnvironment::GameFileEntry entry;
  entry.localPath = SSystem::SString(WPath("dir/pak.dat").c_str());
  entry.size = 9;
  entry.crc = 0xCBF43926u;  // CRC-32 of "123456789"
  RecordingProgress progress;
  EXPECT_FALSE(environment_.VerifyGameFile(entry, false, &progress));  // no CRC pending
  EXPECT_TRUE(entry.verified);
  // The message carries the file's name without its folder.
  EXPECT_EQ(progress.messages, std::vector<std::string>{"pak.dat ..."});
  // A pending check compares the CRC even in the quick mode; when it matches, the flag is cleared
  // and the file counts as usable.
  entry.crcCheckPending = true;
  EXPECT_FALSE(environment_.VerifyGameFile(entry, false, nullptr));
  EXPECT_FALSE(entry.crcCheckPending);
  entry.crcCheckPending = true;
  entry.crc = 1;
  EXPECT_TRUE(environment_.VerifyGameFile(entry, false, nullptr));
  // A cancelled check answers "usable" without comparing.
  progress.cancel = true;
  // crc is still 1 here, so a finished comparison would have answered true. The pending flag stays
  // set, which leaves the check to a later call.
  EXPECT_FALSE(environment_.VerifyGameFile(entry, false, &progress));
  EXPECT_TRUE(entry.crcCheckPending);
  // Through a Decrypt32 view: nine bytes hold no 24-byte header, so the file is prepared anew.
  entry.decrypt32 = true;
  entry.crcCheckPending = false;
  EXPECT_TRUE(environment_.VerifyGameFile(entry, false, nullptr));
  entry.decrypt32 = false;
  entry.size = 8;
  // Both size 8 and crc 1 now disagree with the nine-byte file, and the full check reports it.
  EXPECT_TRUE(environment_.VerifyGameFile(entry, true, nullptr));
  entry.localPath = SSystem::SString(WPath("dir/none.dat").c_str());
  // A file that does not exist is not an error of its own: it is reported like a damaged one, as
  // needing preparation.
  EXPECT_TRUE(environment_.VerifyGameFile(entry, true, nullptr));
}

}  // namespace

namespace {

// Repeats checks of the earlier tests on a file parsed from disk, adding what only text can show:
// a comment between sections, an entity, UTF-8 characters and a lower-case hexadecimal CRC.
TEST_F(ConfigurationTest, ReadsARealConfigurationDocument) {
  ruxal_test::WriteFileBytes(Path("save/downloaded.xml"),
                             "<downloaded><file path=\"pak.dat\" crc=\"1f\"/></downloaded>");
  const std::string save = Path("save");
  ruxal_test::WriteFileBytes(
      Path("lindrel.xml"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<lindrel src=\"script.vkx\">\n"
      "  <!-- a comment is not a section -->\n"
      "  <save_dir path=\"" + save + "\"/>\n"
      "  <display caption=\"\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0\"/>\n"
      "  <vm heap_size=\"256\" jit_compiler=\"false\"/>\n"
      "  <requirement cpu_features=\"SIMD128  float bogus\"/>\n"
      "  <text><ID_HELLO>hello &amp; welcome</ID_HELLO></text>\n"
      "</lindrel>\n");
  SSystem::SFile file;
  ASSERT_EQ(file.Open(WPath("lindrel.xml").c_str(), SSystem::OpenRead), 0);
  EXPECT_EQ(environment_.LoadConfiguration(&file, nullptr), 0);
  EXPECT_EQ(environment_.GetHeapSize(), 262144u);
  EXPECT_FALSE(environment_.IsEnabledMovena2JITCompiler());
  EXPECT_EQ(environment_.GetRequiredCpuFeatures(), 0x50u);
  SSystem::SString caption;
  environment_.GetApplicationName(caption);
  // The caption's nine UTF-8 bytes become three 16-bit units, so the text is compared as UTF-16
  // and not narrowed.
  EXPECT_EQ(std::u16string(caption.GetText(), caption.GetLength()), u"\u30b2\u30fc\u30e0");
  EXPECT_EQ(Narrow(environment_.GetText(L"ID_HELLO", L"")), "hello & welcome");
  SSystem::SString src;
  EXPECT_TRUE(environment_.GetEnvironmentString(src, L"lindrel\\src"));
  EXPECT_EQ(Narrow(src), "script.vkx");
  const SXMLDocument *record = environment_.FindDownloadedFile(L"pak.dat");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetAttrHexInteger(L"crc", 0), 0x1Fu);
}

}  // namespace

namespace {

// The configuration is kept as read: an edit through the document and a write give back the
// comments and the attributes in the order the engine writes them (by name; comments stand
// at the start of their line).
TEST_F(ConfigurationTest, ConfigurationEditsKeepCommentsAndAttributeOrder) {
  // The text is already in the form the writer produces, with CRLF line ends, tabs and attributes
  // sorted by name, so an unedited part must come back byte for byte.
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<!-- written by the installer -->\r\n"
      "<lindrel dynamic_env=\"dynamic.xml\" src=\"main.vkx\">\r\n"
      "<!-- where saves go -->\r\n"
      "\t<save_dir accept_other_dir=\"false\" path=\"local://save\"/>\r\n"
      "\t<vm heap_size=\"256\" jit_compiler=\"false\"/>\r\n"
      "\t<text>\r\n"
      "\t\t<ID_HELLO>hello</ID_HELLO>\r\n"
      "\t</text>\r\n"
      "</lindrel>\r\n";
  // The reader gets its own copy, so the text that the result is compared with stays untouched.
  std::string bytes = original;
  SSystem::SMemoryReferenceFile file(bytes.data(), bytes.size());
  SSystem::SParserErrorInterface strict;
  ASSERT_EQ(environment_.LoadConfiguration(&file, &strict), 0);
  EXPECT_EQ(environment_.GetHeapSize(), 262144u);

  // A reference to the environment's own document, not a copy: the edit made through root is what
  // WriteDocument then writes.
  SXMLDocument &configuration = environment_.GetConfiguration();
  SXMLDocument *root = configuration.FindElement(SXMLDocument::xmlTag, L"lindrel");
  ASSERT_NE(root, nullptr);
  // Added last but written in the middle: by name, init_stack_size falls between heap_size and
  // jit_compiler.
  root->FindElement(SXMLDocument::xmlTag, L"vm")->SetAttrString(L"init_stack_size", L"8");
  SSystem::SSmartBuffer out;
  ASSERT_EQ(configuration.WriteDocument(&out, 0, 1), 0);
  // Writing moves the buffer's position to the end of the output, so it must be rewound before the
  // text is read back.
  out.Seek(0, SSystem::SeekBegin);
  std::string expected = original;
  // A replacement of length 0 is an insertion: the new attribute goes directly before jit_compiler
  // and nothing is removed.
  expected.replace(expected.find("jit_compiler"), 0, "init_stack_size=\"8\" ");
  EXPECT_EQ(ruxal_test::ReadAll(&out), expected);
}

}  // namespace

namespace {

// A derived environment reads its own sections through ReadOtherSection, in document order:
// every child of the root that no reader of the base takes (tags are compared exactly; text
// and comments come too), then the dynamic environment document's children but its archives.
class RecordingEnvironment : public SSystem::SEnvironment {
 public:
  std::vector<std::string> others;
  void ReadOtherSection(const SXMLDocument &section) override {
    // Only elements have a tag worth noting; a node that is neither an element nor a comment is
    // recorded as text.
    if (section.type == SXMLDocument::xmlTag) {
      others.push_back("<" + Narrow(section.tag) + ">");
    } else {
      others.push_back(section.type == SXMLDocument::xmlComment ? "comment" : "text");
    }
  }
};

TEST_F(ConfigurationTest, OtherSectionsReachTheDerivedEnvironment) {
  // Must be on disk before the load, because the dynamic document is read during
  // LoadConfiguration.
  ruxal_test::WriteFileBytes(Path("save/dynamic.xml"), "<lindrel><extra/></lindrel>");
  std::string text = "<lindrel dynamic_env=\"" + Path("save/dynamic.xml") + "\"><!-- c --><online/>x<save_dir path=\"" +
                     Path("save") + "\"/><Save_dir/></lindrel>";
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  // A local object replaces the fixture's environment_, which is a plain SEnvironment and would
  // not record the sections.
  RecordingEnvironment environment;
  SSystem::SParserErrorInterface strict;
  ASSERT_EQ(environment.LoadConfiguration(&file, &strict), 0);
  // save_dir is absent because the base reads it, while Save_dir differs in one letter's case and
  // so comes through. <extra> is last, since the dynamic document follows the main one.
  EXPECT_EQ(environment.others, (std::vector<std::string>{"comment", "<online>", "text", "<Save_dir>", "<extra>"}));
}

}  // namespace
