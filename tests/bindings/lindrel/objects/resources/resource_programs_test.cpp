// Whole Lindrel programs, compiled by our compiler and run, that use the Resource, the Setup
// object and the system functions the way a game does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bindings/lindrel/objects/resources/system_functions.h"
#include "bindings/lindrel/objects/install_script_objects.h"
#include "tests/bindings/lindrel/objects/support/game_save_folder.h"
#include "tests/lindrel/runtime/support/save_folder.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

using Lines = std::vector<std::string>;

// Installs the script object classes first, because the programs use names such as Resource, Setup
// and InputFilter without declaring them. It runs once per program, so several times in one
// process. The save tests call RunProgram themselves, since they must also hand over an
// environment.
compilertest::ProgramRun RunObjectProgram(const std::wstring &source) {
  BVSScriptObjects::InstallScriptObjects();
  return compilertest::RunProgram(source);
}

TEST(ResourcePrograms, TotalVolumesAndEmptyResourcesBehaveAsAGameSeesThem) {
  const compilertest::ProgramRun run = RunObjectProgram(LR"(
Function Integer main( )
	Resource r
	If r.SetTotalVolume( 2, 0.5 ) == 0
		Trace( "set" )
	EndIf
	Real v := r.GetTotalVolume( 2 )
	If v == 0.5
		Trace( "class 2 is half" )
	EndIf
	Real w := r.GetTotalVolume( 100 )
	If w == 1.0
		Trace( "class 100 is full" )
	EndIf
	r.SetTotalVolume( 2, 1.0 )
	If r.Play( -2 ) == 1
		Trace( "nothing to play" )
	EndIf
	If r.IsPlaying( ) == 0
		Trace( "silent" )
	EndIf
	If r.LoadImage( "no/such/picture.bmp" ) == 1
		Trace( "missing image" )
	EndIf
	If r.SetVolume( -0.5, 1.0 ) == 3
		Trace( "negative volume refused" )
	EndIf
	Return 0
EndFunc
)");
  // Asserted ahead of the trace, so that a program that failed to compile or run prints its
  // description and not just a list of missing lines.
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"set", "class 2 is half", "class 100 is full", "nothing to play", "silent",
                              "missing image", "negative volume refused"}));
}

// Class 9 is refused by stopping the program, unlike the negative volume in the test above, which
// comes back as status 3 and lets the script go on.
TEST(ResourcePrograms, AnUnknownTotalVolumeClassStopsTheProgram) {
  const compilertest::ProgramRun run = RunObjectProgram(LR"(
Function Integer main( )
	Resource r
	Trace( "before" )
	r.SetTotalVolume( 9, 0.5 )
	Trace( "after" )
	Return 0
EndFunc
)");
  EXPECT_FALSE(run.Ok());
  // "before" without "after" places the stop at the SetTotalVolume call itself.
  EXPECT_EQ(run.trace, (Lines{"before"}));
  EXPECT_NE(run.failure.find("invalid parameter"), std::string::npos) << run.Describe();
}

