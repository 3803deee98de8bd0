/*
 * Turns the command line into Arguments in one pass from left to right and explains a refusal on
 * err. Each argument is offered first to the parser of the shared engine options, then matched
 * against this tool's own options; what remains is an unknown option or the single scene operand.
 * Fields are set as their options are met, so a repeated --out keeps the last value, and after a
 * refusal parsed still holds what was read before it.
 */
#include "tools/scene_render/scene_options.h"

namespace scene_render {

// The text has no line end of its own, so each place that prints it adds one. The extern
// declaration in the header is what gives this const array external linkage.
const char kUsage[] =
    "usage: ruxal_scene_render SCENE [--composition NAME] [--frames N] [--scenario MODULE[#LABEL] [--sorvath]]\n"
    "                          [--out DIR] [--time-ms N] [--save DIR] [--font-dir DIR] [--trace]\n"
    "  --composition NAME  the composition to play (default: the first the scene file lists)\n"
    "  --frames N          frames to draw (default: the composition's total frames, at most 120)\n"
    "  --scenario MODULE[#LABEL]\n"
    "                      this tool's own option, not the engine's (a scene never starts a scenario\n"
    "                      module by itself): runs one scenario thread at MODULE (found by name in\n"
    "                      the scene's folder or archive), at LABEL when given, stepped once a frame;\n"
    "                      its screens are drawn over the 3D frame, its messages advance by\n"
    "                      themselves (auto mode) and its choices stay unanswered; its conditions\n"
    "                      and expressions are Calmeth (\"this\" the kernel's map), as ruxal_scenario\n"
    "                      has them; an expression's error names the module and its line\n"
    "  --sorvath           the scenario's conditions and expressions in Sorvath, the scene's\n"
    "                      Sorvath classes in reach\n"
    "  --out DIR           where the frames go: DIR/gl/ and DIR/software/ (default: scene_frames)\n"
    "  --time-ms N         stop the scene's script machines after N ms and exit 124\n"
    "  --save DIR          where scripts write (default: a fresh temporary folder, removed at the end);\n"
    "                      the scene's folder is read only\n"
    "  --font-dir DIR      the fallback font folder (default: the fonts the tests use)\n"
    "  --trace             the engine's trace lines go to stderr\n"
    "  --help, -h          this text\n"
    "  Exit status: 1 for an option or operand the tool cannot take (named on stderr), a scene it\n"
    "  cannot read, a frame it cannot write or a script's error; 124 at the time limit (\"time-out\"\n"
    "  on stderr).\n"
    "  The scene's Sorvath and Calmeth scripts run; their errors are reported with file and line.\n"
    "  Sounds play silently on the frames' clock (each frame 1/fps s of it), not the wall clock.\n"
    "  (the software pictures have no shadows, post or screen effects, nor user shaders: docs/software_renderer.md)";

bool ParseArguments(const std::vector<std::string> &arguments, Arguments &parsed, std::ostream &err) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &a = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    // Returning here skips the check for a scene, so --help works alone. Arguments before it have
    // already been judged: an unknown option ahead of --help is still refused.
    if (a == "--help" || a == "-h") {
      parsed.help = true;
      return true;
    }
    std::string engineError;
    // --frames and --out are held back because they mean something else to the engine options. A
    // true result with no error text means the option was taken, true with a text means it was
    // refused, and false leaves the argument to the branches below.
    if (a != "--frames" && a != "--out" && RuxalTools::ParseToolEngineOption(arguments, i, parsed.engine, engineError)) {
      if (engineError.empty()) continue;
      err << "ruxal_scene_render: " << engineError << "\n" << kUsage << "\n";
      return false;
    }
    if (a == "--sorvath") {
      parsed.scenarioSorvath = true;
      continue;
    }
    if (a == "--composition" || a == "--frames" || a == "--out" || a == "--scenario") {
      if (!hasValue) {
        err << "ruxal_scene_render: " << a << " needs a value\n" << kUsage << "\n";
        return false;
      }
      // The next argument is taken as the value whatever it looks like and is not parsed again:
      // "--out --trace" names a folder "--trace" and does not turn tracing on.
      const std::string &v = arguments[++i];
      if (a == "--composition") {
        parsed.composition = v;
      } else if (a == "--out") {
        parsed.out = v;
      } else if (a == "--frames") {
        // The text must parse before its range is checked. Both ends are allowed, and since 0 and
        // negative numbers are refused, the -1 that stands for the default can only mean the
        // option was not given.
        if (!RuxalTools::ParseToolCount(v, parsed.frames) || parsed.frames < 1 || parsed.frames > kMaxFrames) {
          err << "ruxal_scene_render: --frames wants a whole number from 1 to " << kMaxFrames << ", not '" << v
              << "'\n";
          return false;
        }
      } else {
        // Only the first '#' splits: "intro#start#2" gives module "intro" and label "start#2".
        // Without a '#', substr(0, npos) keeps the whole value as the module.
        const size_t hash = v.find('#');
        parsed.scenarioModule = v.substr(0, hash);
        parsed.scenarioLabel = hash == std::string::npos ? std::string() : v.substr(hash + 1);
        // "#start" lacks a module and "intro#" lacks its label, so both are refused; plain "intro"
        // passes with an empty label.
        if (parsed.scenarioModule.empty() || (hash != std::string::npos && parsed.scenarioLabel.empty())) {
          err << "ruxal_scene_render: --scenario wants MODULE or MODULE#LABEL, not '" << v << "'\n";
          return false;
        }
      }
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" lands here too, so a scene whose name begins with a dash has to be given with a
      // path in front, as in "./-scene".
      err << "ruxal_scene_render: unknown option '" << a << "'\n" << kUsage << "\n";
      return false;
    } else if (parsed.scene.empty()) {
      parsed.scene = a;
    } else {
      err << "ruxal_scene_render: more than one scene given\n" << kUsage << "\n";
      return false;
    }
  }
  // Reached when options were given without an operand, or when the only operand was an empty
  // string.
  if (parsed.scene.empty()) {
    err << kUsage << "\n";
    return false;
  }
  return true;
}

}  // namespace scene_render
