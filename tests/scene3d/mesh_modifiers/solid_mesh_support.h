// Closed triangle meshes built in the tests and the oracles that judge a result: the enclosed
// volume by the divergence theorem, and whether every edge lies on exactly two faces once
// coincident vertices are taken as one.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace solid_mesh_test {

using MovenaGL::S3DMeshEditor;
using Patch = S3DMeshEditor::Patch;

struct Solid {
  std::vector<std::array<float, 3>> points;
  std::vector<uint32_t> triangles;  // outward winding
};

// The box [low, high]^3, each face two triangles, or with `fan` four around a point a little off
// the face's centre (so that crossings with a like box miss the other's edges and corners).
inline Solid Box(const std::array<float, 3> &low, const std::array<float, 3> &high, bool fan = false) {
  Solid solid;
  for (int i = 0; i < 8; ++i)
    solid.points.push_back({(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]});
  // Corners of each face in outward (counter-clockwise) order.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto &f : faces) {
    if (!fan) {
      for (int k : {0, 1, 2, 0, 2, 3}) solid.triangles.push_back(uint32_t(f[k]));
      continue;
    }
    const auto &a = solid.points[f[0]], &b = solid.points[f[1]], &d = solid.points[f[3]];
    std::array<float, 3> centre{};
    for (int i = 0; i < 3; ++i) centre[i] = a[i] + 0.37f * (b[i] - a[i]) + 0.61f * (d[i] - a[i]);
    const uint32_t c = static_cast<uint32_t>(solid.points.size());
    solid.points.push_back(centre);
    for (int k = 0; k < 4; ++k) solid.triangles.insert(solid.triangles.end(), {c, uint32_t(f[k]), uint32_t(f[(k + 1) % 4])});
  }
  return solid;
}

// A sphere of `rings` bands and `segments` sectors around the centre, outward winding.
inline Solid Sphere(const std::array<float, 3> &centre, float radius, int rings, int segments) {
  Solid solid;
  const float pi = 3.14159265358979f;
  solid.points.push_back({centre[0], centre[1], centre[2] + radius});
  for (int r = 1; r < rings; ++r) {
    const float theta = pi * r / rings;
    for (int s = 0; s < segments; ++s) {
      const float phi = 2 * pi * s / segments;
      solid.points.push_back({centre[0] + radius * std::sin(theta) * std::cos(phi),
                              centre[1] + radius * std::sin(theta) * std::sin(phi), centre[2] + radius * std::cos(theta)});
    }
  }
  solid.points.push_back({centre[0], centre[1], centre[2] - radius});
  const uint32_t south = static_cast<uint32_t>(solid.points.size() - 1);
  auto at = [&](int r, int s) { return static_cast<uint32_t>(1 + (r - 1) * segments + (s % segments)); };
  for (int s = 0; s < segments; ++s) {
    solid.triangles.insert(solid.triangles.end(), {0, at(1, s), at(1, s + 1)});
    solid.triangles.insert(solid.triangles.end(), {south, at(rings - 1, s + 1), at(rings - 1, s)});
    for (int r = 1; r + 1 < rings; ++r) {
      solid.triangles.insert(solid.triangles.end(), {at(r, s), at(r + 1, s), at(r + 1, s + 1)});
      solid.triangles.insert(solid.triangles.end(), {at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    }
  }
  return solid;
}

// A patch of free vertices and triangles holding the solid, appended to the editor.
inline Patch *AddSolid(S3DMeshEditor &editor, const Solid &solid, uint64_t layer = 0, uint32_t flags = 0,
                       uint32_t colour = 0xFFFFFFFFu) {
  auto *patch = new Patch();
  patch->layer = layer;
  patch->flags = flags;
  EXPECT_TRUE(patch->InsertVertices(0, solid.points.size()));
  for (uint32_t v = 0; v < solid.points.size(); ++v) {
    patch->positions[v] = Patch::Vector3{solid.points[v][0], solid.points[v][1], solid.points[v][2]};
    patch->colors[v] = Patch::ColorPair{colour, 0};
  }
  EXPECT_TRUE(patch->InsertFaces(0, solid.triangles.size() / 3));
  for (uint32_t i : solid.triangles) patch->triangles.Add(i);
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  editor.MarkEdited();
  return patch;
}

inline std::array<float, 3> PositionOf(const Patch &patch, uint32_t v) {
  return {patch.positions[v].x, patch.positions[v].y, patch.positions[v].z};
}

// The volume the patches' free triangles enclose (positive for outward winding).
inline double Volume(const S3DMeshEditor &editor) {
  double volume = 0;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &patch = *editor.GetPatch(i);
    for (uint32_t t = 0; t + 2 < patch.triangles.count; t += 3) {
      const auto a = PositionOf(patch, patch.triangles[t]), b = PositionOf(patch, patch.triangles[t + 1]),
                 c = PositionOf(patch, patch.triangles[t + 2]);
      volume += (double{a[0]} * (double{b[1]} * c[2] - double{b[2]} * c[1]) -
                 double{a[1]} * (double{b[0]} * c[2] - double{b[2]} * c[0]) +
                 double{a[2]} * (double{b[0]} * c[1] - double{b[1]} * c[0])) /
                6.0;
    }
  }
  return volume;
}

// Empty when every edge, with vertices welded by position, runs once each way; else the
// first edge that does not.
inline std::string WatertightFault(const S3DMeshEditor &editor) {
  std::map<std::tuple<long, long, long>, uint32_t> ids;
  auto id = [&](const std::array<float, 3> &p) {
    const auto key = std::make_tuple(std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4));
    return ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
  };
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  uint64_t triangles = 0;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const Patch &patch = *editor.GetPatch(i);
    for (uint32_t t = 0; t + 2 < patch.triangles.count; t += 3) {
      const uint32_t v[3] = {id(PositionOf(patch, patch.triangles[t])), id(PositionOf(patch, patch.triangles[t + 1])),
                             id(PositionOf(patch, patch.triangles[t + 2]))};
      if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) continue;
      ++triangles;
      for (int k = 0; k < 3; ++k) ++directed[{v[k], v[(k + 1) % 3]}];
    }
  }
  if (triangles == 0) return "no triangles";
  for (const auto &[edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1)
      return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " runs " +
             std::to_string(count) + " times, back " + std::to_string(back == directed.end() ? 0 : back->second);
  }
  return "";
}

}  // namespace solid_mesh_test
