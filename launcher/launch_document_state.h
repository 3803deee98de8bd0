// What the launch-document reader hands to its closing steps: the generated environment
// document and the files that define the game.
#pragma once

#include <string>
#include <vector>

#include "launcher/xml_element.h"

namespace ruxal::launcher {

struct LaunchDocumentState {
  std::string root;                     // canonical game folder
  XmlElement document;                  // the generated document node
  XmlElement *generated_root = nullptr;  // its "script" element
  XmlElement *save_dir = nullptr;        // the generated root's first child
  const XmlElement *source_root = nullptr;
  std::vector<std::string> folder_paths;   // root joined with each file folder
  std::vector<std::string> archive_paths;  // root joined with each archive
};

}  // namespace ruxal::launcher
