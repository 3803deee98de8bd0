// "System", "Console" and "Math" as programs use them: the clock through its seam, URLs
// handed to the host, saved forms of values, the readable places inside the host's folders,
// the console files, and the rounding and NaN rules of Math.
#include <SDL3/SDL_time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calmeth/corelib/system/cm_system_class.h"
#include "calmeth/values/memory/cm_array_buffer.h"
#include "media/mgl_archive_file.h"
#include "program_fixture.h"
#include "runner_program.h"
#include "system/environment/s_environment.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/file/standard_streams.h"
#include "system/platform/open_url.h"
#include "tests/system/log_capture.h"

namespace CalmethTest {
namespace {

// The offset is subtracted when it is known; otherwise the local time counts as UTC, so 09:00
// gives 9 * 3600000. Nanoseconds are cut to milliseconds, 5000000 to 5, and times before 1970 are
// negative.
TEST(SystemClock, LocalTimeAndItsOffsetGiveMillisecondsSinceTheEpoch) {
  struct Row {
    SDL_DateTime local;
    bool offsetKnown;
    int64_t expected;
  } rows[] = {
      {{1970, 1, 1, 0, 0, 0, 0, 4, 0}, true, 0},
      {{1970, 1, 1, 9, 0, 0, 0, 4, 9 * 3600}, true, 0},
      {{1970, 1, 1, 9, 0, 0, 0, 4, 9 * 3600}, false, 9 * 3600000},
      {{2000, 3, 1, 0, 0, 0, 5000000, 3, 0}, true, 951868800005},
      {{1969, 12, 31, 23, 59, 59, 0, 3, 0}, true, -1000},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Calmeth::CMSystemClass::MillisecondsOf(row.local, row.offsetKnown), row.expected) << row.local.year;
  }
}

// Local 1970-01-01 09:00 in a zone nine hours east of UTC.
bool TokyoEpoch(SDL_DateTime &now) {
  now = SDL_DateTime{1970, 1, 1, 9, 0, 0, 0, 4, 9 * 3600};
  return true;
}

// A global, because the hook is a plain function. It outlives a test, so the test that reads it
// clears it first.
std::vector<std::string> g_openedUrls;
void RecordUrl(void *, const char *url) { g_openedUrls.emplace_back(url); }

class SystemClasses : public ProgramTest {
 protected:
  // The clock source and the URL hook are not part of the machine and would stay in force for
  // later tests.
  void TearDown() override {
    Calmeth::CMSystemClass::SetLocalTimeSourceForTesting(nullptr);
    SSystem::SetOpenURLHook(nullptr, nullptr);
  }
};

TEST_F(SystemClasses, TheClockReadsThroughItsSeam) {
  Calmeth::CMSystemClass::SetLocalTimeSourceForTesting(&TokyoEpoch);
  // Nine o'clock less nine hours is 0. An answer of 32400000 would mean that the offset was not
  // applied.
  EXPECT_EQ(Run("return System.currentTimeMillis();"), "0");
}

// Only http and https URLs without parameters get through. The rows join the answer with nFlags
// and nExitCode, so "true10" is true, 1 and 0. The synchronous row sets nFlags to 7 beforehand, so
// that its reset to 0 can be seen.
TEST_F(SystemClasses, ShellOpenFileOnlyHandsPlainUrlsToTheHost) {
  g_openedUrls.clear();
  SSystem::SetOpenURLHook(&RecordUrl, nullptr);
  const Row rows[] = {
      {"return System.shellOpenFile(\"http://example.com/a\");", "true"},
      {"System.ShellResult r = new System.ShellResult(); boolean ok = System.shellOpenFile(\"https://example.com/b\", "
       "null, null, 0, r); return \"\" + ok + r.nFlags + r.nExitCode;",
       "true10"},
      // Synchronous opening is not supported here: nothing is started, both members 0.
      {"System.ShellResult r = new System.ShellResult(); r.nFlags = 7; boolean ok = "
       "System.shellOpenFile(\"http://example.com/c\", null, null, System.shellOpenSync, r); return \"\" + ok + "
       "r.nFlags + r.nExitCode;",
       "false00"},
      {"return System.shellOpenFile(\"http://example.com/d\", \"/bin/sh\");", "false"},
      {"return System.shellOpenFile(\"file:///etc/passwd\");", "false"},
      {"return System.shellOpenFile(null);", "false"},
  };
  RunRows(rows, std::size(rows));
  // A refused request must not reach the host either, so the exact list is compared and not just
  // the answers.
  EXPECT_EQ(g_openedUrls, (std::vector<std::string>{"http://example.com/a", "https://example.com/b"}));
}

// The restored array is compared through its XML text, which covers the elements and their kinds.
// Input that holds no record, such as three bytes where the length field alone takes four,
// restores as null instead of raising.
TEST_F(SystemClasses, SavedFormsRestoreEqualValues) {
  const Row rows[] = {
      {"var x = [1, \"two\", 3.5]; var y = System.restoreObject(System.serializeObject(x)); return "
       "System.serializeToXML(y) == System.serializeToXML(x);",
       "true"},
      {"var y = System.restoreFromXML(System.serializeToXML(\"text\")); return y;", "text"},
      {"return System.restoreObject(new Uint8Pointer(3));", "null"},
      {"return System.restoreObject(null);", "null"},
      {"return System.serializeToXML(null);", "<null/>\r\n"},
      {"return System.currentLanguageType() + System.languageSigEnglish;", "jpen"},
      {"return System.eval(\"1 + 2\");", "3"},
      // A function the text made inside another value still runs the text's code later.
      {"var o = System.eval(\"[function (x) { return x * 3; }]\"); var s = \"\" + [1, 2, 3]; return o[0](2);", "6"},
  };
  RunRows(rows, std::size(rows));
}

// A pointer made over a larger view reads only what its buffer shows now: a record beyond the
// shrunk view is not restored.
TEST_F(SystemClasses, RestoreObjectReadsOnlyTheBytesTheBufferStillShows) {
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  SSystem::SSmartBuffer record;
  Calmeth::CMObject *five = ctx->NewInteger(5, 7);
  ASSERT_EQ(Calmeth::CMContext::WriteObjectBinary(five, ctx, &record), 0);
  ctx->ReleaseObject(five);
  // A record is a four-byte length followed by the value's binary form. The 64 spare bytes behind
  // it make the view larger than the record.
  const auto size = static_cast<uint32_t>(record.GetLength());
  std::vector<uint8_t> bytes(4 + size + 64);
  std::memcpy(bytes.data(), &size, 4);
  // Writing left the position at the end of the record.
  record.Seek(0, 0);
  ASSERT_EQ(record.Read(bytes.data() + 4, size), size);

  struct Case {
    const char *name;
    uint64_t shown;
    const char *expected;
  } cases[] = {{"whole record shown", bytes.size(), "5"}, {"size field cut", 3, "null"}};
  for (const Case &row : cases) {
    // Each case defines the name stale in a machine of its own. The earlier context belongs to the
    // machine before, so it has to be fetched again.
    FreshMachine();
    ctx = machine_->GetMainContext();
    auto *buffer = new Calmeth::CMArrayBuffer(ctx->GetCachedClass(Calmeth::kCachedArrayBuffer));
    ASSERT_TRUE(buffer->Resize(static_cast<uint32_t>(bytes.size())));
    Calmeth::CMObject *pointer = ctx->NewTypedArrayPointer(buffer, 0, 0, -1);
    // The order matters: the pointer is made while the buffer has its full size, and only then
    // does the buffer show fewer bytes. The pointer so keeps an extent that no longer fits, and
    // with 3 bytes shown not even the length can be read.
    buffer->Borrow(bytes.data(), row.shown);
    ctx->ReleaseObject(machine_->DefineMember(ctx, L"stale", pointer));
    used_ = false;
    EXPECT_EQ(Run("return System.restoreObject(stale);"), row.expected) << row.name;
  }
}

TEST_F(SystemClasses, TraceWritesOneFormattedLine) {
  ruxal_test::LogCapture log;
  EXPECT_EQ(Run("System.trace(\"%s=%d\", \"x\", 5); return 0;"), "0");
  const std::vector<std::string> lines = log.Texts();
  // Searches for the line instead of comparing the whole log, since other messages may be logged
  // too.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "x=5"), lines.end());
}

TEST_F(SystemClasses, TheEnvironmentIsReadAsAMap) {
  ::setenv("RUXAL_CALMETH_PROBE", "値 value", 1);
  // The value holds a non-ASCII character and a blank, so the check also covers its decoding as
  // UTF-8 and that the blank does not end it.
  EXPECT_EQ(Run("var m = System.getEnvironmentVariables(); return m.get(\"RUXAL_CALMETH_PROBE\");"), "値 value");
  ::unsetenv("RUXAL_CALMETH_PROBE");
}

// An archive with no entries at the path.
void WriteEmptyArchive(const std::string &path) {
  SSystem::SString wide;
  wide.AssignUTF8(path.c_str());
  auto *file = new SSystem::SFile;
  ASSERT_EQ(file->Open(wide.GetWideCharArray(), SSystem::OpenCreate | SSystem::OpenWrite), 0);
  OLBIN::MGLArchiveFile archive;
  OLBIN::MGLArchiveFile::Directory layout;
  ASSERT_EQ(archive.Open(file, true, 0x85, &layout), 0);
  ASSERT_EQ(archive.Close(), 0);
}

TEST_F(SystemClasses, ReadablePlacesStayInsideTheHostsFolders) {
  // Must come before the environment is set: false here means that there is none. Once there is
  // one, removing an identifier that was never added answers true.
  EXPECT_EQ(Run("return System.removeReadableFilePath(\"x\");"), "false");  // no environment yet
  // The process id keeps test runs at the same time out of each other's folders.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("calmeth_places_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "data");
  SSystem::SetConfinementRoots({SSystem::ResolveNativePath(root.string())}, {});
  SSystem::SEnvironment environment;
  SSystem::CurrentEnvironment.store(&environment);
  const std::string inside = (root / "data").string();
  // The name begins with the whole text of the root, so a check that only compared the beginnings
  // of paths would take this folder for one inside.
  const std::filesystem::path outside = root.string() + "_outside";
  std::filesystem::create_directories(outside);
  WriteEmptyArchive((root / "data" / "in.arc").string());
  WriteEmptyArchive((outside / "out.arc").string());
  // The second row reaches /etc through "..", so a path has to be judged by where it leads and not
  // by how it starts.
  const Row rows[] = {
      {"return System.addReadableFilePath(\"/etc\", \"e\");", "false"},
      {"return System.addReadableFilePath(\"/tmp/../etc\");", "false"},
      {"return System.addReadableStorageFile(\"/etc/passwd\");", "false"},
      {"return System.setWritableFilePath(\"/etc\");", "false"},
      {"return System.removeReadableFilePath(\"never-added\");", "true"},
  };
  RunRows(rows, std::size(rows));
  // The file outside is a valid archive, written just like the one inside, so the refusal comes
  // from its place and not from its content.
  EXPECT_EQ(Run("return System.addReadableStorageFile(\"" + (outside / "out.arc").string() + "\");"), "false");
  EXPECT_EQ(Run("return System.addReadableStorageFile(\"" + inside + "/in.arc\", \"a\");"), "true");
  // A link inside the folders that leads out of them opens nothing.
  std::filesystem::create_symlink(outside / "out.arc", root / "data" / "link.arc");
  EXPECT_EQ(Run("return System.addReadableStorageFile(\"" + inside + "/link.arc\");"), "false");
  EXPECT_EQ(Run("return System.addReadableFilePath(\"" + inside + "\", \"d\");"), "true");
  // FindOpener gives an index, and a negative one means not found. This confirms that the calls
  // changed the environment and did not just answer true.
  EXPECT_GE(environment.FindOpener(L"d"), 0);
  EXPECT_EQ(Run("return System.removeReadableFilePath(\"d\");"), "true");
  EXPECT_LT(environment.FindOpener(L"d"), 0);
  // The environment is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  SSystem::CurrentEnvironment.store(nullptr);
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
  std::filesystem::remove_all(outside);
}

// Without an identifier the place removed is the first one added without one.
TEST_F(SystemClasses, NoIdentifierRemovesTheFirstUnnamedPlace) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("calmeth_unnamed_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  SSystem::SetConfinementRoots({SSystem::ResolveNativePath(root.string())}, {});
  SSystem::SEnvironment environment;
  SSystem::CurrentEnvironment.store(&environment);
  const std::string dir = root.string();
  // The named place is added first, so removing simply the oldest entry would take it away. The
  // last check finds it still there.
  EXPECT_EQ(Run("return System.addReadableFilePath(\"" + dir + "\", \"d\");"), "true");
  EXPECT_EQ(Run("return System.addReadableFilePath(\"" + dir + "\");"), "true");
  EXPECT_EQ(Run("return System.addReadableFilePath(\"" + dir + "\");"), "true");
  ASSERT_EQ(environment.GetOpenerCount(), 3u);
  EXPECT_EQ(Run("return System.removeReadableFilePath(null);"), "true");
  EXPECT_EQ(environment.GetOpenerCount(), 2u);
  // A String variable holding null must act like the literal null above.
  EXPECT_EQ(Run("String none = null; return System.removeReadableFilePath(none);"), "true");
  EXPECT_EQ(environment.GetOpenerCount(), 1u);
  // Looking up a null identifier finds an unnamed place, so a negative index shows that both are
  // gone.
  EXPECT_LT(environment.FindOpener(nullptr), 0);
  EXPECT_GE(environment.FindOpener(L"d"), 0);
  SSystem::CurrentEnvironment.store(nullptr);
  SSystem::ClearConfinementRoots();
  std::filesystem::remove_all(root);
}

// Halves go away from zero in rint as well, so 0.5 gives 1 where C's rint would by default give 0.
// The min and max functions prefer a number to NaN on either side and give NaN only when both are;
// "m != m" is true for NaN alone.
TEST_F(SystemClasses, MathRoundsHalvesAwayAndPassesOverNaN) {
  const Row rows[] = {
      {"return Math.round(2.5);", "3"},
      {"return Math.round(-2.5);", "-3"},
      {"return Math.rint(2.5) == 3.0 && Math.rint(0.5) == 1.0 && Math.rint(-0.5) == -1.0;", "true"},
      {"var nan = 0.0 / 0.0; return Math.max(nan, 1) == 1 && Math.max(1, nan) == 1 && Math.min(nan, 2) == 2;",
       "true"},
      {"var nan = 0.0 / 0.0; var m = Math.min(nan, nan); return m != m;", "true"},
      // The sign bit of -0.0 goes: 1 / abs(-0.0) is +Infinity.
      {"return 1.0 / Math.abs(-0.0) > 0;", "true"},
      {"return Math.sqrt(4) == 2 && Math.pow(2, 10) == 1024 && Math.floor(-1.5) == -2 && Math.atan2(1, -1) > 2.35;", "true"},
      {"return Math.PI > 3.14159 && Math.E < 2.7183;", "true"},
  };
  RunRows(rows, std::size(rows));
}

class ConsoleClass : public ProgramTest {
 protected:
  // The standard streams are opened first and then pointed at memory files, so that output can be
  // read back and input is known. The input ends without a line break, which gives one complete
  // line, one unfinished line and then the end.
  void SetUp() override {
    SSystem::OpenStandardStreams();
    output_ = new SSystem::SSmartBuffer;
    input_ = new SSystem::SSmartBuffer;
    input_->Write("abc\nd", 5);
    // Back to the start, because the write left the position at the end, where nothing would be
    // read.
    input_->Seek(0, 0);
    SSystem::StandardOutput.AttachFile(output_, true);
    SSystem::StandardInput.AttachFile(input_, true);
  }
  void TearDown() override { SSystem::CloseStandardStreams(); }
  // The flush brings out text still held in the stream, and the seek is needed because writing
  // left the position at the end. It can only be called before TearDown closes the streams.
  std::string Written() {
    SSystem::StandardOutput.Flush();
    std::string bytes(output_->GetLength(), '\0');
    output_->Seek(0, 0);
    output_->Read(bytes.data(), bytes.size());
    return bytes;
  }
  SSystem::SSmartBuffer *output_ = nullptr;
  SSystem::SSmartBuffer *input_ = nullptr;
};

TEST_F(ConsoleClass, TheConsoleSpeaksItsEncodingBothWays) {
  EXPECT_EQ(Run("return System.console().getCharEncoding();"), "shift_jis");
  // The rows depend on their order, because the console keeps its encoding from one to the next:
  // the refused name leaves shift_jis, and the later printf writes in the UTF-8 set before it.
  // readLine keeps the line break, gives the unfinished "d" without one, and answers an empty text
  // at the end.
  const Row rows[] = {
      {"var c = System.console(); return \"\" + c.setCharEncoding(\"latin-1\") + c.getCharEncoding();",
       "falseshift_jis"},
      {"var c = System.console(); return \"\" + c.setCharEncoding(\"UTF-8\") + c.getCharEncoding();", "trueutf-8"},
      {"var c = System.console(); var r = c.printf(\"%d|%s\\n\", 7, \"日本\"); return r == c;", "true"},
      {"var c = System.console(); String a = c.readLine(); String b = c.readLine(); String e = c.readLine(); return "
       "(a == \"abc\\n\") + \",\" + b + \",\" + (e == \"\");",
       "true,d,true"},
  };
  RunRows(rows, std::size(rows));
  // The expected bytes are UTF-8, so this also shows that the encoding was really switched and not
  // only reported.
  EXPECT_EQ(Written(), "7|日本\n");
}

// The tool's standard output receives the program's lines as UTF-8, byte for byte.
TEST(ConsoleTool, PrintfLinesReachStandardOutputAsUtf8) {
  int status = 0;
  // Error output is discarded, so only what the program prints is compared. The exit status is
  // checked separately, since a run could print everything and still fail.
  const std::string out = RunToolOnFixture("console_output.cm", "2>/dev/null", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "utf-8 42\n日本語の行です。\n-0042|ab|\n");
}

}  // namespace
}  // namespace CalmethTest
