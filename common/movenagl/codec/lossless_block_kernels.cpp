#include "common/movenagl/codec/lossless_block_kernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OLBIN {

namespace {

// The plane (0 to 2) the two others of a colour operation are summed with, or -1 when the
// operation sums none; `others` gets the planes its bits 0 and 1 name.
int32_t ColourBase(uint32_t operation, uint32_t planes, uint32_t others[2]) {
  const uint32_t colour = operation & 15;
  const int32_t base = static_cast<int32_t>(colour >> 2) - 1;
  if (planes < 3 || base < 0 || (colour & 3) == 0) return -1;
  for (uint32_t p = 0, k = 0; p < 3; ++p) {
    if (static_cast<int32_t>(p) != base) others[k++] = p;
  }
  return base;
}

void PutScanOrderBack(const LosslessBlockView &view, uint32_t order) {
  const uint32_t count = view.planes * view.side * view.side;
  const uint32_t *scan = view.scanOrders + size_t{order} * count;
  // In locals: a byte store may alias the view, which would have both pointers read again
  // for every byte.
  uint8_t *const block = view.block;
  const uint8_t *const decoded = view.decoded;
  for (uint32_t i = 0; i < count; ++i) block[i] = decoded[scan[i]];
}

#if defined(__SSE2__)

// An 8 x 8 plane transposed: row y of `out` is column y of `in` (64 bytes each; every row is
// read before any is written, so the two may be the same).
inline void TransposePlane8(const uint8_t *in, uint8_t *out) {
  __m128i r[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 8 * i));
  // Byte pairs of two rows, then quadruples of four, then each column's eight bytes.
  const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]), t1 = _mm_unpacklo_epi8(r[2], r[3]);
  const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]), t3 = _mm_unpacklo_epi8(r[6], r[7]);
  const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
  const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
  auto *o = reinterpret_cast<__m128i *>(out);
  _mm_storeu_si128(o, _mm_unpacklo_epi32(u0, u2));
  _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(u0, u2));
  _mm_storeu_si128(o + 2, _mm_unpacklo_epi32(u1, u3));
  _mm_storeu_si128(o + 3, _mm_unpackhi_epi32(u1, u3));
}

// 16 four-byte pixels (the 64 bytes at `in`) split into their bytes: byte k of each, in pixel
// order, at out + k x stride. Unpacking the first half with the second riffles the 64 bytes
// (index bits rotated left by one); four riffles move byte k of pixel i from 4i + k to 16k + i.
inline void SplitPixels16(const uint8_t *in, uint8_t *out, size_t stride) {
  const auto *v = reinterpret_cast<const __m128i *>(in);
  __m128i r0 = _mm_loadu_si128(v), r1 = _mm_loadu_si128(v + 1), r2 = _mm_loadu_si128(v + 2), r3 = _mm_loadu_si128(v + 3);
  for (int round = 0; round < 4; ++round) {
    const __m128i o0 = _mm_unpacklo_epi8(r0, r2), o1 = _mm_unpackhi_epi8(r0, r2);
    const __m128i o2 = _mm_unpacklo_epi8(r1, r3), o3 = _mm_unpackhi_epi8(r1, r3);
    r0 = o0;
    r1 = o1;
    r2 = o2;
    r3 = o3;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), r0);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + stride), r1);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * stride), r2);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * stride), r3);
}

// PutScanOrderBack for 8 x 8 blocks by whole vectors, where the order is made of transposes of
// each plane and (with four planes) the split of interleaved pixels into planes: false, and
// nothing written, for the three-plane orders that interleave.
bool PutScanOrderBack8(const LosslessBlockView &view, uint32_t order) {
  const uint32_t c = view.planes;
  if (order >= 2 && c != 4) return false;
  uint8_t *const block = view.block;
  const uint8_t *source = view.decoded;
  if (order >= 2) {
    for (uint32_t g = 0; g < 4; ++g) SplitPixels16(view.decoded + 64 * g, block + 16 * g, 64);
    source = block;
  }
  if (order != 2) {
    for (uint32_t p = 0; p < c; ++p) TransposePlane8(source + 64 * p, block + 64 * p);
  }
  return true;
}

// Running sums of each 16-byte lane from its first byte.
inline __m128i LaneRunningSums(__m128i v) {
  v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
  v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
  v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
  return _mm_add_epi8(v, _mm_slli_si128(v, 8));
}

inline __m128i BroadcastLastByte(__m128i v) {
  const __m128i high = _mm_shufflehi_epi16(_mm_unpackhi_epi8(v, v), 0xFF);
  return _mm_unpackhi_epi64(high, high);
}

inline uint8_t LastByte(__m128i v) { return static_cast<uint8_t>(_mm_extract_epi16(v, 7) >> 8); }

