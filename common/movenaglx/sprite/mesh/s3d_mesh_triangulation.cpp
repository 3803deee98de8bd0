// Ear clipping of simple 3D polygons. Each pass finds its farthest corner in an order by
// distance and the corners inside an ear through a box tree, and remembers what it learnt of
// every corner (convex or not, free or which corner blocks it) until a neighbour or that
// blocking corner goes: the triangles are those of the plain walk over every corner, found in
// about n log n.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "common/movenaglx/sprite/mesh/s3d_mesh_corner_tree.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kTriangulationRemoved = 0xFFFFFFFFu;

struct TriangulationVec {
  float x, y, z;
};

TriangulationVec TriangulationPoint(const float *points, uint32_t i) {
  const float *p = points + static_cast<size_t>(i) * 4;
  return {p[0], p[1], p[2]};
}
TriangulationVec TriangulationSub(TriangulationVec a, TriangulationVec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
TriangulationVec TriangulationCross(TriangulationVec a, TriangulationVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float TriangulationDot(TriangulationVec a, TriangulationVec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
float TriangulationLength(TriangulationVec a) { return std::sqrt(TriangulationDot(a, a)); }

uint32_t TriangulationPrev(const SSystem::SArray<uint32_t> &work, uint32_t i) {
  return work.items[2 * static_cast<size_t>(i)];
}
uint32_t TriangulationNext(const SSystem::SArray<uint32_t> &work, uint32_t i) {
  return work.items[2 * static_cast<size_t>(i) + 1];
}

void TriangulationRemove(SSystem::SArray<uint32_t> &work, uint32_t i) {
  const uint32_t prev = TriangulationPrev(work, i), next = TriangulationNext(work, i);
  work.items[2 * static_cast<size_t>(prev) + 1] = next;
  work.items[2 * static_cast<size_t>(next)] = prev;
  work.items[2 * static_cast<size_t>(i)] = kTriangulationRemoved;
}

// (p[prev] - p[i]) x (p[next] - p[i]).
TriangulationVec TriangulationCornerCross(const SSystem::SArray<uint32_t> &work,
                                          const float *points, uint32_t i) {
  const TriangulationVec p = TriangulationPoint(points, i);
  return TriangulationCross(TriangulationSub(TriangulationPoint(points, TriangulationPrev(work, i)), p),
                            TriangulationSub(TriangulationPoint(points, TriangulationNext(work, i)), p));
}

// An ear (corners i, a = previous, b = next, normal n) and the test of one other corner.
struct TriangulationEar {
  TriangulationVec normal, pi, pa, pb;
  TriangulationVec starts[3], directions[3];
  float lengths[3];
  float tolerance, toleranceSquared;

  TriangulationEar(const float *points, uint32_t i, uint32_t a, uint32_t b, TriangulationVec n, float epsilon)
      : normal(n),
        pi(TriangulationPoint(points, i)),
        pa(TriangulationPoint(points, a)),
        pb(TriangulationPoint(points, b)),
        tolerance(epsilon),
        toleranceSquared(epsilon * epsilon) {
    // The ear's edges i->a, a->b and b->i, in the order they are tested.
    starts[0] = pi;
    starts[1] = pa;
    starts[2] = pb;
    directions[0] = TriangulationSub(pa, pi);
    directions[1] = TriangulationSub(pb, pa);
    directions[2] = TriangulationSub(pi, pb);
    for (int e = 0; e < 3; ++e) {
      lengths[e] = TriangulationLength(directions[e]);
      const float scale = lengths[e] == 0 ? 1.0f : lengths[e];
      directions[e] = {directions[e].x / scale, directions[e].y / scale, directions[e].z / scale};
    }
  }

  // Inside the ear, or within the tolerance of one of its edges.
  bool Holds(TriangulationVec pw) const {
    const TriangulationVec di = TriangulationSub(pi, pw), da = TriangulationSub(pa, pw),
                           db = TriangulationSub(pb, pw);
    if (TriangulationDot(TriangulationCross(da, db), normal) > 0 &&
        TriangulationDot(TriangulationCross(db, di), normal) > 0 &&
        TriangulationDot(TriangulationCross(di, da), normal) > 0) {
      return true;
    }
    for (int e = 0; e < 3; ++e) {
      const TriangulationVec offset = TriangulationSub(pw, starts[e]);
      const float along = TriangulationDot(offset, directions[e]);
      if (!(tolerance < along && along < lengths[e] - tolerance)) continue;
      const TriangulationVec across{offset.x - along * directions[e].x, offset.y - along * directions[e].y,
                                    offset.z - along * directions[e].z};
      if (TriangulationDot(across, across) < toleranceSquared) return true;
    }
    return false;
  }
};

// Where a corner the ear holds can lie: within a margin of the three side planes of the ear's
// prism along its normal, or, for a zero normal, within the margin of the ear's bounding box.
// The margin covers the tolerance and the float rounding of the test: a side's test rounds by
// less than 32 units of float precision times the product of the corner's distances from the
// side's two ends, over the side's length.
class TriangulationEarRegion {
 public:
  TriangulationEarRegion(const TriangulationEar &ear, double diagonal) {
    slack_ = 2.0 * ear.tolerance + 4 * kUnit * diagonal;
    const double n[3] = {ear.normal.x, ear.normal.y, ear.normal.z};
    const TriangulationVec corners[3] = {ear.pi, ear.pa, ear.pb};
    flat_ = n[0] == 0 && n[1] == 0 && n[2] == 0;
    for (int k = 0; k < 3; ++k) {
      low_[k] = std::min({Axis(corners[0], k), Axis(corners[1], k), Axis(corners[2], k)}) - slack_;
      high_[k] = std::max({Axis(corners[0], k), Axis(corners[1], k), Axis(corners[2], k)}) + slack_;
    }
    for (int e = 0; e < 3 && !flat_; ++e) {
      const TriangulationVec s = corners[e], t = corners[(e + 1) % 3], o = corners[(e + 2) % 3];
      const double edge[3] = {double{t.x} - s.x, double{t.y} - s.y, double{t.z} - s.z};
      double m[3] = {edge[1] * n[2] - edge[2] * n[1], edge[2] * n[0] - edge[0] * n[2], edge[0] * n[1] - edge[1] * n[0]};
      const double length = std::sqrt(edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2]);
      const double size = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
      if (!(length > 0) || !(size > 0) || !std::isfinite(size)) continue;
      // Outward, away from the third corner.
      const double sign = (m[0] * (double{o.x} - s.x) + m[1] * (double{o.y} - s.y) + m[2] * (double{o.z} - s.z)) > 0
                              ? -1.0 / size
                              : 1.0 / size;
      Plane &plane = planes_[planeCount_++];
      for (int k = 0; k < 3; ++k) {
        plane.m[k] = m[k] * sign;
        plane.s[k] = Axis(s, k);
        plane.t[k] = Axis(t, k);
      }
      plane.offset = plane.m[0] * s.x + plane.m[1] * s.y + plane.m[2] * s.z;
      plane.rounding = 32 * kUnit / length;
    }
  }

  bool Keeps(const float low[3], const float high[3]) const {
    for (int k = 0; k < 3; ++k) {
      if (flat_ && (high[k] < low_[k] || low[k] > high_[k])) return false;
    }
    for (int p = 0; p < planeCount_; ++p) {
      const Plane &plane = planes_[p];
      double nearest = 0;
      for (int k = 0; k < 3; ++k) nearest += plane.m[k] * (plane.m[k] < 0 ? high[k] : low[k]);
      if (nearest - plane.offset <= slack_) continue;
      const double margin = slack_ + plane.rounding * Reach(plane.s, low, high) * Reach(plane.t, low, high);
      if (nearest - plane.offset > margin) return false;
    }
    return true;
  }

 private:
  static constexpr double kUnit = std::numeric_limits<float>::epsilon();
  struct Plane {
    double m[3], s[3], t[3];
    double offset, rounding;
  };
  static double Axis(TriangulationVec v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
  // The largest distance from p to a point of the box.
  static double Reach(const double p[3], const float low[3], const float high[3]) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = std::max(std::fabs(p[k] - low[k]), std::fabs(high[k] - p[k]));
      sum += d * d;
    }
    return std::sqrt(sum);
  }

  bool flat_ = false;
  double slack_ = 0;
  double low_[3], high_[3];
  Plane planes_[3];
  int planeCount_ = 0;
};

// The remaining corner farthest from a centre that moves a little each pass. Corners are kept
// by their distance from a reference centre, farthest first; a corner that lies nearer to the
// reference than the best one found, less how far the centre has moved from it, cannot beat
// that one, so a search reads only the head of the order. When the searches have read as many
// corners as an ordering costs, the order is taken again around the current centre.
class TriangulationFarthest {
 public:
  TriangulationFarthest(const float *points, uint32_t n) : points_(points), reach_(n), order_() { order_.reserve(n); }

  // The remaining corners are those alive answers true for.
  template <class Alive>
  uint32_t Find(TriangulationVec centre, uint32_t remaining, Alive &&alive) {
    if (order_.empty() || read_ > 8 * static_cast<uint64_t>(remaining) + 64) Reorder(centre, alive);
    const double drift = std::sqrt(Square(double{centre.x} - reference_[0]) + Square(double{centre.y} - reference_[1]) +
                                   Square(double{centre.z} - reference_[2]));
    // The differences are taken in floats: each axis may round by a float unit of its values.
    const double rounding = 4 * static_cast<double>(std::numeric_limits<float>::epsilon()) *
                            (std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) +
                             std::fabs(reference_[0]) + std::fabs(reference_[1]) + std::fabs(reference_[2]));
    uint32_t best = kNone;
    double farthest = -1, cut = -1;
    size_t k = head_;
    for (; k < order_.size(); ++k) {
      const uint32_t i = order_[k];
      if (!alive(i)) {
        if (k == head_) ++head_;
        continue;
      }
      if (reach_[i] + drift + rounding < cut) break;
      ++read_;
      const TriangulationVec d = TriangulationSub(TriangulationPoint(points_, i), centre);
      const double distance = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                              static_cast<double>(d.z) * d.z;
      if (distance > farthest || (distance == farthest && i < best)) {
        farthest = distance;
        best = i;
        cut = std::sqrt(farthest) * (1 - 1e-6);  // and the double sums by far less
      }
    }
    return best;
  }

  static constexpr uint32_t kNone = 0xFFFFFFFFu;

 private:
  static double Square(double v) { return v * v; }

  template <class Alive>
  void Reorder(TriangulationVec centre, Alive &&alive) {
    reference_[0] = centre.x;
    reference_[1] = centre.y;
    reference_[2] = centre.z;
    order_.clear();
    for (uint32_t i = 0; i < reach_.size(); ++i) {
      if (!alive(i)) continue;
      const float *p = points_ + static_cast<size_t>(i) * 4;
      reach_[i] = std::sqrt(Square(p[0] - reference_[0]) + Square(p[1] - reference_[1]) + Square(p[2] - reference_[2]));
      order_.push_back(i);
    }
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) { return reach_[a] > reach_[b]; });
    head_ = 0;
    read_ = 0;
  }

  const float *points_;
  std::vector<double> reach_;  // distance from the reference, in double
  std::vector<uint32_t> order_;
  size_t head_ = 0;
  uint64_t read_ = 0;  // corners read since the last ordering
  double reference_[3] = {0, 0, 0};
};

