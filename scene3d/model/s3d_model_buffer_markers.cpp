// Markers of a model: read and written as XML, turned into colliders of a collision set, and
// placed in the model's frame.
#include <cmath>
#include <cstring>
#include <memory>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

namespace {

// c = a · b, 3x3 doubles row by row.
void Multiply3(double c[9], const double a[9], const double b[9]) {
  // The product is built in a local array, so c may be the same array as a or b. CalcMarkerMatrix
  // multiplies its matrix in place and depends on this.
  double r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  }
  std::memcpy(c, r, sizeof(r));
}

void Apply3(double out[3], const double m[9], const double v[3]) {
  const double r[3] = {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                       m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
  std::memcpy(out, r, sizeof(r));
}

}  // namespace

// Takes ownership of the marker; the caller must not delete it afterwards.
uint32_t S3DModelBuffer::InsertMarker(const wchar_t *name, S3DModelData::MarkerInfo *marker) {
  return markerTable.Insert(name, std::unique_ptr<S3DModelData::MarkerInfo>(marker));
}

// Takes ownership of the marker. When the name is known, the marker held before is destroyed and
// its index stays the same, so pointers to the old marker must not be kept across this call.
uint32_t S3DModelBuffer::SetMarker(const wchar_t *name, S3DModelData::MarkerInfo *marker) {
  const int64_t found = markerTable.Find(name);
  if (found < 0) return InsertMarker(name, marker);
  markerTable.GetAt(static_cast<uint32_t>(found))->object.reset(marker);
  return static_cast<uint32_t>(found);
}

void S3DModelBuffer::ReadMarkersXML(const SSystem::SXMLDocument &markers, bool replace) {
  // A buffer with a shared source has its markers read into the source's table, where the other
  // buffers sharing that source find them too.
  S3DModelBuffer *tables = sharedSource != nullptr ? sharedSource : this;
  for (uint32_t i = 0; i < markers.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *element = markers.GetChildAt(i);
    if (element == nullptr || element->type != SSystem::SXMLDocument::xmlTag) continue;
    // An element without an id is skipped, but one whose id is empty is kept under the empty name.
    if (element->FindAttrText(L"id") == nullptr) continue;
    SSystem::SString id = element->GetAttrString(L"id");
    auto marker = std::make_unique<S3DModelData::MarkerInfo>();
    marker->ReadXML(*element);
    const wchar_t *name = id.IsEmpty() ? L"" : id.GetWideCharArray();
    if (replace) {
      tables->SetMarker(name, marker.release());
      continue;
    }
    auto *present = tables->markerTable.FindEntry(name);
    // Without replace the marker already in the table stays and the one just read is freed. So of
    // two elements with the same id the first wins here, while with replace the last one does.
    if (present != nullptr && present->object != nullptr) continue;
    tables->InsertMarker(name, marker.release());
  }
}

void S3DModelBuffer::WriteMarkersXML(SSystem::SXMLDocument &element) const {
  const S3DModelBuffer *tables = sharedSource != nullptr ? sharedSource : this;
  element.type = SSystem::SXMLDocument::xmlTag;
  element.SetTag(L"markers");
  for (uint32_t i = 0; i < tables->markerTable.GetCount(); ++i) {
    auto *entry = tables->markerTable.GetAt(i);
    S3DModelData::MarkerInfo *marker = entry->object.get();
    if (marker == nullptr) continue;
    // Brings the marker's own element up to date. The id is then set on that element before the
    // copy is taken, so the copy carries it.
    marker->WriteXML();
    SSystem::SString name(entry->name);
    marker->element.SetAttrString(L"id", name.IsEmpty() ? L"" : name.GetWideCharArray());
    SSystem::SXMLDocument *copy = element.AddElement(L"");
    if (copy == nullptr) return;
    copy->CopyFrom(marker->element);
  }
}

// Transformation and class mask are put back before returning, so calls do not affect one another.
// The result is the mask the marker was added under: its own bit, or the collision's current mask
// when it selects no group. Null arguments give 0.
uint32_t S3DModelBuffer::AddMarkerCollider(S3DCollision *collision, const S3DModelData::MarkerInfo *marker,
                                           int32_t groupBase) {
  if (collision == nullptr || marker == nullptr) return 0;
  const uint32_t saved = collision->GetUserClassesMask();
  collision->PushTransformation();
  SSystem::SString boneName(marker->referenceBone);
  S3DModelBoneSpace *bone = boneName.IsEmpty() ? nullptr : FindBone(boneName.GetWideCharArray());
  if (bone != nullptr) {
    double m[9], t[3];
    bone->CalcBoneTransformation(m, t);
    // The bone's transformation goes on before the marker's own, so the marker's position and
    // rotation are taken in the bone's frame. With no bone named or found they are taken in the
    // frame already set on the collision.
    collision->AppendMatrixTransformation(m, t, nullptr, 0);
  }
  uint32_t result = saved;
  const int32_t c = marker->colliderIndex;
  // A groupBase of -32 switches groups off, and a negative sum is refused. The sum wraps at 32
  // bits: base 30 with index 5 gives 35, 35 % 32 = 3, mask 8. It is formed in 64 bits so that a
  // large base cannot overflow.
  if (c >= 0 && c <= 15 && groupBase != -32 && static_cast<int64_t>(groupBase) + c >= 0) {
    result = uint32_t{1} << ((static_cast<int64_t>(groupBase) + c) % 32);
    collision->SetUserClassesMask(result);
  }
  double r[9];
  marker->GetRotation(r);
  const double at[3] = {marker->x, marker->y, marker->z};
  const float origin[3] = {0, 0, 0};
  switch (marker->shape) {
    case S3DModelData::MarkerInfo::shapeTube: {
      collision->AppendMatrixTransformation(r, at, nullptr, 0);
      double axis[3] = {marker->dx, marker->dy, marker->dz};
      const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
      // The axis is brought to the marker's length: axis (0, 3, 4) with length 10 has norm 5 and
      // scale 2, so the tube runs from the origin to (0, 6, 8). A zero axis avoids the division
      // and leaves both ends at the origin.
      const double scale = norm > 0.0 ? marker->length / norm : marker->length;
      const float points[2][3] = {{0, 0, 0},
                                  {static_cast<float>(axis[0] * scale), static_cast<float>(axis[1] * scale),
                                   static_cast<float>(axis[2] * scale)}};
      collision->AddSolidTubeList(points, 2, marker->radius);
      break;
    }
    case S3DModelData::MarkerInfo::shapeCube: {
      collision->AppendMatrixTransformation(r, at, nullptr, 0);
      const float half[3] = {marker->sx, marker->sy, marker->sz};
      collision->AddSolidCube(origin, half, 0);
      break;
    }
    case S3DModelData::MarkerInfo::shapeSphere: {
      const double scale[3] = {marker->sx, marker->sy, marker->sz};
      // i % 3 is the column, so each size scales one axis before the rotation is applied. Unequal
      // sizes make an ellipsoid of the sphere.
      for (int i = 0; i < 9; ++i) r[i] *= scale[i % 3];
      collision->AppendMatrixTransformation(r, at, nullptr, 0);
      collision->AddSolidSphere(origin, 0, marker->radius);
      break;
    }
    default:
      break;
  }
  collision->PopTransformation();
  collision->SetUserClassesMask(saved);
  return result;
}

