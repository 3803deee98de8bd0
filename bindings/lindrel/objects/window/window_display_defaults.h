// What "CreateDisplay" and its relatives use for arguments a game leaves out: the "display"
// element of the launch configuration (below "script", else "lindrel"), else 640 x 480 in
// window mode with the environment's caption.
#pragma once

#include <cstdint>
#include <string>


namespace SSystem {
class SXMLDocument;
}

struct WindowDisplayDefaults {
  std::wstring caption;
  int32_t mode = 0;
  int32_t width = 640;
  int32_t height = 480;
  int32_t depth = 0;
  int32_t frequency = 0;
};

// From the given configuration document (null: none) and caption.
WindowDisplayDefaults ReadWindowDisplayDefaults(const SSystem::SXMLDocument *configuration, const wchar_t *caption);
// From the current environment's configuration and caption.
WindowDisplayDefaults CurrentWindowDisplayDefaults();
