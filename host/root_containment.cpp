/*
 * Judges containment by resolved path elements instead of spelling, so links and dot segments in
 * the existing part of a path do not mislead it. A path that fails to resolve gives an answer of
 * its own, not "outside".
 */
#include "host/root_containment.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace PDRuxalTez {

namespace fs = std::filesystem;

namespace {

bool Elements(const std::string &text, std::vector<std::string> &out) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::path(text), ec);
  if (ec) return false;
  for (const auto &element : resolved.lexically_normal()) {
    // A trailing slash yields an empty last element; dropping it makes /a/b/ equal to /a/b.
    if (!element.empty()) out.push_back(element.string());
  }
  return true;
}

}  // namespace

std::string LenientCanonical(const std::string &path) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return {};
  return resolved.lexically_normal().string();
}

Containment PathContainment(const std::string &root, const std::string &candidate) {
  std::vector<std::string> root_elements, candidate_elements;
  if (!Elements(root, root_elements) || !Elements(candidate, candidate_elements)) {
    return Containment::kUnknown;
  }
  if (root_elements.size() > candidate_elements.size()) return Containment::kOutside;
  for (std::size_t i = 0; i < root_elements.size(); ++i) {
    // Whole elements are compared, so /games/ab lies outside /games/a although the text begins
    // alike.
    if (root_elements[i] != candidate_elements[i]) return Containment::kOutside;
  }
  return Containment::kInside;
}

}  // namespace PDRuxalTez
