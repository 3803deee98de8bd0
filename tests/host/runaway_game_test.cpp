// Games that try to escape the host, compiled from Lindrel by ruxal_lindrelc and run as
// sessions: saves stay under the host's save root, a storm of threads starting threads is
// capped and stops with the session, and one instruction that would take gigabytes (a huge
// array element, a doubling string) or a recursion without end fails with the runtime's text,
// the limit named beside it, within a bounded peak of memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "host/include/pdruxal.h"
#include "host/legacy_runtime_status.h"
#include "host_test_support.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"
#include "lindrel/runtime/threads/legacy_thread_host.h"
#include "tests/support/stop_margin.h"

namespace {

using RunawayClock = std::chrono::steady_clock;

// The bound on what one run adds to the process's resident size at its peak: a run without
// the limits takes gigabytes. Under AddressSanitizer its shadow memory and the quarantine of
// freed blocks come on top, and the quarantine keeps the texts of a table's earlier rows; ThreadSanitizer's shadow and history
// memory come on top likewise.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kRunawayPeakBoundMiB = 1536;
// What a stopped game holds (its heap limit 64 MiB above): the sanitizers keep and free each
// block several times slower, so the time-out is checked on a smaller heap there, and beside
// a loaded suite ThreadSanitizer's frees still took past 3 s: the host's stop time-out is
// widened as the stop margins are (tests/support/stop_margin.h).
constexpr int64_t kRunawayHeldMiB = 192;
constexpr int32_t kRunawayStopTimeoutMs = 9000;
#else
constexpr long kRunawayPeakBoundMiB = 256;
constexpr int64_t kRunawayHeldMiB = 448;
constexpr int32_t kRunawayStopTimeoutMs = 3000;
#endif

const char kRunawayOutOfMemory[] = "メモリが不足しています。";
const char kRunawayStackOverflow[] = "スタックオーバーフロー例外が発生しました";

// One size of this process's /proc status (VmHWM: the peak resident size since the last
// reset; VmRSS: the resident size now), in MiB; -1 where it is not there.
long RunawayStatusMiB(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::strtol(line.c_str() + length, nullptr, 10) / 1024;
  }
  return -1;
}

// What one run takes at its peak, measured from its own start: an earlier test of the same
// process (the binary run whole, or a case repeated) may have set a higher peak of its own.
// The kernel's peak is reset to the resident size at the start where it lets the process do
// so; elsewhere the resident size is sampled while the run is waited for.
class RunawayPeak {
 public:
  RunawayPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    start_ = RunawayStatusMiB("VmRSS:");
    reset_ = clear.good() && RunawayStatusMiB("VmHWM:") <= start_ + 1;
    sampled_ = start_;
  }
  void Sample() { sampled_ = std::max(sampled_, RunawayStatusMiB("VmRSS:")); }
  // How far the resident size rose above where it stood at the start.
  long GrowthMiB() {
    Sample();
    return (reset_ ? std::max(RunawayStatusMiB("VmHWM:"), sampled_) : sampled_) - start_;
  }

 private:
  long start_ = 0;
  long sampled_ = 0;
  bool reset_ = false;
};

long RunawayMsSince(RunawayClock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(RunawayClock::now() - start).count());
}

std::vector<std::string> RunawayListing(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A game that should fail by itself: the error it must start with and the limit it must name.
struct RunawayRow {
  const char *name;
  const char *program;
  const char *message;
  const char *limit;
};

// A session on a game folder holding `source` compiled by the project's compiler.
// The script File's members up to ReadText, in the order of the runtime's member table.
constexpr char kFileMembersToReadText[] = R"(
Class Native File
Public
	Prototype native Integer Open( ... )
	Prototype native Integer OpenURL( ... )
	Prototype native Integer CreateMemoryFile( ... )
	Prototype native Integer Close( )
	Prototype native Integer OpenArchive( )
	Prototype native Integer CloseArchive( )
	Prototype native Integer OpenArchiveFile( ... )
	Prototype native Integer CloseArchiveFile( )
	Prototype native Integer GetCharacterEncoding( )
	Prototype native Integer SetCharacterEncoding( ... )
	Prototype native Integer IsEndOfFile( )
	Prototype native Integer SetEndOfFile( )
	Prototype native Integer GetCurrentDownloaded( )
	Prototype native Integer GetDownloadingFileLength( )
	Prototype native Integer IsFileDownloaded( )
	Prototype native Integer IsFileDownloadFailed( )
	Prototype native Integer CancelFileDownloading( )
	Prototype native Integer GetLength( )
	Prototype native Integer GetPosition( )
	Prototype native Integer Seek( ... )
	Prototype native Reference ReadText( ... )
)";

