/*
 * Reads the intervals and jump groups of a frame variable and searches them for a route between
 * two frames. Find walks from interval to interval, stepping back at dead ends, and repeats the
 * walk to collect alternatives. The cheapest one found is returned, counting only the distance
 * run, as jumps are free. Results stay in the object: candidates and routeLength are overwritten
 * by each Find.
 */
#include "motion/controllers/mimic_frame_path.h"

#include <algorithm>
#include <cmath>

#include "motion/player/rxb_prop_accessor.h"

namespace motion {

namespace {

constexpr int kAttempts = 10;

// Exact comparison works because the stored frames are integers converted to float.
bool Contains(const std::vector<float> &list, float x) { return std::find(list.begin(), list.end(), x) != list.end(); }

}  // namespace

void MimicFramePath::Read(const rxbPropAccessor &entry) {
  edges.clear();
  nodes.clear();
  {
    rxbPropAccessor list(entry.Read(u"edge", 0, nullptr));
    const int32_t n = list.ReadCount();
    for (int32_t i = 0; i < n; ++i) {
      rxbPropAccessor pair(list.ReadAt(i));
      const float lo = float(VariantToInt32(pair.ReadAt(0)));
      const float hi = float(VariantToInt32(pair.ReadAt(1)));
      edges.emplace_back(lo, hi);
    }
  }
  rxbPropAccessor list(entry.Read(u"node", 0, nullptr));
  const int32_t n = list.ReadCount();
  for (int32_t i = 0; i < n; ++i) {
    rxbPropAccessor group(list.ReadAt(i));
    std::vector<float> values;
    const int32_t m = group.ReadCount();
    for (int32_t j = 0; j < m; ++j) values.push_back(float(VariantToInt32(group.ReadAt(j))));
    nodes.push_back(std::move(values));
  }
}

// Both ends belong to the interval, and the first match wins where intervals overlap. NaN lies in
// none.
int MimicFramePath::IntervalOf(float x) const {
  for (size_t i = 0; i < edges.size(); ++i)
    if (edges[i].first <= x && x <= edges[i].second) return int(i);
  return -1;
}

// With edges 0-10 and 20-30 and a node {10, 20}, going from 4 to 25 runs to 10, jumps to 20 and
// runs on to 25: segments (4, 10) and (20, 25), length 6 + 5 = 11.
void MimicFramePath::Find(float from, float to, FrameRoute &segments) {
  candidates.clear();
  segments.clear();
  // Outlives the single attempt, so later attempts can't repeat the same jumps and are pushed onto
  // other routes.
  std::vector<float> visited;
  const int fromInterval = IntervalOf(from);
  const int toInterval = IntervalOf(to);

  // If either frame lies in no interval, no attempt is made and the fallback at the end applies.
  for (int attempt = 0; attempt < kAttempts && fromInterval >= 0 && toInterval >= 0; ++attempt) {
    float position = from;
    FrameRoute route;
    float cost = 0.0f;
    std::vector<float> stack;
    bool upward = true;
    bool again = false;  // the goal was reached and another attempt follows

    for (;;) {
      const int here = IntervalOf(position);
      if (here == toInterval) {
        const float lo = edges[size_t(here)].first;
        const float hi = edges[size_t(here)].second;
        // Frees the ends of the goal interval, so that another attempt may enter it through them
        // again.
        visited.erase(std::remove_if(visited.begin(), visited.end(), [&](float v) { return v == lo || v == hi; }),
                      visited.end());
        cost += std::fabs(to - position);
        route.emplace_back(position, to);
        const bool known = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const auto &c) { return c.second == cost; });
        if (!known) candidates.emplace_back(route, cost);
        // An empty stack means the goal was reached without a jump, and no further attempt is
        // needed.
        again = !stack.empty() && attempt != kAttempts - 1;
        break;
      }
      // Leaving the interval at one of its ends, then jumping to an equivalent frame. A value in
      // no interval (a node frame outside every edge) is a dead end.
      bool jumped = false;
      if (here >= 0) {
        const float e = upward ? edges[size_t(here)].second : edges[size_t(here)].first;
        const std::vector<float> *node = nullptr;
        for (const auto &n : nodes)
          if (Contains(n, e)) {
            node = &n;
            break;
          }
        if (node) {
          visited.push_back(e);
          const float *q = nullptr;
          for (const float &v : *node)
            if (!Contains(visited, v)) {
              q = &v;
              break;
            }
          if (q && *q != -1.0f) {
            // Route, cost and stack change together: each jump adds one segment and one saved
            // position, so stepping back can undo exactly one of each.
            cost += std::fabs(e - position);
            route.emplace_back(position, e);
            visited.push_back(*q);
            stack.push_back(position);
            position = *q;
            jumped = true;
          }
        }
      }
      if (jumped) continue;
      // Dead end: step back, or turn to the other direction, or give up.
      if (!stack.empty()) {
        position = stack.back();
        stack.pop_back();
        cost -= std::fabs(route.back().second - route.back().first);
        route.pop_back();
        // The restored position failed the goal test before: it is left again in the same mode.
        continue;
      }
      // With nothing left to step back to, the walk tries the lower ends once; after that the
      // attempt is over.
      if (upward) {
        upward = false;
        continue;
      }
      break;
    }
    if (!again) break;
  }

  const std::pair<FrameRoute, float> *best = nullptr;
  for (const auto &c : candidates)
    if (c.second != -1.0f && c.second < 99999.0f && (!best || c.second < best->second)) best = &c;
  if (best) {
    segments = best->first;
    routeLength = best->second;
  } else {
    // A single empty segment makes the caller set its frame straight to the goal.
    segments.emplace_back(to, to);
    routeLength = 0.0f;
  }
}

}  // namespace motion
