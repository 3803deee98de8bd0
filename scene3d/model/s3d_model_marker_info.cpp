/*
 * Moves a marker between its fields and an XML element, and turns its quaternion into a matrix.
 * ReadXML copies the whole element before it sets any field, and WriteXML writes the fields back
 * over that same copy, so attributes the marker has no field for survive a round trip. Both
 * directions share the name tables.
 */
#include "scene3d/model/s3d_model_marker_info.h"

#include <algorithm>
#include <cstdint>

namespace MovenaGL {
namespace S3DModelData {

BSL_IMPLEMENT_RUNTIME_CLASS(MarkerInfo, "MovenaGL::S3DModelData::MarkerInfo", SSystem::SObject)

namespace {

// The position in the array is the stored number, so the order must match Kind and Shape in the
// header.
constexpr const wchar_t *kKindNames[] = {L"position", L"bone_collider", L"collision", L"collider", L"effector"};
constexpr const wchar_t *kShapeNames[] = {L"sphere", L"cube", L"tube"};

struct RealField {
  const wchar_t *name;
  float MarkerInfo::*field;
};

}  // namespace

// The fifteen reals in their file order.
static const RealField kReals[] = {
    {L"x", &MarkerInfo::x},   {L"y", &MarkerInfo::y},   {L"z", &MarkerInfo::z},   {L"dx", &MarkerInfo::dx},
    {L"dy", &MarkerInfo::dy}, {L"dz", &MarkerInfo::dz}, {L"sx", &MarkerInfo::sx}, {L"sy", &MarkerInfo::sy},
    {L"sz", &MarkerInfo::sz}, {L"radius", &MarkerInfo::radius}, {L"length", &MarkerInfo::length},
};
static const wchar_t *const kQuaternionNames[] = {L"q0", L"q1", L"q2", L"q3"};

void MarkerInfo::ReadXML(const SSystem::SXMLDocument &source) {
  element.CopyFrom(source);
  // A tag that matches none of the names leaves kind as it was.
  for (uint32_t k = 0; k < 5; ++k) {
    if (source.tag.Compare(kKindNames[k]) == 0) {
      kind = k;
      break;
    }
  }
  if (const SSystem::SString *text = source.FindAttrText(L"shape")) {
    if (text->IsEmpty()) {
      // An empty attribute is kept as 3, one past the last shape, which WriteXML turns back into
      // empty text. Text that is neither empty nor known leaves shape unchanged.
      shape = 3;
    } else {
      for (uint32_t s = 0; s < 3; ++s) {
        if (text->Compare(kShapeNames[s]) == 0) {
          shape = s;
          break;
        }
      }
    }
  }
  const int64_t index = source.GetAttrInteger(L"collider_index", colliderIndex);
  // Clamped before narrowing, so 3000000000 becomes 2147483647 instead of a negative index.
  colliderIndex = static_cast<int32_t>(std::clamp<int64_t>(index, INT32_MIN, INT32_MAX));
  for (int i = 0; i < 4; ++i) q[i] = static_cast<float>(source.GetAttrReal(kQuaternionNames[i], q[i]));
  for (const RealField &real : kReals) this->*real.field = static_cast<float>(source.GetAttrReal(real.name, this->*real.field));
  if (source.FindAttrText(L"ref_bone") != nullptr) referenceBone = source.GetAttrString(L"ref_bone");
}

void MarkerInfo::WriteXML() {
  // A kind outside the table keeps the tag the element already has.
  if (kind < 5) element.SetTag(kKindNames[kind]);
  element.SetAttrString(L"shape", shape < 3 ? kShapeNames[shape] : L"");
  element.SetAttrInteger(L"collider_index", colliderIndex);
  for (int i = 0; i < 4; ++i) element.SetAttrReal(kQuaternionNames[i], q[i]);
  for (const RealField &real : kReals) element.SetAttrReal(real.name, this->*real.field);
  SSystem::SString bone(referenceBone);
  element.SetAttrString(L"ref_bone", bone.IsEmpty() ? L"" : bone.GetWideCharArray());
}

// The quaternion is not normalised here: {1, 0, 0, 0} gives the identity, but {2, 0, 0, 0} gives 4
// on the diagonal, so callers wanting a pure rotation must keep q at unit length.
void MarkerInfo::GetRotation(double m[9]) const {
  const double w = q[0], a = q[1], b = q[2], c = q[3];
  m[0] = w * w + a * a - b * b - c * c;
  m[1] = 2 * (a * b - w * c);
  m[2] = 2 * (a * c + w * b);
  m[3] = 2 * (a * b + w * c);
  m[4] = w * w - a * a + b * b - c * c;
  m[5] = 2 * (b * c - w * a);
  m[6] = 2 * (a * c - w * b);
  m[7] = 2 * (b * c + w * a);
  m[8] = w * w - a * a - b * b + c * c;
}

}  // namespace S3DModelData
}  // namespace MovenaGL
