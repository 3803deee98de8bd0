// Turns a frame so that its local z axis points along a direction: M := M Y P, a yaw about y
// then a pitch about x (the direction need not be of unit length; a zero one changes nothing).
#pragma once

namespace MovenaGL {

void S3DRotateToDirection(double matrix[9], const double direction[3]);

}  // namespace MovenaGL
