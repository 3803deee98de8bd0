/*
 * Converts a Bezier path between base64 text, a binary block and an array of points, and evaluates
 * positions on it. Text and blocks pass through CheckBlock before a point is copied. SetPoints
 * updates text and points together, while code that edits the public points directly has to set
 * dirty, which makes GetText rebuild the text.
 */
#include "scene3d/items/meshes/data/s3d_path_curve.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "scene3d/scene/s3d_scene_math.h"
#include "system/string/base64.h"

namespace MovenaGL {

namespace {

uint32_t CurveWord(const uint8_t *bytes, uint64_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, bytes + offset, 4);
  return v;
}

void WriteCurveHeader(uint8_t *out, uint32_t count) {
  // The third word is the size without the first 16 bytes: two points give 2 * 60 + 16 = 136 in a
  // block of 152 bytes.
  const uint32_t header[8] = {S3DPathCurve::kTag, 0, count * S3DPathCurve::kPointSize + 16, 0, count, 0, 0, 0};
  std::memcpy(out, header, sizeof header);
}

}  // namespace

int64_t S3DPathCurve::CheckBlock(const uint8_t *bytes, uint64_t size) {
  if (bytes == nullptr || size < kHeaderSize || CurveWord(bytes, 0) != kTag) return -1;
  const uint64_t count = CurveWord(bytes, 16);
  // Computed in 64 bits, so a large announced count cannot wrap past the check. Bytes after the
  // last point are accepted.
  if (count > kMaxPoints || count * kPointSize + kHeaderSize > size) return -1;
  return static_cast<int64_t>(count);
}

bool S3DPathCurve::CopyPoints(uint32_t count, const Point *source) {
  if (!points.Reserve(count)) return false;
  if (count != 0) std::memcpy(static_cast<void *>(points.items), source, static_cast<size_t>(count) * kPointSize);
  points.count = count;
  return true;
}

void S3DPathCurve::ReadText(const wchar_t *given) {
  if (given == nullptr) {
    text.SetNull();
  } else {
    text.AssignWide(given);
  }
  // Cleared before decoding, so that the early returns below leave no points of the previous
  // curve; with dirty false, GetText keeps answering the text as given.
  points.count = 0;
  dirty = false;
  if (given == nullptr) return;
  SSystem::SByteArray bytes;
  // Needs at least 92 bytes, the header and one point.
  if (SSystem::DecodeBase64(bytes, given, -1) != 0 || bytes.count <= kHeaderSize + kPointSize - 1) return;
  const int64_t count = CheckBlock(bytes.items, bytes.count);
  if (count < 0) return;
  std::vector<Point> copy(static_cast<size_t>(count));
  if (count != 0) std::memcpy(static_cast<void *>(copy.data()), bytes.items + kHeaderSize, copy.size() * kPointSize);
  CopyPoints(static_cast<uint32_t>(count), copy.data());
}

void S3DPathCurve::WriteText(uint32_t count, const Point *source) {
  std::vector<uint8_t> block(kHeaderSize + static_cast<size_t>(count) * kPointSize);
  WriteCurveHeader(block.data(), count);
  if (count != 0) std::memcpy(block.data() + kHeaderSize, source, static_cast<size_t>(count) * kPointSize);
  text.EncodeBase64(block.data(), static_cast<uint32_t>(block.size()));
}

bool S3DPathCurve::SetPoints(uint32_t count, const Point *source) {
  // Room is reserved before the text is rewritten, so a refusal leaves text and points as they
  // were.
  if (count > kMaxPoints || (count != 0 && source == nullptr) || !points.Reserve(count)) return false;
  WriteText(count, source);
  CopyPoints(count, source);
  dirty = false;
  return true;
}

const wchar_t *S3DPathCurve::GetText() {
  if (dirty) {
    WriteText(points.count, points.items);
    dirty = false;
  }
  return text.GetWideCharArray();
}

uint32_t S3DPathCurve::GetBinary(void *buffer, uint32_t size) const {
  const uint32_t whole = GetBlockSize();
  if (buffer == nullptr) return whole;
  // A whole block has at least 32 bytes, so 16 cannot be mistaken for one; the point count, at
  // byte 16, is not part of this answer.
  if (size == 16) {
    uint8_t header[kHeaderSize];
    WriteCurveHeader(header, points.count);
    std::memcpy(buffer, header, 16);
    return 16;
  }
  if (size != whole) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  WriteCurveHeader(out, points.count);
  if (points.count != 0) std::memcpy(out + kHeaderSize, points.items, static_cast<size_t>(points.count) * kPointSize);
  return whole;
}

uint32_t S3DPathCurve::SetBinary(const void *buffer, uint32_t size) {
  const auto *bytes = static_cast<const uint8_t *>(buffer);
  const int64_t count = CheckBlock(bytes, size);
  if (count < 0) return 0;
  std::vector<Point> copy(static_cast<size_t>(count));
  if (count != 0) std::memcpy(static_cast<void *>(copy.data()), bytes + kHeaderSize, copy.size() * kPointSize);
  if (!SetPoints(static_cast<uint32_t>(count), copy.data())) return 0;
  return kHeaderSize + static_cast<uint32_t>(count) * kPointSize;
}

void S3DPathCurve::EvaluateSegment(float out[3], uint32_t j, double f) const {
  const Point &a = points.items[j], &b = points.items[j + 1];
  float segment[12];
  std::memcpy(segment, a.position, 12);
  std::memcpy(segment + 3, a.outControl, 12);
  std::memcpy(segment + 6, b.inControl, 12);
  std::memcpy(segment + 9, b.position, 12);
  EvaluateBezierCurve(out, segment, 4, f);
}

bool S3DPathCurve::Evaluate(float out[3], double t) const {
  const uint32_t n = points.count;
  if (n < 2) return false;
  // Below 0 (or not a number) the first point, at 1 and above the end of the last segment.
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  const double x = static_cast<double>(n - 1) * t;
  uint32_t k = static_cast<uint32_t>(std::floor(x));
  // At t = 1 x is n - 1, which starts no segment; the last one then gets parameter 1. With 3
  // points t = 0.75 gives x = 1.5, so segment 1 at 0.5.
  if (k > n - 2) k = n - 2;
  EvaluateSegment(out, k, x - k);
  return true;
}

}  // namespace MovenaGL
