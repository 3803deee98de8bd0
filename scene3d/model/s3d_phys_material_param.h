// How a bone behaves when simulated: damping, stretch limits, hardness, bend limit and the
// size of its collision sphere. Read from and written to the attributes of one XML element.
#pragma once

#include <cstdint>

namespace SSystem {
class SXMLDocument;
}

namespace MovenaGL {

struct S3DPhysMaterialParam {
  double attenuation = 0.995;
  double shrinkable = 0.9;
  double elasticity = 0.9;
  double min_stretch = 0.95;
  double max_stretch = 1.05;
  double hardness = 0.1;
  double effect = 0.5;
  double limited_angle = 120.0;
  double collision_radius = 0.0;
  double frictional_resistance = 0.001;
  uint32_t ex_flags1 = 0;
  uint32_t ex_flags2 = 0;

  // Absent attributes leave their fields as they are.
  void ReadXML(const SSystem::SXMLDocument &element);
  void WriteXML(SSystem::SXMLDocument &element) const;
};

}  // namespace MovenaGL
