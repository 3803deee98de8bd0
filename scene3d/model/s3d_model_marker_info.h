// A named point, frame or collider shape placed on a model, optionally attached to a bone. Its
// name is that of its entry in the model's marker table.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {
namespace S3DModelData {

class MarkerInfo : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(MarkerInfo)

 public:
  enum Kind : uint32_t { kindPosition = 0, kindBoneCollider = 1, kindCollision = 2, kindCollider = 3, kindEffector = 4 };
  enum Shape : uint32_t { shapeSphere = 0, shapeCube = 1, shapeTube = 2 };

  MarkerInfo() = default;
  ~MarkerInfo() override = default;

  // Reads the element (kept as a copy, attributes the marker does not know included); absent
  // attributes leave their fields.
  void ReadXML(const SSystem::SXMLDocument &source);
  // Writes the fields into the element copy.
  void WriteXML();
  // The rotation matrix (row by row) of the quaternion, q0 the scalar part.
  void GetRotation(double m[9]) const;

  uint32_t kind = kindPosition;
  uint32_t shape = shapeSphere;
  int32_t colliderIndex = -1;
  float q[4] = {1, 0, 0, 0};
  float x = 0, y = 0, z = 0;
  float dx = 0, dy = 0, dz = 1;
  float sx = 1, sy = 1, sz = 1;
  float radius = 1;
  float length = 1;
  SSystem::SString referenceBone;
  SSystem::SXMLDocument element;
};

}  // namespace S3DModelData
}  // namespace MovenaGL