// What is known of each corner, with the corners the walk still has to look at (remaining ones
// not known to be reflex or blocked) as bits.
class TriangulationCorners {
 public:
  TriangulationCorners(SSystem::SArray<uint32_t> &work, const float *points, uint32_t n, TriangulationVec normal,
                       float tolerance, double diagonal)
      : work_(work),
        points_(points),
        n_(n),
        normal_(normal),
        tolerance_(tolerance),
        diagonal_(diagonal),
        tree_(points, n),
        farthest_(points, n),
        states_(n),
        dependents_(n, kNone),
        open_((static_cast<size_t>(n) + 63) / 64, 0) {}

  bool Removed(uint32_t i) const { return TriangulationPrev(work_, i) == kTriangulationRemoved; }

  // After merging: the corners left start unknown.
  void Start() {
    for (uint32_t i = 0; i < n_; ++i) {
      if (Removed(i)) {
        tree_.Remove(i);
      } else {
        Open(i, true);
        for (int k = 0; k < 3; ++k) sum_[k] += points_[static_cast<size_t>(i) * 4 + k];
      }
    }
  }

  TriangulationVec Centre(uint32_t remaining) const {
    const double count = remaining;
    return {static_cast<float>(sum_[0] / count), static_cast<float>(sum_[1] / count),
            static_cast<float>(sum_[2] / count)};
  }
  uint32_t Farthest(TriangulationVec centre, uint32_t remaining) {
    return farthest_.Find(centre, remaining, [this](uint32_t i) { return !Removed(i); });
  }

