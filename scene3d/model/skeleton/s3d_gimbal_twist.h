// The twist about a direction that separates an orientation from a target rotation, added to
// the orientation by a weight.
#pragma once

namespace MovenaGL {

// out = K·m, K the weighted turn about `axis`; m itself for a weight of 0.01 or less or when
// either orientation has too little twist to measure.
void S3DApplyGimbalTwist(double out[9], double weight, const double targetRotation[9], const double m[9],
                         const double axis[3]);

}  // namespace MovenaGL