// The checksum can be worked by hand: 6513249 is 0x636261, the character codes of "abc" (0x61,
// 0x62, 0x63) with the first one lowest.
TEST(SetupPrograms, DigestsReachTheScript) {
  const compilertest::ProgramRun run = RunObjectProgram(LR"(
Function Integer main( )
	Setup s
	If s.CheckSum32( "abc" ) == 6513249
		Trace( "checksum" )
	EndIf
	String d := s.MakeMD5Digest( "abc" )
	Trace( d )
	If s.CalcCRC32( "" ) == 0
		Trace( "empty crc" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The MD5 digest is compared as text, so its upper-case hex digits are part of what is expected.
  EXPECT_EQ(run.trace, (Lines{"checksum", "900150983CD24FB0D6963F7D28E17F72", "empty crc"}));
}

TEST(SystemFunctionPrograms, ScreenSizeSettingsAndLogText) {
  // These settings live outside a program run, so values left by an earlier test would otherwise
  // still be in force here.
  BVSScriptObjects::ResetSystemObjectDefaults(false);
  // The prototypes end in "...", which leaves the argument count to the native function. That is
  // what lets SetOptionalFuncFlag be called with 7 and then with nothing, which puts the flag back
  // to 0. GetScreenSize answers an object whose x and y the script reads through a Reference.
  const compilertest::ProgramRun run = RunObjectProgram(LR"(
Prototype native Reference GetScreenSize( ... )
Prototype native Integer SetSavePreviewWidth( ... )
Prototype native Integer SetOptionalFuncFlag( ... )
Prototype native Integer GetOptionalFuncFlag( ... )
Prototype native Integer OutputLogText( ... )
Prototype native Integer WaitTime( ... )
Function Integer main( )
	Reference p := GetScreenSize( )
	If p.x == 640
		Trace( "width 640" )
	EndIf
	If p.y == 480
		Trace( "height 480" )
	EndIf
	SetOptionalFuncFlag( 7 )
	If GetOptionalFuncFlag( ) == 7
		Trace( "flag 7" )
	EndIf
	SetOptionalFuncFlag( )
	If GetOptionalFuncFlag( ) == 0
		Trace( "flag back to 0" )
	EndIf
	SetSavePreviewWidth( 120 )
	OutputLogText( "hello log" )
	If WaitTime( 0 ) == 0
		Trace( "no wait" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // The log text goes out under the game's own tag, as Trace's lines do.
  EXPECT_EQ(run.trace,
            (Lines{"width 640", "height 480", "flag 7", "flag back to 0", "OutputLogText: hello log", "no wait"}));
  // The script traces nothing about the width, so it is read from the shared defaults here. The
  // 120 has outlived the program that set it.
  EXPECT_EQ(BVSScriptObjects::SystemDefaults().savePreviewWidth.load(), 120);
  // Without an argument the preview width is the default again.
  const compilertest::ProgramRun reset = RunObjectProgram(LR"(
Prototype native Integer SetSavePreviewWidth( ... )
Function Integer main( )
	SetSavePreviewWidth( )
	Return 0
EndFunc
)");
  ASSERT_TRUE(reset.Ok()) << reset.Describe();
  // The width stood at 120 before the second program. The preview test expects the same 94 as the
  // longer side of its bitmap.
  EXPECT_EQ(BVSScriptObjects::SystemDefaults().savePreviewWidth.load(), 94);
  // Leaves no changed setting behind for the tests that run after this one in the same process.
  BVSScriptObjects::ResetSystemObjectDefaults(false);
}

// An object saved to a file loads back into another variable; "RenameSaveFile" copies the file
// and leaves the old one, and a missing file gives the open's failure and makes nothing.
TEST(SystemFunctionPrograms, SavedObjectsLoadBackAndRenamingCopiesTheFile) {
  // Locals are destroyed in reverse order, so the runtime declared first outlives the save folder
  // and the environment that the program uses.
  compilertest::ProgramRuntime runtime;
  BVSScriptObjects::InstallScriptObjects();
  objects_test::GameSaveFolder game;
  const std::filesystem::path &saves = game.Folder();
  const char *names[] = {"object.sav", "copy.sav", "none.sav", "made.sav"};
  // Leftovers would spoil the checks: an old "none.sav" would let the missing-file calls succeed,
  // and an old "made.sav" would fail the check that nothing was made.
  for (const char *name : names) std::filesystem::remove(saves / name);
  compilertest::ProgramOptions options;
  // Only a pointer is stored, so the GameSaveFolder must stay alive until RunProgram returns.
  options.environment = &game.Environment();
  // LoadObject answers a status and puts the object into its second argument. That variable starts
  // at 0, so 4321 can only have come from the file. A missing file gives a non-zero status and the
  // script goes on, which is why both refusals can be traced in one run.
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Prototype native Integer SaveObject( ... )
Prototype native Integer LoadObject( ... )
Prototype native Integer RenameSaveFile( ... )
Function Integer main( )
	Integer saved := 4321
	Integer loaded := 0
	If SaveObject( "object.sav", saved ) == 0
		Trace( "saved" )
	EndIf
	If LoadObject( "object.sav", loaded ) == 0
		Trace( "load answered 0" )
	EndIf
	If loaded == 4321
		Trace( "loaded 4321" )
	EndIf
	If RenameSaveFile( "object.sav", "copy.sav" ) == 0
		Trace( "copied" )
	EndIf
	If RenameSaveFile( "none.sav", "made.sav" ) != 0
		Trace( "missing refused" )
	EndIf
	If LoadObject( "none.sav", loaded ) != 0
		Trace( "missing not loaded" )
	EndIf
	Return 0
EndFunc
)", options);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"saved", "load answered 0", "loaded 4321", "copied", "missing refused",
                              "missing not loaded"}));
  const std::string saved = runtime_test::ReadWholeFile((saves / "object.sav").string());
  // ReadWholeFile answers this text when there is no file. Without the check, two missing files
  // would compare equal on the next line.
  EXPECT_NE(saved, "<missing>");
  EXPECT_EQ(runtime_test::ReadWholeFile((saves / "copy.sav").string()), saved);
  // The script saw the refusal as a status; this confirms on disk that the failed copy did not
  // leave an empty target.
  EXPECT_FALSE(std::filesystem::exists(saves / "made.sav"));
  for (const char *name : names) std::filesystem::remove(saves / name);
}

