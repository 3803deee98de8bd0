// One scenario thread played beside a composition: a kernel whose modules are found through
// the scene's own module manager (in the scene's folder or archive, and in the scenes it
// imports), with the engine's processors and the composition manager's script machines, so
// that its expressions see the scene's script classes. Its screens and its message window sit
// below the run's sprite root. With no player, its messages move on by themselves (auto mode)
// and its choices stay unanswered. Everything but Stop runs on the thread that steps it; the
// scenario threads' clocks follow the steps, not the wall clock.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace MovenaGL {
class MGLSprite;
class S3DCompositionManager;
class S3DSceneComposer;
}  // namespace MovenaGL

namespace scene_render {

class ScenarioRun {
 public:
  // Screens of width x height below the root (which outlives the run); expressions in Sorvath
  // (the scene's Sorvath classes in reach) or else in Calmeth, "this" the kernel's map, as
  // ruxal_scenario has them; what the kernel traces goes to err, a line each, an expression's
  // error after its place ("FOLDER/MODULE:LINE: ", FOLDER the scene's as the user typed it,
  // "" or ending in "/").
  ScenarioRun(MovenaGL::S3DCompositionManager &manager, MovenaGL::S3DSceneComposer &composer, MovenaGL::MGLSprite &root,
              uint32_t width, uint32_t height, bool sorvath, const std::wstring &typedFolder, std::ostream &err);
  ~ScenarioRun();
  ScenarioRun(const ScenarioRun &) = delete;
  ScenarioRun &operator=(const ScenarioRun &) = delete;

  // The thread at the module's label (its start without one). False with the reason on err.
  bool Start(const std::string &module, const std::string &label);
  // The time passes for the scenario's clocks and sprites, then every thread runs until it waits.
  void Step(int64_t elapsedMs);
  // From any thread: the step under way returns as soon as the script it runs is stopped,
  // ending every thread; later steps run nothing.
  void Stop();
  // Whether the kernel traced anything (a failed command or expression).
  bool Traced() const;

 private:
  struct Stage;
  std::unique_ptr<Stage> stage_;
};

}  // namespace scene_render