  bool Convex(uint32_t i) {
    State &s = states_[i];
    if (!s.shaped) {
      s.e = TriangulationCornerCross(work_, points_, i);
      s.convex = TriangulationDot(normal_, s.e) >= 0;
      s.shaped = true;
      if (!s.convex) Open(i, false);
    }
    return s.convex;
  }

  bool Blocked(uint32_t i) {
    Convex(i);
    State &s = states_[i];
    if (s.known) return s.witness != kNone;
    const uint32_t a = TriangulationPrev(work_, i), b = TriangulationNext(work_, i);
    const TriangulationEar ear(points_, i, a, b, s.e, tolerance_);
    const TriangulationEarRegion region(ear, diagonal_);
    const uint32_t hit = tree_.Find([&region](const float *low, const float *high) { return region.Keeps(low, high); },
                                    [&](uint32_t w) {
                                      return w != i && w != a && w != b && ear.Holds(TriangulationPoint(points_, w));
                                    });
    s.known = true;
    s.witness = hit < n_ ? hit : kNone;
    if (s.witness != kNone) {
      links_.push_back({i, dependents_[s.witness]});
      dependents_[s.witness] = static_cast<uint32_t>(links_.size() - 1);
      Open(i, false);
    }
    return s.witness != kNone;
  }

