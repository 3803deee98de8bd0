// Building a camera that looks from an eye point at a target, and turning a rotation matrix
// into a quaternion. Cameras are 3x3 row-major doubles plus a position: a world point w maps to
// C w - P.
#pragma once

namespace MovenaGL {

// Fills matrix and position for a camera at eye looking at target, rolled so that up points to
// negative screen y; returns position.
double *mglMakeCameraAngleVector(double position[3], double matrix[9], const double target[3],
                                 const double eye[3], const double up[3]);

}  // namespace MovenaGL