// A saved object that refers to a global is written with the path to it, and the loaded copy
// refers to the same global again.
TEST(SystemFunctionPrograms, ASavedReferenceToAGlobalLoadsBackReferringToIt) {
  compilertest::ProgramRuntime runtime;
  BVSScriptObjects::InstallScriptObjects();
  objects_test::GameSaveFolder game;
  std::filesystem::remove(game.Folder() / "holder.sav");
  compilertest::ProgramOptions options;
  options.environment = &game.Environment();
  // The global changes from 5 to 9 after the load and before the trace. A loaded copy that held
  // the value would print "3 5"; one that refers to the global prints "3 9".
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Prototype native Integer SaveObject( ... )
Prototype native Integer LoadObject( ... )
Integer g := 5
Class Holder
Public
	Reference r
	Integer n
EndClass
Function Integer main( )
	Holder saved
	saved.r := g
	saved.n := 3
	Trace( "save " + String( SaveObject( "holder.sav", saved ) ) )
	Holder loaded
	Trace( "load " + String( LoadObject( "holder.sav", loaded ) ) )
	g := 9
	Trace( String( loaded.n ) + " " + String( loaded.r ) )
	Return 0
EndFunc
)", options);
  ASSERT_TRUE(run.Ok()) << run.Describe();
  EXPECT_EQ(run.trace, (Lines{"save 0", "load 0", "3 9"}));
  std::filesystem::remove(game.Folder() / "holder.sav");
}

// A File's own SaveObject writes a reference to a global as the system function does: with the
// path to it, so that the loaded copy refers to the same global again.
TEST(SystemFunctionPrograms, AReferenceToAGlobalSavedThroughAFileLoadsBackReferringToIt) {
  // Covers the same round trip as the test above, but through File objects that the script opens
  // and closes itself. Each writer is closed before the file is opened for reading.
  compilertest::ProgramRuntime runtime;
  BVSScriptObjects::InstallScriptObjects();
  objects_test::GameSaveFolder game;
  std::filesystem::remove(game.Folder() / "held.sav");
  compilertest::ProgramOptions options;
  options.environment = &game.Environment();
  const compilertest::ProgramRun run = compilertest::RunProgram(LR"(
Class Native File
Public
	Prototype native Integer Open( ... )
	Prototype native Integer OpenURL( ... )
	Prototype native Integer CreateMemoryFile( ... )
	Prototype native Integer Close( ... )
	Prototype native Integer OpenArchive( ... )
	Prototype native Integer CloseArchive( ... )
	Prototype native Integer OpenArchiveFile( ... )
	Prototype native Integer CloseArchiveFile( ... )
	Prototype native Integer GetCharacterEncoding( ... )
	Prototype native Integer SetCharacterEncoding( ... )
	Prototype native Integer IsEndOfFile( ... )
	Prototype native Integer SetEndOfFile( ... )
	Prototype native Integer GetCurrentDownloaded( ... )
	Prototype native Integer GetDownloadingFileLength( ... )
	Prototype native Integer IsFileDownloaded( ... )
	Prototype native Integer IsFileDownloadFailed( ... )
	Prototype native Integer CancelFileDownloading( ... )
	Prototype native Integer GetLength( ... )
	Prototype native Integer GetPosition( ... )
	Prototype native Integer Seek( ... )
	Prototype native Integer ReadText( ... )
	Prototype native Integer WriteText( ... )
	Prototype native Integer Read( ... )
	Prototype native Integer Write( ... )
	Prototype native Integer GetFileTime( ... )
	Prototype native Integer LoadContextTitle( ... )
	Prototype native Integer LoadObject( ... )
	Prototype native Integer LoadContext( ... )
	Prototype native Integer SaveThumbnailImage( ... )
	Prototype native Integer SaveObject( ... )
EndClass
Integer g := 5
Class Holder
Public
	Reference r
	Integer n
EndClass
Holder kept
Function Integer main( )
	Holder saved
	saved.r := g
	saved.n := 3
	File out
	out.Open( "held.sav", 5 )
	Trace( "save " + String( out.SaveObject( saved ) ) )
	out.Close( )
	File in
	in.Open( "held.sav" )
	Holder loaded
	Trace( "load " + String( in.LoadObject( loaded ) ) )
	in.Close( )
	g := 9
	Trace( String( loaded.n ) + " " + String( loaded.r ) )
	kept.n := 7
	File again
	again.Open( "held.sav", 5 )
	Trace( "save " + String( again.SaveObject( kept ) ) )
	again.Close( )
	File back
	back.Open( "held.sav" )
	Holder copy
	Trace( "load " + String( back.LoadObject( copy ) ) )
	back.Close( )
	Trace( String( copy.n ) )
	Return 0
EndFunc
)", options);
  // The second save reuses "held.sav", so the final 7 also shows that the first Holder, whose n
  // was 3, was replaced.
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // A global saved itself is written whole, not as the path to it.
  EXPECT_EQ(run.trace, (Lines{"save 0", "load 0", "3 9", "save 0", "load 0", "7"}));
  std::filesystem::remove(game.Folder() / "held.sav");
}