class RunawayGame : public ::testing::Test {
 protected:
  void TearDown() override {
    if (handle_ != nullptr) pdruxal_destroy(handle_);
    SSystem::SetScriptLimits(SSystem::ScriptLimits{});
    if (!roots_.game.empty()) chmod(roots_.game.c_str(), 0755);
  }

  // Compiles the program into the game folder beside a launch file; false with the
  // compiler's report in the failure message when it does not compile.
  bool Build(const std::string &source) {
    return host_test::BuildGame(roots_, source, "Include \"lindrel_prelude.lin\"\n");
  }
  void Start(const std::string &source) {
    ASSERT_TRUE(Build(source));
    pdruxal_config config = roots_.Config();
    handle_ = pdruxal_create(&config, host_test::LogCapture::Callback, &log_);
    ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
    ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
    started_ = RunawayClock::now();
  }
  // Waits until the game ends by itself; false when `ms` pass first.
  bool EndsWithin(long ms, RunawayPeak *peak = nullptr) {
    for (;;) {
      if (peak != nullptr) peak->Sample();
      pdruxal_info_record info;
      pdruxal_info(handle_, &info);
      if (info.running == 0) return true;
      if (RunawayMsSince(started_) > ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int ExitCode() {
    pdruxal_info_record info;
    pdruxal_info(handle_, &info);
    return info.exitCode;
  }
  bool Logged(const std::string &text) {
    std::lock_guard<std::mutex> lock(log_.mutex);
    for (const auto &line : log_.lines) {
      if (line.second.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Log() { return log_.Text(); }

  // Runs the row's program as a fresh game: it ends by itself with the row's error, the limit
  // named beside it, and the process's peak memory stays bounded.
  void ExpectRunawayStopped(const RunawayRow &row) {
    SCOPED_TRACE(row.name);
    if (handle_ != nullptr) {
      pdruxal_destroy(handle_);
      handle_ = nullptr;
    }
    std::filesystem::remove_all(roots_.game);
    std::filesystem::create_directories(roots_.game);
    {
      std::lock_guard<std::mutex> lock(log_.mutex);
      log_.lines.clear();
    }
    RunawayPeak peak;
    Start(row.program);
    // The row asks that the game ends, not how fast: multi-megabyte string work on a machine
    // loaded many times over has taken over 20 s, so the bound only catches a game that never ends.
    ASSERT_TRUE(EndsWithin(60000, &peak)) << Log();
    EXPECT_EQ(ExitCode(), 6);
    const std::string error = pdruxal_error(handle_);
    EXPECT_EQ(error.rfind(std::string("main: ") + row.message, 0), 0u) << error << "\n" << Log();
    EXPECT_NE(error.find(row.limit), std::string::npos) << error;
    // With the default limits the whole run stays near 100 MiB (the huge array alone would take
    // 4.8 GB of element slots, the doubling string gigabytes).
    EXPECT_LT(peak.GrowthMiB(), kRunawayPeakBoundMiB) << "peak memory";
  }

  host_test::Roots roots_;
  host_test::LogCapture log_;
  pdruxal_session *handle_ = nullptr;
  RunawayClock::time_point started_;
};

// Every way a game names a file to write lands under the save root; the game folder, made
// read-only, gains nothing. main returns the number of the first step that failed.
TEST_F(RunawayGame, SavesGoUnderTheSaveRootAndNeverIntoTheGameFolder) {
  ASSERT_TRUE(Build(std::string(kFileMembersToReadText) + "\tPrototype native Integer WriteText( ... )\nEndClass\n" + R"(
Function Integer Save( String path, Integer flags, String text )
	File f
	If f.Open( path, flags ) != 0
		Return 1
	EndIf
	f.WriteText( text )
	If f.Close( ) != 0
		Return 2
	EndIf
	Return 0
EndFunc
Function Integer main( String argument )
	If Save( "plain.txt", 5, "one" ) != 0
		Return 10
	EndIf
	If Save( "both.txt", 7, "two" ) != 0
		Return 20
	EndIf
	If Save( "plain.txt", 4, "three" ) != 0
		Return 30
	EndIf
	File back
	If back.Open( "both.txt" ) != 0
		Return 40
	EndIf
	Trace( "saved and read back" )
	Return 0
EndFunc
)"));
  const std::vector<std::string> before = RunawayListing(roots_.game);
  ASSERT_EQ(chmod(roots_.game.c_str(), 0555), 0);
  pdruxal_config config = roots_.Config();
  handle_ = pdruxal_create(&config, host_test::LogCapture::Callback, &log_);
  ASSERT_NE(handle_, nullptr) << pdruxal_error(nullptr);
  ASSERT_EQ(pdruxal_start(handle_), 0) << pdruxal_error(handle_);
  started_ = RunawayClock::now();
  ASSERT_TRUE(EndsWithin(20000));
  EXPECT_EQ(ExitCode(), 0) << pdruxal_error(handle_) << "\n" << Log();
  EXPECT_EQ(RunawayListing(roots_.game), before) << "the game folder is only read";
  for (const char *name : {"plain.txt", "both.txt"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(roots_.save + "/savedata/" + name)) << name << "\n" << Log();
  }
  pdruxal_info_record info;
  pdruxal_info(handle_, &info);
  EXPECT_EQ(info.warnings, 0u) << Log();
}

// Each thread starts two more and keeps running: the live threads stay within the limit, the
// log names it, and the session stops within its time-out once asked (the game ignores the
// quit request, so the stop comes at the end of the 3 s grace).
TEST_F(RunawayGame, ThreadsStartingThreadsStayCappedAndStopWithTheSession) {
  Start(R"(
Function Integer Spawn( )
	Variable Thread a, b
	a.BeginThread( "Spawn" )
	b.BeginThread( "Spawn" )
	While true
		Sleep( 1 )
	EndWhile
	Return 0
EndFunc
Function Integer main( String argument )
	Spawn( )
	Return 0
EndFunc
)");
  const uint32_t limit = SSystem::ScriptLimits{}.maxThreads;
  uint32_t most = 0;
  while (!Logged("Script thread limit reached (" + std::to_string(limit) + ")")) {
    most = std::max(most, LegacyThreadHost::LiveHostCount());
    ASSERT_LT(RunawayMsSince(started_), 20000) << "the limit was never reached\n" << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A little longer: the threads keep asking.
  for (int i = 0; i < 200; ++i) {
    most = std::max(most, LegacyThreadHost::LiveHostCount());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LE(most, limit);
  // The stop comes by the clock: not before the grace ends, and within a starved process's
  // margin after it. The shutdown waits longer than that, so a late stop shows its time.
  constexpr long kQuitGraceMs = 3000;
  const long stopBoundMs = kQuitGraceMs + RuxalTest::kStarvedStopMarginMs;
  const auto asked = RunawayClock::now();
  EXPECT_EQ(pdruxal_shutdown(handle_, static_cast<int>(stopBoundMs + 5000)), 0) << pdruxal_error(handle_) << "\n"
                                                                                << Log();
  const long took = RunawayMsSince(asked);
  // SDL's ticks are whole milliseconds: the deadline may pass a fraction early on this clock.
  EXPECT_GE(took, kQuitGraceMs - 1) << "stopped before the quit's grace ended";
  EXPECT_LT(took, stopBoundMs);
  EXPECT_TRUE(std::filesystem::exists(roots_.cache + "/exit-request-asks")) << "the stop was not forced";
  EXPECT_EQ(LegacyThreadHost::LiveHostCount(), 0u);
}

// One instruction that would take gigabytes, or a call chain without end, fails at once with
// the runtime's text and the limit beside it; the run takes under 256 MiB.
TEST_F(RunawayGame, OneInstructionOrRecursionCannotTakeGigabytes) {
  const RunawayRow rows[] = {
      {"an element far out in a huge array", R"(
Function Integer main( String argument )
	Integer big[600000000]
	big[599999999] := 1
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script element count limit reached"},
      {"a string doubled without end", R"(
Function Integer main( String argument )
	String s := "0123456789abcdef"
	While true
		s := s + s
	EndWhile
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script string length limit reached"},
      {"a string repeated too often", R"(
Function Integer main( String argument )
	String s := "0123456789abcdef"
	s := s * 100000000
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script string length limit reached"},
      {"a recursion without end", R"(
Function Integer Down( Integer n )
	Return Down( n + 1 )
EndFunc
Function Integer main( String argument )
	Return Down( 0 )
EndFunc
)",
       kRunawayStackOverflow, "Script call depth limit reached"},
  };
  for (const RunawayRow &row : rows) ExpectRunawayStopped(row);
}

// Every other way one instruction grows a text past the string length limit fails the same
// way (3,000,000 and 2,000,000 characters stay within it; their results would not), and
// nothing of the oversized text is built.
TEST_F(RunawayGame, TextsGrownByMembersOrReadFromFilesStayWithinTheStringLimit) {
  // One line of five million characters without an end, in the save folder the game reads.
  std::filesystem::create_directories(roots_.save + "/savedata");
  std::ofstream(roots_.save + "/savedata/endless.txt") << std::string(5000000, 'a');
  const std::string fileMembers = std::string(kFileMembersToReadText) + "EndClass\n";
  const std::string readText = fileMembers + R"(
Function Integer main( String argument )
	File f
	If f.Open( "endless.txt" ) != 0
		Return 1
	EndIf
	String line
	f.ReadText( line )
	Return 0
EndFunc
)";
  const RunawayRow rows[] = {
      {"a replacement that doubles every character", R"(
Function Integer main( String argument )
	String s := "a"
	s := s * 3000000
	String t := s.Replace( "a", "aa" )
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script string length limit reached"},
      {"a template replacement that doubles every character", R"(
Function Integer main( String argument )
	String s := "a"
	s := s * 3000000
	String t := s.Replace( "&a&", "aa", 1 )
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script string length limit reached"},
      {"a text whose entities grow it fourfold", R"(
Function Integer main( String argument )
	String s := "<"
	s := s * 2000000
	String t := s.GetXMLEncoded( )
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script string length limit reached"},
      {"a line read from a file without line ends", readText.c_str(), kRunawayOutOfMemory,
       "Script string length limit reached"},
  };
  for (const RunawayRow &row : rows) ExpectRunawayStopped(row);
}

// A failing game's error says its message once, and an uncaught Throw leaves what it threw
// in the log.
TEST_F(RunawayGame, FailuresSayTheirMessageOnceAndThrownValuesAreLogged) {
  struct RunawayFailureRow {
    const char *name;
    const char *program;
    const char *error;
    const char *logged;
  };
  const RunawayFailureRow rows[] = {
      {"an uncaught Throw", R"(
Function Integer main( String argument )
	Throw( "broken save", 7 )
	Return 0
EndFunc
)",
       "main: 処理されない例外が投げられました。", "Uncaught Throw( \"broken save\", 7 )"},
      {"a machine fault", R"(
Function Integer Read( ) naked
	Integer * p := null
	Return *p
EndFunc
Function Integer main( String argument )
	Return Read( )
EndFunc
)",
       "main: メモリ読み込み例外が発生しました", "Legacy main failed: メモリ読み込み例外が発生しました"},
  };
  for (const RunawayFailureRow &row : rows) {
    SCOPED_TRACE(row.name);
    if (handle_ != nullptr) {
      pdruxal_destroy(handle_);
      handle_ = nullptr;
    }
    std::filesystem::remove_all(roots_.game);
    std::filesystem::create_directories(roots_.game);
    Start(row.program);
    // The row asks that the game ends, not how fast: multi-megabyte string work on a machine
    // loaded many times over has taken over 20 s, so the bound only catches a game that never ends.
    ASSERT_TRUE(EndsWithin(60000)) << Log();
    EXPECT_EQ(ExitCode(), 6);
    const std::string error = pdruxal_error(handle_);
    EXPECT_EQ(error, row.error) << Log();
    EXPECT_TRUE(Logged(row.logged)) << Log();
  }
}

}  // namespace

namespace {

// A loop that keeps a copy of a capped array each turn: no one instruction passes a limit,
// but what it keeps grows without end.
constexpr char kKeepingArraysLoop[] = R"(
Function Integer main( String argument )
	Array keep
	While true
		Integer a[100000]
		a[99999] := 1
		keep.Push( a )
	EndWhile
	Return 0
EndFunc
)";

// Once the script heap holds the limit's worth of kept values the game fails by itself with
// the runtime's text, the limit named beside it, and the count never passed the limit:
// whether it keeps arrays, texts or buffers.
TEST_F(RunawayGame, KeptValuesStopAtTheScriptHeapLimit) {
  SSystem::ScriptLimits limits;
  limits.maxHeapBytes = uint64_t{64} << 20;
  SSystem::SetScriptLimits(limits);
  SSystem::ResetScriptHeapPeak();
  const RunawayRow rows[] = {
      {"arrays", kKeepingArraysLoop, kRunawayOutOfMemory, "Script heap limit reached"},
      {"texts", R"(
Function Integer main( String argument )
	Array keep
	String s := "0123456789abcdef"
	s := s * 65536
	While true
		keep.Push( s )
	EndWhile
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script heap limit reached"},
      {"buffers", R"(
Function Integer main( String argument )
	Array keep
	Buffer b
	b.CreateBuffer( 4194304 )
	While true
		keep.Push( b )
	EndWhile
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script heap limit reached"},
      // A copy that finds no storage for its elements is no copy: a short one kept in its
      // place would let the loop go on long past the limit.
      {"copies", R"(
Function Integer main( String argument )
	Array keep
	Integer a[100000]
	a[99999] := 1
	While true
		keep.Push( a )
		If keep[ keep.GetLength( ) - 1 ].GetLength( ) != 100000
			Throw( "a short copy was kept", keep.GetLength( ) )
		EndIf
	EndWhile
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script heap limit reached"},
      // The same one level down: an element's copy that finds no storage fails the whole copy.
      {"nested copies", R"(
Function Integer main( String argument )
	Array keep
	Array pair
	Integer a[100000]
	a[99999] := 1
	pair.Push( a )
	pair.Push( a )
	While true
		keep.Push( pair )
		Reference last := keep[ keep.GetLength( ) - 1 ]
		If last.GetLength( ) != 2
			Throw( "a short copy was kept", keep.GetLength( ) )
		EndIf
		If last[ 1 ].GetLength( ) != 100000
			Throw( "a short element was kept", keep.GetLength( ) )
		EndIf
	EndWhile
	Return 0
EndFunc
)",
       kRunawayOutOfMemory, "Script heap limit reached"},
  };
  for (const RunawayRow &row : rows) {
    ExpectRunawayStopped(row);
    EXPECT_LE(SSystem::ScriptHeapPeak(), static_cast<int64_t>(limits.maxHeapBytes)) << row.name;
  }
}

// Stopped while it holds hundreds of megabytes of kept values, the game ends within the
// stop's time-out: the script heap limit bounds what there is to let go, whether the values are
// a few large blocks (arrays of empty slots) or millions of small objects (arrays of integers).
TEST_F(RunawayGame, AGameHoldingManyValuesStopsWithinTheTimeOut) {
  // Each game goes on keeping values until the heap is full, then ends with what it holds.
  SSystem::ScriptLimits limits;
  limits.maxHeapBytes = uint64_t(kRunawayHeldMiB + 64) << 20;
  SSystem::SetScriptLimits(limits);
  const struct {
    const char *name;
    const char *program;
  } rows[] = {
      {"empty slots", kKeepingArraysLoop},
      {"small values", R"(
Function Integer main( String argument )
	Array keep
	Integer a[100000]
	Integer i := 0
	While i < 100000
		a[i] := i
		i := i + 1
	EndWhile
	While true
		keep.Push( a )
	EndWhile
	Return 0
EndFunc
)"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    if (handle_ != nullptr) {
      pdruxal_destroy(handle_);
      handle_ = nullptr;
    }
    std::filesystem::remove_all(roots_.game);
    std::filesystem::create_directories(roots_.game);
    Start(row.program);
    while (SSystem::ScriptHeapBytes() < (kRunawayHeldMiB << 20)) {
      pdruxal_info_record info;
      pdruxal_info(handle_, &info);
      ASSERT_NE(info.running, 0) << pdruxal_error(handle_) << "\n" << Log();
      ASSERT_LT(RunawayMsSince(started_), 20000) << "the game never kept that much\n" << Log();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto asked = RunawayClock::now();
    EXPECT_EQ(pdruxal_shutdown(handle_, kRunawayStopTimeoutMs), 0) << pdruxal_error(handle_) << "\n" << Log();
    EXPECT_LT(RunawayMsSince(asked), kRunawayStopTimeoutMs);
  }
}

}  // namespace

namespace {

// A game that makes sprite buffers of 64 MiB each while they last: the image memory limit set
// beside the script limits holds all of them together, so the fifth is refused (CreateSprite
// answers its failure) and the game goes on with the four it has.
TEST_F(RunawayGame, SpriteBuffersStopAtTheImageMemoryLimit) {
  SSystem::ScriptLimits limits;
  limits.maxImageBytes = uint64_t{288} << 20;  // four and a half
  SSystem::SetScriptLimits(limits);
  MovenaGL::mglResetImageMemoryPeak();
  Start(R"(
Function Integer main( String argument )
	Sprite s[16]
	Integer made := 0
	Integer refused := 0
	While made < 16 && refused == 0
		If s[made].CreateSprite( 1, 4096, 4096 ) == 0
			made := made + 1
		Else
			refused := 1
		EndIf
	EndWhile
	If made != 4
		Throw( "sprites made", made )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(EndsWithin(20000)) << Log();
  EXPECT_EQ(ExitCode(), 0) << pdruxal_error(handle_) << "\n" << Log();
  EXPECT_LE(MovenaGL::mglGetImageMemoryStatistics().peak, static_cast<int64_t>(limits.maxImageBytes));
}

}  // namespace

// A linked chain of class objects, each holding the next through a member, let go at once when
// the function that built it returns: its release must not nest one frame per node (a chain of
// a hundred thousand took the script thread's whole stack).
TEST_F(RunawayGame, AChainOfObjectsEachHoldingTheNextIsLetGoAtOnce) {
  Start(R"(
Class Node
Public
	Integer value
	Reference following
EndClass
Function Integer Build( Integer count )
	Reference head := new Node
	Reference last := head
	Integer i := 1
	While i < count
		Reference fresh := new Node
		fresh.value := i
		last.following := fresh
		last.SetReference( fresh )
		i += 1
	EndWhile
	Integer sum := 0
	last.SetReference( head )
	While sum < 1000000
		sum += last.value + 1
		last.SetReference( last.following )
	EndWhile
	Return sum
EndFunc
Function Integer main( String argument )
	Integer sum := Build( 150000 )
	If sum != 1000405
		Throw( "a node was lost", sum )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(EndsWithin(60000)) << Log();
  EXPECT_EQ(ExitCode(), 0) << Log();
  EXPECT_TRUE(Logged("Legacy main returned without uncaught error")) << Log();
}