// One 8 x 8 plane in four registers of two rows each: the row sums within each 64-bit half,
// the column sums from one half to the next.
void IntegratePlane8(const uint8_t *source, const uint8_t *addend, uint8_t *plane, bool horizontal, uint8_t *left,
                     uint8_t *top) {
  __m128i r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 16 * i));
    if (addend != nullptr) r[i] = _mm_add_epi8(r[i], _mm_loadu_si128(reinterpret_cast<const __m128i *>(addend + 16 * i)));
  }
  if (horizontal) {
    const __m128i edges = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(left));
    const __m128i pairs = _mm_unpacklo_epi8(edges, edges);
    const __m128i low = _mm_unpacklo_epi16(pairs, pairs), high = _mm_unpackhi_epi16(pairs, pairs);
    const __m128i rowEdges[4] = {_mm_unpacklo_epi32(low, low), _mm_unpackhi_epi32(low, low), _mm_unpacklo_epi32(high, high),
                                 _mm_unpackhi_epi32(high, high)};
    for (int i = 0; i < 4; ++i) {
      __m128i v = r[i];
      v = _mm_add_epi8(v, _mm_slli_epi64(v, 8));
      v = _mm_add_epi8(v, _mm_slli_epi64(v, 16));
      v = _mm_add_epi8(v, _mm_slli_epi64(v, 32));
      r[i] = _mm_add_epi8(v, rowEdges[i]);
    }
  }
  // Each row's last byte, before the column sums, is the next block's left edge.
  const __m128i lasts01 = _mm_packs_epi32(_mm_srli_epi64(r[0], 56), _mm_srli_epi64(r[1], 56));
  const __m128i lasts23 = _mm_packs_epi32(_mm_srli_epi64(r[2], 56), _mm_srli_epi64(r[3], 56));
  const __m128i lasts = _mm_packs_epi32(lasts01, lasts23);
  _mm_storel_epi64(reinterpret_cast<__m128i *>(left), _mm_packus_epi16(lasts, lasts));

  const __m128i above = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(top));
  __m128i carry = _mm_unpacklo_epi64(above, above);
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_add_epi8(_mm_add_epi8(r[i], _mm_slli_si128(r[i], 8)), carry);
    carry = _mm_unpackhi_epi64(v, v);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(plane + 16 * i), v);
  }
  _mm_storel_epi64(reinterpret_cast<__m128i *>(top), carry);
}

// A plane whose side is a multiple of 16: row by row, both sums in one pass over the row.
void IntegratePlaneWide(const uint8_t *source, const uint8_t *addend, uint8_t *plane, uint32_t n, bool horizontal,
                        uint8_t *left, uint8_t *top) {
  for (uint32_t y = 0; y < n; ++y) {
    const uint8_t *in = source + size_t{y} * n;
    const uint8_t *extra = addend != nullptr ? addend + size_t{y} * n : nullptr;
    uint8_t *out = plane + size_t{y} * n;
    const uint8_t *above = y == 0 ? top : out - n;
    __m128i carry = _mm_set1_epi8(static_cast<char>(left[y]));
    __m128i v = _mm_setzero_si128();
    for (uint32_t x = 0; x < n; x += 16) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + x));
      if (extra != nullptr) v = _mm_add_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i *>(extra + x)));
      if (horizontal) {
        v = _mm_add_epi8(LaneRunningSums(v), carry);
        carry = BroadcastLastByte(v);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                       _mm_add_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i *>(above + x))));
    }
    left[y] = LastByte(v);
  }
  std::memcpy(top, plane + size_t{n - 1} * n, n);
}

#endif

}  // namespace

void ReconstructLosslessBlock(const LosslessBlockView &view, uint32_t operation) {
#if defined(__SSE2__)
  const uint32_t n = view.side, a = n * n, c = view.planes;
  if (n < 8) {
    ReconstructLosslessBlockScalar(view, operation);
    return;
  }
  if (operation == 0) {
    std::memcpy(view.block, view.decoded, size_t{c} * a);
    return;
  }
  const uint32_t order = (operation >> 4) & 3;
  const uint8_t *source = view.decoded;
  if (order != 0) {
    if (n != 8 || !PutScanOrderBack8(view, order)) PutScanOrderBack(view, order);
    source = view.block;
  }
  uint32_t others[2] = {};
  const int32_t base = ColourBase(operation, c, others);
  const uint8_t *addends[4] = {};
  if (base >= 0) {
    for (uint32_t bit = 0; bit < 2; ++bit) {
      if ((operation & (1u << bit)) != 0) addends[others[bit]] = source + static_cast<size_t>(base) * a;
    }
  }
  const bool horizontal = (operation & 0x40) != 0;
  // The base plane goes last: the sums of the others read it as decoded, and it may be
  // reconstructed in place.
  for (uint32_t k = 0; k < c; ++k) {
    uint32_t p = k;
    if (base >= 0) p = k == c - 1 ? static_cast<uint32_t>(base) : k + (static_cast<int32_t>(k) >= base ? 1 : 0);
    const uint8_t *in = source + size_t{p} * a;
    uint8_t *out = view.block + size_t{p} * a;
    uint8_t *left = view.left + size_t{p} * n;
    uint8_t *top = view.top + p * view.topStride;
    if (n == 8) {
      IntegratePlane8(in, addends[p], out, horizontal, left, top);
    } else {
      IntegratePlaneWide(in, addends[p], out, n, horizontal, left, top);
    }
  }
#else
  ReconstructLosslessBlockScalar(view, operation);
#endif
}