  // The first corner after b and before a that is convex and free; none when there is none.
  uint32_t FirstFreeBetween(uint32_t b, uint32_t a) {
    const uint32_t span = (a + n_ - b) % n_;
    uint32_t from = b;
    for (;;) {
      const uint32_t w = NextOpen(from);
      if (w == kNone || (w + n_ - b) % n_ >= span || w == b) return kNone;
      if (Convex(w) && !Blocked(w)) return w;
      from = w;
    }
  }

  void Remove(uint32_t u) {
    const uint32_t before = TriangulationPrev(work_, u), after = TriangulationNext(work_, u);
    TriangulationRemove(work_, u);
    Open(u, false);
    tree_.Remove(u);
    for (int k = 0; k < 3; ++k) sum_[k] -= points_[static_cast<size_t>(u) * 4 + k];
    Forget(before);
    Forget(after);
    for (uint32_t link = dependents_[u]; link != kNone; link = links_[link].next) {
      const uint32_t k = links_[link].corner;
      State &s = states_[k];
      if (!Removed(k) && s.known && s.witness == u) {
        s.known = false;
        Open(k, !s.shaped || s.convex);
      }
    }
    dependents_[u] = kNone;
  }

  static constexpr uint32_t kNone = 0xFFFFFFFFu;

 private:
  struct State {
    TriangulationVec e{0, 0, 0};
    bool shaped = false, convex = false, known = false;
    uint32_t witness = kNone;
  };
  struct Link {
    uint32_t corner, next;
  };

  // Its neighbours changed: nothing is known of it any more.
  void Forget(uint32_t i) {
    if (Removed(i)) return;
    states_[i] = State{};
    Open(i, true);
  }
  void Open(uint32_t i, bool on) {
    const uint64_t bit = uint64_t{1} << (i % 64);
    open_[i / 64] = on ? open_[i / 64] | bit : open_[i / 64] & ~bit;
  }
  // The next open corner after from, cyclically; kNone when none is open.
  uint32_t NextOpen(uint32_t from) const {
    const size_t words = open_.size();
    uint32_t start = from + 1 == n_ ? 0 : from + 1;
    size_t word = start / 64;
    uint64_t bits = open_[word] & (~uint64_t{0} << (start % 64));
    for (size_t step = 0; step <= words; ++step) {
      if (bits != 0) return static_cast<uint32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
      word = word + 1 == words ? 0 : word + 1;
      bits = open_[word];
    }
    return kNone;
  }

  SSystem::SArray<uint32_t> &work_;
  const float *points_;
  uint32_t n_;
  TriangulationVec normal_;
  float tolerance_;
  double diagonal_;
  S3DMeshCornerTree tree_;
  TriangulationFarthest farthest_;
  std::vector<State> states_;
  std::vector<uint32_t> dependents_;
  std::vector<Link> links_;
  std::vector<uint64_t> open_;
  double sum_[3] = {0, 0, 0};
};

}  // namespace

bool S3DMeshShaper::IsEarBlocked(uint32_t i, const SSystem::SArray<uint32_t> &work,
                                 const float n[3], const float *points, float tolerance) {
  const uint32_t a = TriangulationPrev(work, i), b = TriangulationNext(work, i);
  const TriangulationEar ear(points, i, a, b, {n[0], n[1], n[2]}, tolerance);
  for (uint32_t w = TriangulationNext(work, b); w != a; w = TriangulationNext(work, w)) {
    if (ear.Holds(TriangulationPoint(points, w))) return true;
  }
  return false;
}

