// Chains of cubic Bezier pieces as flat arrays of control points: evaluating and splitting
// them by de Casteljau's construction. Script sprites and keyframed vector tracks share them.
#pragma once

#include <cstdint>
#include <vector>

namespace BVSSpriteObjects {

// Chains of control points, `dimension` doubles a point; n = 3k + 1 points make k cubic
// pieces. Values for n < 4 points are all 0.
void EvaluateBezierChain(const std::vector<double> &chain, uint32_t dimension, double t, double *out);
// Splits a chain of at least 4 points at t by de Casteljau's construction (head and tail share
// the point at t); shorter chains are not split (false).
bool SplitBezierChain(const std::vector<double> &chain, uint32_t dimension, double t,
                      std::vector<double> *head, std::vector<double> *tail);
// Keeps the part of the chain after t (chains of fewer than 4 points stay).
void KeepBezierChainTail(std::vector<double> *chain, uint32_t dimension, double t);

}  // namespace BVSSpriteObjects
