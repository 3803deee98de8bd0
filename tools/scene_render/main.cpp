/*
 * Passes the arguments after the program name to SceneRenderMain and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/scene_render/scene_render.h"

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return scene_render::SceneRenderMain(arguments, std::cerr);
}