uint64_t S3DMeshShaper::TriangulatePolygon(SSystem::SArray<uint32_t> &output,
                                           SSystem::SArray<uint32_t> &work, const float *points,
                                           uint64_t count) {
  if (count < 3 || count > kMaxPolygonCorners || points == nullptr) return 0;
  const uint32_t n = static_cast<uint32_t>(count);
  float low[3], high[3];
  for (uint32_t i = 0; i < n; ++i) {
    const float *p = points + static_cast<size_t>(i) * 4;
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(p[k])) return 0;  // no geometry to speak of
      if (i == 0 || p[k] < low[k]) low[k] = p[k];
      if (i == 0 || p[k] > high[k]) high[k] = p[k];
    }
  }
  if (!work.SetLength(2 * n)) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    work.items[2 * static_cast<size_t>(i)] = i == 0 ? n - 1 : i - 1;
    work.items[2 * static_cast<size_t>(i) + 1] = i == n - 1 ? 0 : i + 1;
  }
  const TriangulationVec extent{high[0] - low[0], high[1] - low[1], high[2] - low[2]};
  const float tolerance = 0.001f * TriangulationLength(extent);
  double diagonal = 0;
  for (int k = 0; k < 3; ++k) diagonal += (double{high[k]} - low[k]) * (double{high[k]} - low[k]);
  diagonal = std::sqrt(diagonal);
  TriangulationVec normal{0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    const TriangulationVec e = TriangulationCornerCross(work, points, i);
    const float length = TriangulationLength(e);
    if (length > 0 && std::isfinite(length)) {
      normal = {normal.x + e.x / length, normal.y + e.y / length, normal.z + e.z / length};
    }
  }

  // Corners closer than the tolerance to the one before them are merged away.
  uint32_t remaining = n;
  for (uint32_t i = 0; i < n && remaining > 2; ++i) {
    const TriangulationVec gap = TriangulationSub(TriangulationPoint(points, TriangulationPrev(work, i)),
                                                  TriangulationPoint(points, i));
    if (TriangulationLength(gap) < tolerance) {
      TriangulationRemove(work, i);
      --remaining;
    }
  }

  std::unique_ptr<TriangulationCorners> made;
  try {
    made = std::make_unique<TriangulationCorners>(work, points, n, normal, tolerance, diagonal);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  TriangulationCorners &corners = *made;
  corners.Start();
  bool grown = true;
  auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (!output.Reserve(static_cast<uint64_t>(output.count) + 3)) {
      grown = false;
      return;
    }
    output.items[output.count++] = a;
    output.items[output.count++] = b;
    output.items[output.count++] = c;
  };

  try {
    while (remaining > 2 && grown) {
      // The corner farthest from the centroid of what remains.
      const uint32_t v = corners.Farthest(corners.Centre(remaining), remaining);
      const uint32_t a = TriangulationPrev(work, v), b = TriangulationNext(work, v);

      // The first free convex corner walking from the one after b up to a.
      auto searchAround = [&]() -> uint32_t {
        const uint32_t w = corners.FirstFreeBetween(b, a);
        return w != TriangulationCorners::kNone ? w : v;
      };
      uint32_t u = v;
      if (corners.Convex(v)) {
        if (!corners.Blocked(v)) {
          u = v;
        } else if (corners.Convex(b) && !corners.Blocked(b)) {
          u = b;
        } else if (corners.Convex(a) && !corners.Blocked(a)) {
          u = a;
        } else {
          u = searchAround();
        }
      } else {
        u = searchAround();
      }

      uint32_t candidate = TriangulationNext(work, u);
      uint32_t pending = TriangulationPrev(work, u);
      bool hasPending = true;
      emit(u, candidate, pending);
      corners.Remove(u);
      if (--remaining < 3) break;

      // Clip the neighbours greedily while they stay free.
      while (grown && remaining > 2) {
        if (corners.Removed(candidate)) break;
        const bool isConvex = corners.Convex(candidate);
        if (corners.Blocked(candidate)) {
          if (!hasPending) break;
          candidate = pending;
          hasPending = false;
          continue;
        }
        const uint32_t k = candidate;
        const uint32_t after = TriangulationNext(work, k), before = TriangulationPrev(work, k);
        if (isConvex) {
          emit(k, after, before);
        } else {
          emit(k, before, after);
        }
        corners.Remove(k);
        --remaining;
        if (!hasPending) break;
        candidate = pending;
        pending = after;
      }
    }
  } catch (const std::bad_alloc &) {
    // The blocking records could not grow: the triangles so far stay.
  }
  return output.count;
}

}  // namespace MovenaGL