void ReconstructLosslessBlockScalar(const LosslessBlockView &view, uint32_t operation) {
  const uint32_t n = view.side, a = n * n, c = view.planes;
  uint8_t *block = view.block;
  if (operation == 0) {
    std::memcpy(block, view.decoded, size_t{c} * a);
    return;
  }
  const uint32_t order = (operation >> 4) & 3;
  if (order == 0) {
    std::memcpy(block, view.decoded, size_t{c} * a);
  } else {
    PutScanOrderBack(view, order);
  }
  uint32_t others[2] = {};
  const int32_t base = ColourBase(operation, c, others);
  if (base >= 0) {
    const uint8_t *b = block + static_cast<size_t>(base) * a;
    for (uint32_t bit = 0; bit < 2; ++bit) {
      if ((operation & (1u << bit)) == 0) continue;
      uint8_t *target = block + size_t{others[bit]} * a;
      for (uint32_t i = 0; i < a; ++i) target[i] = static_cast<uint8_t>(target[i] + b[i]);
    }
  }
  const bool horizontal = (operation & 0x40) != 0;
  for (uint32_t p = 0; p < c; ++p) {
    uint8_t *plane = block + size_t{p} * a;
    uint8_t *left = view.left + size_t{p} * n;
    for (uint32_t y = 0; y < n; ++y) {
      uint8_t *row = plane + y * n;
      if (horizontal) {
        uint8_t sum = left[y];
        for (uint32_t x = 0; x < n; ++x) {
          sum = static_cast<uint8_t>(sum + row[x]);
          row[x] = sum;
        }
        left[y] = sum;
      } else {
        left[y] = row[n - 1];
      }
    }
    uint8_t *top = view.top + p * view.topStride;
    for (uint32_t x = 0; x < n; ++x) plane[x] = static_cast<uint8_t>(plane[x] + top[x]);
    for (uint32_t y = 1; y < n; ++y) {
      uint8_t *row = plane + y * n;
      const uint8_t *above = row - n;
      for (uint32_t x = 0; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + above[x]);
    }
    std::memcpy(top, plane + (n - 1) * n, n);
  }
}

void InterleavePlanes4(const uint8_t *const planes[4], uint32_t count, uint8_t *out) {
#if defined(__SSE2__)
  uint32_t x = 0;
  for (; x + 16 <= count; x += 16, out += 64) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(planes[k] + x));
    const __m128i low01 = _mm_unpacklo_epi8(v[0], v[1]), high01 = _mm_unpackhi_epi8(v[0], v[1]);
    const __m128i low23 = _mm_unpacklo_epi8(v[2], v[3]), high23 = _mm_unpackhi_epi8(v[2], v[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(low01, low23));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi16(low01, low23));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 32), _mm_unpacklo_epi16(high01, high23));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 48), _mm_unpackhi_epi16(high01, high23));
  }
  for (; x + 8 <= count; x += 8, out += 32) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(planes[k] + x));
    const __m128i pairs01 = _mm_unpacklo_epi8(v[0], v[1]), pairs23 = _mm_unpacklo_epi8(v[2], v[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(pairs01, pairs23));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi16(pairs01, pairs23));
  }
  const uint8_t *const rest[4] = {planes[0] + x, planes[1] + x, planes[2] + x, planes[3] + x};
  InterleavePlanes4Scalar(rest, count - x, out);
#else
  InterleavePlanes4Scalar(planes, count, out);
#endif
}

void InterleaveBlock8Planes4(const uint8_t *const planes[4], uint8_t *out, ptrdiff_t pitch) {
#if defined(__SSE2__)
  for (uint32_t y = 0; y < 8; y += 2, out += 2 * pitch) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(planes[k] + 8 * y));
    const __m128i low01 = _mm_unpacklo_epi8(v[0], v[1]), high01 = _mm_unpackhi_epi8(v[0], v[1]);
    const __m128i low23 = _mm_unpacklo_epi8(v[2], v[3]), high23 = _mm_unpackhi_epi8(v[2], v[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(low01, low23));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi16(low01, low23));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + pitch), _mm_unpacklo_epi16(high01, high23));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + pitch + 16), _mm_unpackhi_epi16(high01, high23));
  }
#else
  InterleaveBlock8Planes4Scalar(planes, out, pitch);
#endif
}

void InterleaveBlock8Planes4Scalar(const uint8_t *const planes[4], uint8_t *out, ptrdiff_t pitch) {
  for (uint32_t y = 0; y < 8; ++y) {
    const uint8_t *const rows[4] = {planes[0] + 8 * y, planes[1] + 8 * y, planes[2] + 8 * y, planes[3] + 8 * y};
    InterleavePlanes4Scalar(rows, 8, out + pitch * static_cast<ptrdiff_t>(y));
  }
}

void InterleavePlanes4Scalar(const uint8_t *const planes[4], uint32_t count, uint8_t *out) {
  for (uint32_t i = 0; i < count; ++i, out += 4) {
    for (int k = 0; k < 4; ++k) out[k] = planes[k][i];
  }
}

}  // namespace OLBIN
