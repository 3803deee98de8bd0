/*
 * Patches the launch document by plain text search, without parsing it; a save_dir tag spelled
 * differently stays unchanged.
 */
#include "host/launch_xml_edit.h"

#include "host/root_containment.h"

namespace PDRuxalTez {

std::string EditLaunchXml(std::string xml, const std::string &disc_root, const std::string &game_root) {
  static const std::string kPlain = "<save_dir path=\"storage://game/savedata\"";
  static const std::string kSlash = "<save_dir path=\"storage://game/savedata/\"";
  std::size_t at = xml.find(kPlain);
  std::size_t length = kPlain.size();
  if (at == std::string::npos) {
    at = xml.find(kSlash);
    length = kSlash.size();
  }
  // The match ends at the path's closing quote, so later attributes survive.
  if (at != std::string::npos) xml.replace(at, length, "<save_dir path=\"local://savedata\"");

  if (!disc_root.empty() && LenientCanonical(disc_root) != LenientCanonical(game_root)) {
    // Inserted before the last closing tag; with neither tag present, no disc source is added.
    std::size_t end = xml.rfind("</script>");
    if (end == std::string::npos) end = xml.rfind("</lindrel>");
    if (end != std::string::npos) xml.insert(end, "<file path=\"disc://\"/>");
  }
  return xml;
}

}  // namespace PDRuxalTez
