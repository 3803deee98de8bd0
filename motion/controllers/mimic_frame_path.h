// Routes between frames of a frame variable: runs along intervals ("edge") and free jumps
// between frames that show the same picture ("node").
#pragma once

#include <deque>
#include <utility>
#include <vector>

class rxbPropAccessor;

namespace motion {

using FrameSegment = std::pair<float, float>;
using FrameRoute = std::deque<FrameSegment>;

struct MimicFramePath {
  std::vector<std::pair<float, float>> edges;
  std::deque<std::vector<float>> nodes;
  std::vector<std::pair<FrameRoute, float>> candidates;
  float routeLength = 0.0f;

  // Reads "edge" and "node" of the entry; a missing or non-object list or element raises the
  // conversion error.
  void Read(const rxbPropAccessor &entry);
  // The shortest route found from `from` to `to` into `segments` (a jump straight to `to` when
  // there is none), its run length into `routeLength`.
  void Find(float from, float to, FrameRoute &segments);
  // Index of the first interval holding x, -1 for none.
  int IntervalOf(float x) const;
};

}  // namespace motion