// The save functions check their argument counts, and a save of no object says so, before any
// file is touched.
TEST(SystemFunctionPrograms, SaveFunctionsRefuseWrongArguments) {
  // The calls are wide because they are spliced into the wide source, the messages narrow because
  // run.failure is. The repeated message says that the number of arguments does not match, the
  // last one that no object was given. SaveContext is tried with too few arguments and with too
  // many.
  const struct {
    const wchar_t *call;
    const char *message;
  } rows[] = {
      {L"LoadObject( \"a.sav\" )", "関数の引数の数が一致しません。"},
      {L"LoadContextTitle( \"a.sav\", r, r )", "関数の引数の数が一致しません。"},
      {L"SaveObject( \"a.sav\" )", "関数の引数の数が一致しません。"},
      {L"SaveContext( )", "関数の引数の数が一致しません。"},
      {L"SaveContext( \"a.sav\", r, r )", "関数の引数の数が一致しません。"},
      {L"LoadContext( )", "関数の引数の数が一致しません。"},
      {L"RenameSaveFile( \"a.sav\" )", "関数の引数の数が一致しません。"},
      {L"SaveObject( \"a.sav\", r )", "引数にオブジェクトが指定されていません。"},
  };
  for (const auto &row : rows) {
    // Each call gets a program of its own, because a refusal stops the program and would hide the
    // calls after it. The Reference r is never assigned, so in the last row the count is right but
    // there is no object to save.
    const std::wstring source = std::wstring(LR"(
Prototype native Integer LoadObject( ... )
Prototype native Integer LoadContextTitle( ... )
Prototype native Integer SaveObject( ... )
Prototype native Integer SaveContext( ... )
Prototype native Integer LoadContext( ... )
Prototype native Integer RenameSaveFile( ... )
Function Integer main( )
	Reference r
	)") + row.call + LR"(
	Trace( "went on" )
	Return 0
EndFunc
)";
    const compilertest::ProgramRun run = RunObjectProgram(source);
    // An empty trace shows that "went on" was not reached, but a program that did not compile
    // would leave it empty too. The message check below tells the two apart.
    EXPECT_TRUE(run.trace.empty()) << run.Describe();
    EXPECT_NE(run.failure.find(row.message), std::string::npos) << run.Describe();
  }
}

}  // namespace

namespace {

// Key 65 is assigned to key 66. Dispatching the event for 65 answers -1, and the event that comes
// out of the queue carries 66. A second GetInputEvent answers 4, so the dispatch queued one event
// and not both. The script declares InputEvent itself, and the filter reads and fills its fields.
TEST(InputFilterPrograms, AssignmentsQueueAndComeBackAsInputEvents) {
  const compilertest::ProgramRun run = RunObjectProgram(LR"(
Class InputEvent
Public
	Integer idType
	Integer iDevNum
	Integer iKeyNum
	String strCommand
EndClass
Function Integer main( )
	InputFilter f
	InputEvent a
	InputEvent b
	a.idType := 0
	a.iDevNum := 0
	a.iKeyNum := 65
	b.idType := 0
	b.iDevNum := 0
	b.iKeyNum := 66
	If f.AddFilter( a, b ) == 0
		Trace( "assigned" )
	EndIf
	f.FlushInputQueue( 3 )
	If f.DispatchEvent( a, 1 ) == -1
		Trace( "translated" )
	EndIf
	InputEvent e
	If f.GetInputEvent( e, 0 ) == 0
		If e.iKeyNum == 66
			Trace( "got B" )
		EndIf
	EndIf
	If f.GetInputEvent( e, 0 ) == 4
		Trace( "queue empty" )
	EndIf
	Return 0
EndFunc
)");
  ASSERT_TRUE(run.Ok()) << run.Describe();
  // "got B" sits inside two conditions, so it is missing both when no event was queued and when
  // the untranslated key 65 came back.
  EXPECT_EQ(run.trace, (Lines{"assigned", "translated", "got B", "queue empty"}));
}

}  // namespace
