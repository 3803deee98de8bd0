/*
 * Evaluates and cuts chains of cubic pieces in which neighbours share an end point, so piece i
 * starts at point 3i. One t from 0 to 1 covers the whole chain, each piece taking an equal share;
 * evaluation and splitting both turn it into a piece and a local parameter the same way.
 */
#include "common/movenaglx/sprite/action/bezier_chain.h"

#include <cstddef>

namespace BVSSpriteObjects {

namespace {

// The piece that holds t (a t on a piece's end belongs to that piece) and t in it.
void LocateBezierPiece(uint32_t pieces, double t, uint32_t *index, double *local) {
  // Needs at least one piece, or this wraps around. The last piece is the default, so t above 1
  // extrapolates it, and t below 0 extrapolates the first.
  uint32_t i = pieces - 1;
  for (uint32_t j = 0; j + 1 < pieces; ++j) {
    if (t <= static_cast<double>(j + 1) / pieces) {
      i = j;
      break;
    }
  }
  *index = i;
  *local = (t - static_cast<double>(i) / pieces) * pieces;
}

}  // namespace

void EvaluateBezierChain(const std::vector<double> &chain, uint32_t dimension, double t, double *out) {
  for (uint32_t d = 0; d < dimension; ++d) out[d] = 0;
  const size_t n = dimension == 0 ? 0 : chain.size() / dimension;
  if (n < 4) return;
  // Rounds down, so 7 points make 2 pieces, and points beyond the last full piece are ignored
  // here.
  const auto pieces = static_cast<uint32_t>((n - 1) / 3);
  uint32_t i = 0;
  double u = 0;
  LocateBezierPiece(pieces, t, &i, &u);
  const double s = 1 - u;
  const double *p = chain.data() + static_cast<size_t>(3) * i * dimension;
  for (uint32_t d = 0; d < dimension; ++d) {
    out[d] = s * s * s * p[d] + 3 * u * s * s * p[dimension + d] + 3 * u * u * s * p[2 * dimension + d] +
             u * u * u * p[3 * dimension + d];
  }
}

bool SplitBezierChain(const std::vector<double> &chain, uint32_t dimension, double t, std::vector<double> *head,
                      std::vector<double> *tail) {
  const size_t n = dimension == 0 ? 0 : chain.size() / dimension;
  if (n < 4) return false;
  const auto pieces = static_cast<uint32_t>((n - 1) / 3);
  uint32_t i = 0;
  double u = 0;
  LocateBezierPiece(pieces, t, &i, &u);
  const size_t first = static_cast<size_t>(3) * i;
  std::vector<double> q0(dimension), q1(dimension), q2(dimension), r0(dimension), r1(dimension), s(dimension);
  auto at = [&](size_t point, uint32_t d) { return chain[(first + point) * dimension + d]; };
  for (uint32_t d = 0; d < dimension; ++d) {
    // For one-dimensional points 0, 0, 1, 1 and u = 0.5, q is 0, 0.5, 1, r is 0.25, 0.75 and s is
    // 0.5; head becomes 0, 0, 0.25, 0.5 and tail 0.5, 0.75, 1, 1.
    q0[d] = at(0, d) + u * (at(1, d) - at(0, d));
    q1[d] = at(1, d) + u * (at(2, d) - at(1, d));
    q2[d] = at(2, d) + u * (at(3, d) - at(2, d));
    r0[d] = q0[d] + u * (q1[d] - q0[d]);
    r1[d] = q1[d] + u * (q2[d] - q1[d]);
    s[d] = r0[d] + u * (r1[d] - r0[d]);
  }
  if (head != nullptr) {
    // Neither output may be the chain itself, which is still being read here and for the tail.
    head->assign(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>((first + 1) * dimension));
    head->insert(head->end(), q0.begin(), q0.end());
    head->insert(head->end(), r0.begin(), r0.end());
    head->insert(head->end(), s.begin(), s.end());
  }
  if (tail != nullptr) {
    tail->assign(s.begin(), s.end());
    tail->insert(tail->end(), r1.begin(), r1.end());
    tail->insert(tail->end(), q2.begin(), q2.end());
    tail->insert(tail->end(), chain.begin() + static_cast<std::ptrdiff_t>((first + 3) * dimension), chain.end());
  }
  return true;
}

// Splits into a separate vector and swaps only on success. The remaining chain is again addressed
// by t from 0 to 1.
void KeepBezierChainTail(std::vector<double> *chain, uint32_t dimension, double t) {
  std::vector<double> tail;
  if (SplitBezierChain(*chain, dimension, t, nullptr, &tail)) chain->swap(tail);
}

}  // namespace BVSSpriteObjects
