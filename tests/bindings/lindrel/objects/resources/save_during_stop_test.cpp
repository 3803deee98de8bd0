// A game that saves in a loop is stopped by the host at every point of its run, saves in the
// middle included (the stop lands on each log line the run writes, on the script thread, as
// a stop from another thread would between two steps): every save it left loads in a new run,
// which resumes right after its save call and runs the next line.
#include <gtest/gtest.h>

#include <SDL3/SDL_log.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "bindings/lindrel/objects/install_script_objects.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/natives/plugin_functions.h"
#include "lindrel/runtime/control/legacy_run_control.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "tests/bindings/lindrel/objects/support/game_save_folder.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace {

const wchar_t kLoopingSaves[] = LR"(
Prototype native Integer SaveContext( ... )
Prototype native Integer LoadContext( ... )
Prototype native Integer ArmStop( )

Function Integer UISaveLoop( )
	Integer i := 0
	While i < 2
		SaveContext( "loop.sav" )
		Trace( "after save" )
		i := i + 1
	EndWhile
	Return 0
EndFunc

Function Integer main( String argument )
	If argument == "load"
		LoadContext( "loop.sav" )
		Trace( "not resumed" )
		Return 0
	EndIf
	ArmStop( )
	Return UISaveLoop( )
EndFunc
)";

// The stop's target and the log line it lands on (0: never).
std::atomic<BVSContext*> g_game{nullptr};
std::atomic<int> g_stopAtLine{0};
std::atomic<int> g_linesSeen{0};
SDL_LogOutputFunction g_runLog = nullptr;
void* g_runLogData = nullptr;

void SDLCALL StopOnLine(void* /*data*/, int category, SDL_LogPriority priority, const char* text) {
  if (g_runLog != nullptr) g_runLog(g_runLogData, category, priority, text);
  if (++g_linesSeen == g_stopAtLine.load()) BVSRuntime::StopLegacyContext(g_game.load());
}

// ArmStop( ): the log lines of the run from here on count towards the stop.
const char* ArmStop(BVSContext* context, BVSArray*) {
  g_game.store(context);
  g_linesSeen.store(0);
  SDL_GetLogOutputFunction(&g_runLog, &g_runLogData);
  SDL_SetLogOutputFunction(&StopOnLine, nullptr);
  context->PushObject(new BVSInteger(0));
  return nullptr;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  std::size_t n = 0;
  for (const std::string& line : lines) n += line == text;
  return n;
}

TEST(SaveDuringStop, EverySaveAStoppedGameLeftResumesAfterItsSaveCall) {
  compilertest::ProgramRuntime runtime;
  BVSScriptObjects::InstallScriptObjects();
  BVSNatives::UnregisterPluginFunction("bvs_ArmStop");
  ASSERT_TRUE(BVSNatives::RegisterPluginFunction("bvs_ArmStop", reinterpret_cast<void*>(&ArmStop)));
  objects_test::GameSaveFolder game;
  const std::filesystem::path &saves = game.Folder();
  compilertest::ProgramOptions saving;
  saving.argument = L"save";
  saving.environment = &game.Environment();
  compilertest::ProgramOptions loading = saving;
  loading.argument = L"load";

  // The whole run unstopped: how many lines it writes after ArmStop.
  std::filesystem::remove(saves / "loop.sav");
  g_stopAtLine.store(0);
  const compilertest::ProgramRun whole = compilertest::RunProgram(kLoopingSaves, saving);
  ASSERT_TRUE(whole.Ok()) << whole.Describe();
  ASSERT_EQ(Count(whole.trace, "after save"), 2u);
  const int lines = g_linesSeen.load();
  ASSERT_GT(lines, 6);

  int savesLeft = 0;
  for (int stop = 1; stop <= lines; ++stop) {
    SCOPED_TRACE("stopped at line " + std::to_string(stop) + " of " + std::to_string(lines));
    std::filesystem::remove(saves / "loop.sav");
    g_stopAtLine.store(stop);
    const compilertest::ProgramRun stopped = compilertest::RunProgram(kLoopingSaves, saving);
    g_stopAtLine.store(0);
    if (!std::filesystem::exists(saves / "loop.sav")) continue;
    ++savesLeft;
    const compilertest::ProgramRun resumed = compilertest::RunProgram(kLoopingSaves, loading);
    EXPECT_TRUE(resumed.Ok()) << resumed.Describe();
    EXPECT_GE(Count(resumed.trace, "after save"), 1u) << resumed.Describe();
    EXPECT_EQ(Count(resumed.trace, "not resumed"), 0u);
  }
  EXPECT_GT(savesLeft, 2);
  std::filesystem::remove(saves / "loop.sav");
}

}  // namespace
