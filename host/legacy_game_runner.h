// The game run on the script thread: builds the script environment from the launch record,
// loads the entry script as an execution image, runs its initialiser and "main" in a
// GameContext and answers an exit code. Also the failure report of a runtime step and the
// runtime's compatibility settings, which later readers (forms, script windows, edit sprites)
// consult.
#pragma once

#include <cstdint>
#include <string>

namespace ruxal::launcher {
struct GameLaunchConfig;
}
class BVSContext;

namespace PDRuxalTez {

struct LaunchConfig;

// Exit codes: 0 main returned; 1 configuration, profile or environment; 2 diagnostic argument;
// 3 no entry script; 4 image unreadable or without entry point; 5 context set-up; 6 initialiser
// or main failed; 37 font alias / compatibility font setup; 38 a font.
int RunLegacyGame(const wchar_t *argument, const ruxal::launcher::GameLaunchConfig *config);
// The services' entry: the launcher's record carried in the session's configuration.
int RunLegacyGameFromLaunch(const wchar_t *argument, const LaunchConfig *config);

// Stores "<stage>: <message>[ (<detail>)]" as runtime error text and logs the failure with the
// position, state and recent operations (from the context when given, else the cached values).
// The result is a code (-4096..4096) or the address of a message text.
void FormatLegacyFailure(const char *stage, const char *result, BVSContext *context);

// Set after an image was loaded; read by the subsystems that need the older behaviours.
struct LegacyCompatibilitySettings {
  bool version_zero_image = false;
  bool version_zero_layout = false;
  bool enabled_a = false;
  bool enabled_b = false;
};
LegacyCompatibilitySettings &LegacyCompatibility();

// Fonts of the launch record: registered through the platform font provider (files through the
// game's own file opening, then aliases, then the compatibility profile's fonts); tests install
// doubles. A refusal fills reason. A null apply_profile skips the profile's fonts.
struct LegacyFontSeam {
  bool (*load_font)(const std::string &path, const std::string &face, std::string &reason);
  bool (*register_alias)(const std::string &alias, const std::string &target);
  bool (*apply_profile)(const std::string &profile) = nullptr;
};
void SetLegacyFontSeam(const LegacyFontSeam *seam);  // null restores the default

}  // namespace PDRuxalTez
