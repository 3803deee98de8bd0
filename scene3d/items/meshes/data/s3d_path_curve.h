// A piecewise cubic Bezier path kept as a scene-file parameter: a list of points, each with the
// control points of the segments that end and start there, plus the per-point scales, twist,
// colour and mesh choice the path mesh reads. It holds both the base64 text as it was given
// and the decoded points; the text comes from scene files and scripts, so every count is
// checked against the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/object/s_array.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DPathCurve {
 public:
  struct Point {
    float position[3];
    float inControl[3];   // control point of the segment that ends here
    float outControl[3];  // control point of the segment that starts here
    float sectionScale[2];
    float lengthScale;
    float twist;  // degrees about the path
    uint32_t color;
    uint32_t meshIndex;
  };

  static constexpr uint32_t kTag = 0x300;
  static constexpr uint32_t kHeaderSize = 32;
  static constexpr uint32_t kPointSize = 60;
  // Larger curves come from damaged files: a path mesh samples every segment 64 times.
  static constexpr uint32_t kMaxPoints = 4096;

  S3DPathCurve() = default;
  S3DPathCurve(const S3DPathCurve &) = delete;
  S3DPathCurve &operator=(const S3DPathCurve &) = delete;

  // Keeps the text (null empties it) and decodes the points from it; a text that is not the
  // base64 of a whole block leaves the curve without points, the text kept as given.
  void ReadText(const wchar_t *text);
  // The text of a block of these points.
  void WriteText(uint32_t count, const Point *points);
  // The text and then the points; false (curve unchanged) when the points cannot be held.
  bool SetPoints(uint32_t count, const Point *points);
  // The text, first rebuilt from the points when they changed since.
  const wchar_t *GetText();
  // The block as bytes: its size for a null buffer, the 16-byte header for 16, the whole block
  // for exactly its size, else 0.
  uint32_t GetBinary(void *buffer, uint32_t size) const;
  // Takes a whole block; answers the bytes it used, 0 (nothing changed) when refused.
  uint32_t SetBinary(const void *buffer, uint32_t size);

  uint32_t GetPointCount() const { return points.count; }
  const Point *GetPoints() const { return points.items; }
  uint32_t GetBlockSize() const { return kHeaderSize + kPointSize * points.count; }
  // The point at t in 0..1 over the whole curve, t clamped and the last segment taking t = 1;
  // false (out untouched) with fewer than two points.
  bool Evaluate(float out[3], double t) const;
  // The point of segment j (from point j to j + 1) at its own parameter f.
  void EvaluateSegment(float out[3], uint32_t j, double f) const;

  SSystem::SString text;
  SSystem::SArray<Point> points;
  bool dirty = false;

 private:
  // Checks a block's header and announced count against the bytes present; the count or -1.
  static int64_t CheckBlock(const uint8_t *bytes, uint64_t size);
  bool CopyPoints(uint32_t count, const Point *source);
};

static_assert(sizeof(S3DPathCurve::Point) == 60);
static_assert(offsetof(S3DPathCurve::Point, inControl) == 12);
static_assert(offsetof(S3DPathCurve::Point, outControl) == 24);
static_assert(offsetof(S3DPathCurve::Point, sectionScale) == 36);
static_assert(offsetof(S3DPathCurve::Point, lengthScale) == 44);
static_assert(offsetof(S3DPathCurve::Point, twist) == 48);
static_assert(offsetof(S3DPathCurve::Point, color) == 52);
static_assert(offsetof(S3DPathCurve::Point, meshIndex) == 56);

}  // namespace MovenaGL
