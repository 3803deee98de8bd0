// Ear clipping of simple 3D polygons.
#include <cmath>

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

}  // namespace

bool S3DMeshShaper::IsEarBlocked(uint32_t i, const SSystem::SArray<uint32_t> &work,
                                 const float n[3], const float *points, float tolerance) {
  const uint32_t a = TriangulationPrev(work, i), b = TriangulationNext(work, i);
  const TriangulationVec normal{n[0], n[1], n[2]};
  const TriangulationVec pi = TriangulationPoint(points, i), pa = TriangulationPoint(points, a),
                         pb = TriangulationPoint(points, b);
  // The ear's edges i->a, a->b and b->i, in the order they are tested.
  const TriangulationVec starts[3] = {pi, pa, pb};
  TriangulationVec directions[3] = {TriangulationSub(pa, pi), TriangulationSub(pb, pa),
                                    TriangulationSub(pi, pb)};
  float lengths[3];
  for (int e = 0; e < 3; ++e) {
    lengths[e] = TriangulationLength(directions[e]);
    const float scale = lengths[e] == 0 ? 1.0f : lengths[e];
    directions[e] = {directions[e].x / scale, directions[e].y / scale, directions[e].z / scale};
  }
  const float toleranceSquared = tolerance * tolerance;
  for (uint32_t w = TriangulationNext(work, b); w != a; w = TriangulationNext(work, w)) {
    const TriangulationVec pw = TriangulationPoint(points, w);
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
      const TriangulationVec across{offset.x - along * directions[e].x,
                                    offset.y - along * directions[e].y,
                                    offset.z - along * directions[e].z};
      if (TriangulationDot(across, across) < toleranceSquared) return true;
    }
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

  auto removed = [&work](uint32_t i) { return TriangulationPrev(work, i) == kTriangulationRemoved; };
  auto convex = [&](uint32_t i, TriangulationVec &e) {
    e = TriangulationCornerCross(work, points, i);
    return TriangulationDot(normal, e) >= 0;
  };
  auto unblocked = [&](uint32_t i, const TriangulationVec &e) {
    const float ear[3] = {e.x, e.y, e.z};
    return !IsEarBlocked(i, work, ear, points, tolerance);
  };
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

  while (remaining > 2 && grown) {
    // The corner farthest from the centroid of what remains.
    TriangulationVec centre{0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) {
      if (removed(i)) continue;
      const TriangulationVec p = TriangulationPoint(points, i);
      centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
    }
    const float inverse = static_cast<float>(remaining);
    centre = {centre.x / inverse, centre.y / inverse, centre.z / inverse};
    uint32_t v = 0;
    double farthest = -1;
    for (uint32_t i = 0; i < n; ++i) {
      if (removed(i)) continue;
      const TriangulationVec d = TriangulationSub(TriangulationPoint(points, i), centre);
      const double distance = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                              static_cast<double>(d.z) * d.z;
      if (distance > farthest) {
        farthest = distance;
        v = i;
      }
    }
    const uint32_t a = TriangulationPrev(work, v), b = TriangulationNext(work, v);

    // The first free convex corner walking from the one after b up to a.
    auto searchAround = [&]() -> uint32_t {
      for (uint32_t w = TriangulationNext(work, b); w != a; w = TriangulationNext(work, w)) {
        TriangulationVec e;
        if (convex(w, e) && unblocked(w, e)) return w;
      }
      return v;
    };
    uint32_t u = v;
    TriangulationVec ev, eb, ea;
    if (convex(v, ev)) {
      if (unblocked(v, ev)) {
        u = v;
      } else if (convex(b, eb) && unblocked(b, eb)) {
        u = b;
      } else if (convex(a, ea) && unblocked(a, ea)) {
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
    TriangulationRemove(work, u);
    if (--remaining < 3) break;

    // Clip the neighbours greedily while they stay free.
    while (grown && remaining > 2) {
      if (removed(candidate)) break;
      TriangulationVec e;
      const bool isConvex = convex(candidate, e);
      if (!unblocked(candidate, e)) {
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
      TriangulationRemove(work, k);
      --remaining;
      if (!hasPending) break;
      candidate = pending;
      pending = after;
    }
  }
  return output.count;
}

}  // namespace MovenaGL
