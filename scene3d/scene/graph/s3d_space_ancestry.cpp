/*
 * Searches upward from a space, through its owner and the spaces listing it, until it meets the
 * ancestor or runs out of parents. The seen list lets a space reached by several routes be queued
 * once, so the search ends even if the graph already holds a ring.
 */
#include "scene3d/scene/graph/s3d_space_ancestry.h"

#include <algorithm>
#include <vector>

#include "scene3d/scene/graph/s3d_scene_space.h"

namespace MovenaGL {

namespace {

// Bounds the cost as well: std::find scans seen for each parent, so the work grows with the square
// of the spaces found.
constexpr size_t kMaxSpacesSearched = 4096;

}  // namespace

bool SpaceEncloses(S3DScene::Space *ancestor, S3DScene::Space *space) {
  if (ancestor == nullptr || space == nullptr) return false;
  std::vector<S3DScene::Space *> seen{space};
  std::vector<S3DScene::Space *> pending{space};
  auto visit = [&](S3DScene::Space *parent) {
    if (parent == nullptr || std::find(seen.begin(), seen.end(), parent) != seen.end()) return;
    seen.push_back(parent);
    pending.push_back(parent);
  };
  while (!pending.empty()) {
    S3DScene::Space *at = pending.back();
    pending.pop_back();
    if (at == ancestor) return true;
    if (seen.size() > kMaxSpacesSearched) return true;
    visit(at->GetOwnerSpace());
    const SceneListings &listings = at->Listings();
    for (uint32_t i = 0; i < listings.GetCount(); ++i) visit(listings.At(i));
  }
  return false;
}

}  // namespace MovenaGL
