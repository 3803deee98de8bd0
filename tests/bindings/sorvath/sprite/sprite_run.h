// A Sorvath program run through the runner with the engine package's declarations before it.
#pragma once

#include <string>

#include "bindings/sorvath/package/engine_package_directory.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace sorvath_sprite_test {

// Gives the tests one way to run a sprite script: the script-side declarations of the test
// natives, and a helper that puts them between the engine package and the test's program. Each Rig
// method binds to a native registered under its namespace, class and method names joined by
// underscores. Those natives read their arguments in declared order and by width, so mouse must
// stay int, two doubles, long; a signature changed here has to change there too.
inline constexpr const char *kRigSource = R"svs(
namespace RuxalTez4Test {
  class Rig {
    public static native void tick(RuxalTez4.Sprite sprite, int ms);
    public static native void frame(RuxalTez4.Sprite sprite, int flags);
    public static native void drawToList(RuxalTez4.Sprite sprite);
    public static native void tickOnThread(RuxalTez4.Sprite sprite, int count);
    public static native void tickAfterHolding(RuxalTez4.Sprite sprite, int ms);
    public static native void joinTicks();
    public static native long shadowMapSeconds(RuxalTez4.RenderContext renderer);
    public static native int levelsAfterEventOnThread(RuxalTez4.Sprite sprite, int kind);
    public static native boolean paint(RuxalTez4.Sprite sprite, RuxalTez4.Image image);
    public static native boolean mouse(RuxalTez4.Sprite sprite, int kind, double x, double y, long flags);
    public static native boolean key(RuxalTez4.Sprite sprite, int kind, long code);
    public static native boolean compose(RuxalTez4.Sprite sprite, String text, int start, int length);
    public static native long startComposition(RuxalTez4.Sprite sprite);
    public static native long toneEntry(RuxalTez4.SpriteFilterTone tone, int channel, int index);
    public static native long alphaMaskWidth(RuxalTez4.SpriteFilterBlendAlpha blend);
    public static native String filterOptions(Object filter);
    public static native RuxalTez4.Sprite newList();
    public static native RuxalTez4.Sprite newScrollBar();
  }
  class CommitRecordingDevice extends RuxalTez4.RenderDevice {
    public native CommitRecordingDevice();
    public native long lastCommitTimeout();
  }
  class ExteriorFrameWindow extends RuxalTez4.Window {
    public native ExteriorFrameWindow();
    public native long exteriorImages();
  }
}
)svs";

// Returns the finished run, from which callers check exitCode, out and AllErrors().
inline SorvathTest::ScriptRun RunSprites(const std::string &program) {
  // The package source comes first because the rig's signatures use its types, and the program
  // last because it uses both. All three form a single script, so a program must not redeclare
  // their names.
  return SorvathTest::RunScript(std::string(Sorvath::EnginePackageSource()) + kRigSource + program, "script.sv",
                                20000);
}

}  // namespace sorvath_sprite_test