// A kind of -1 takes markers of all kinds, and a null or empty prefix matches every name. The
// result counts matching markers, and bits receives their masks joined: masks 1 and 4 give 5.
uint64_t S3DModelBuffer::AddMarkersToCollision(S3DCollision *collision, int64_t kind, const wchar_t *prefix,
                                               int32_t groupBase, uint32_t *bits) {
  // Markers come from the shared source, but AddMarkerCollider looks their bones up in this
  // buffer, so each copy places the common markers by its own pose.
  const S3DModelBuffer *tables = sharedSource != nullptr ? sharedSource : this;
  // Names are held as UTF-16: the prefix is compared in the same units, so a character beyond
  // U+FFFF matches its own surrogate pair.
  const SSystem::SString start(prefix != nullptr ? prefix : L"");
  const uint32_t startLength = start.GetLength();
  uint64_t added = 0;
  uint32_t all = 0;
  for (uint32_t i = 0; i < tables->markerTable.GetCount(); ++i) {
    auto *entry = tables->markerTable.GetAt(i);
    const S3DModelData::MarkerInfo *marker = entry->object.get();
    if (marker == nullptr || (kind != -1 && marker->kind != kind)) continue;
    const SSystem::SString &name = entry->name;
    // Also keeps the comparison below from reading past the end of a shorter name.
    if (name.GetLength() < startLength) continue;
    bool matches = true;
    for (uint32_t k = 0; k < startLength && matches; ++k) matches = name.GetText()[k] == start.GetText()[k];
    if (!matches) continue;
    all |= AddMarkerCollider(collision, marker, groupBase);
    ++added;
  }
  if (bits != nullptr) *bits = added != 0 ? all : 0;
  return added;
}

// matrix and position are both input and output: they enter as the model's frame and leave as the
// marker's, so a caller placing several markers must pass fresh copies. For a null marker the
// radius becomes 0 and the other arrays are left as they were.
double S3DModelBuffer::CalcMarkerMatrix(double outPosition[3], double &outRadius, double matrix[9], double position[3],
                                        const S3DModelData::MarkerInfo *marker) {
  if (marker == nullptr) return outRadius = 0;
  double b[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, bp[3] = {0, 0, 0};
  SSystem::SString boneName(marker->referenceBone);
  if (S3DModelBoneSpace *bone = boneName.IsEmpty() ? nullptr : FindBone(boneName.GetWideCharArray())) {
    bone->CalcBoneTransformation(b, bp);
  }
  double moved[3];
  // The bone's offset is turned by the incoming matrix, so this has to come before the bone's
  // rotation is multiplied in.
  Apply3(moved, matrix, bp);
  for (int i = 0; i < 3; ++i) position[i] += moved[i];
  Multiply3(matrix, matrix, b);
  const double at[3] = {marker->x, marker->y, marker->z};
  // Here the matrix is model times bone. The marker's offset must be applied before its own
  // rotation and scale join the matrix, or they would move the marker as well.
  Apply3(moved, matrix, at);
  for (int i = 0; i < 3; ++i) position[i] += moved[i];
  double r[9];
  marker->GetRotation(r);
  const double scale[3] = {marker->sx, marker->sy, marker->sz};
  for (int i = 0; i < 9; ++i) r[i] *= scale[i % 3];
  Multiply3(matrix, matrix, r);
  // The determinant is the change in volume and its cube root the mean scale: sizes 1, 2 and 4
  // give 8 and a root of 2, so a radius of 3 becomes 6. The absolute value keeps the radius of a
  // mirrored frame from turning negative.
  const double det = matrix[0] * (matrix[4] * matrix[8] - matrix[5] * matrix[7]) -
                     matrix[1] * (matrix[3] * matrix[8] - matrix[5] * matrix[6]) +
                     matrix[2] * (matrix[3] * matrix[7] - matrix[4] * matrix[6]);
  // The scale is narrowed first and the radius scaled in single precision, as the radius is kept.
  const auto root = static_cast<float>(std::cbrt(std::fabs(det)));
  outRadius = marker->radius * root;
  std::memmove(outPosition, position, sizeof(double) * 3);
  return outRadius;
}

}  // namespace MovenaGL
