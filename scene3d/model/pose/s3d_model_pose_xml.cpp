// The XML form of a pose: "meta", then one element per joint, morphing, mesh selector and
// material selector.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "system/string/s_string_parser.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

using SSystem::SXMLDocument;

// The first child element of the tag.
const SXMLDocument *First(const SXMLDocument &element, const wchar_t *tag) {
  return element.FindElement(SXMLDocument::xmlTag, tag);
}

// The first text or CDATA child's text, or null.
const SSystem::SString *TextOf(const SXMLDocument *element) {
  // A null element passes straight through, so callers can hand over the result of First without
  // testing it.
  if (element == nullptr) return nullptr;
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    const SXMLDocument *child = element->GetChildAt(i);
    // The search ends at the first text or CDATA child even when its text is empty; text in later
    // children is not joined to it.
    if (child != nullptr && (child->type == SXMLDocument::xmlText || child->type == SXMLDocument::xmlCDATA)) {
      return &child->contents;
    }
  }
  return nullptr;
}

// Up to `count` numbers of the element's text into out; how many were read.
uint64_t ReadNumbers(const SXMLDocument *element, double *out, uint64_t count) {
  const SSystem::SString *text = TextOf(element);
  // Zero here covers a missing element, one without text and an empty text alike. Entries of out
  // past the returned count keep what they held, so callers either compare the count or fill the
  // buffer first.
  if (text == nullptr || text->IsEmpty()) return 0;
  SSystem::SStringParser parser;
  parser.AttachText(text->GetText(), text->GetLength());
  uint64_t n = 0;
  while (n < count) {
    // Reset to invalid on each round, so a parse that reports no number ends the loop. With a
    // count of 4 and only two numbers in the text, the result is 2 and out[2] and out[3] are
    // untouched.
    int32_t type = SSystem::SStringParser::numberInvalid;
    const double value = parser.ParseReal(&type, 0);
    if (type == SSystem::SStringParser::numberInvalid) break;
    out[n++] = value;
  }
  return n;
}

// Takes the string by non-const reference, which is why callers keep named strings and non-const
// entries for it. An empty string gives a literal, so the pointer is usable in that case too.
const wchar_t *Wide(SSystem::SString &text) { return text.IsEmpty() ? L"" : text.GetWideCharArray(); }

// Row-major 3x3 matrix from a quaternion stored w, x, y, z. Nothing is normalized: the diagonal
// holds sums of squares, so {2, 0, 0, 0} gives 4 on the diagonal instead of 1. A quarter turn
// about z, w = z = 0.7071, gives the first row 0, -1, 0 and the second 1, 0, 0, up to rounding.
void RotationMatrix(const double q[4], double m[9]) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double r[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y),
                       2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                       2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z};
  // Copied from a local array at the end, so m is written in one go after all terms are computed.
  std::memcpy(m, r, sizeof r);
}

// c = a * b for row-major 3x3 matrices. The product is built in r and copied last, so c may be the
// same array as a or b; the Euler loop in ReadJointXML relies on this when it multiplies m in
// place.
void Multiply(double c[9], const double a[9], const double b[9]) {
  double r[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  }
  std::memcpy(c, r, sizeof r);
}

// Stores the result as w, x, y, z, the order RotationMatrix reads and the "quaternion" element is
// written in.
void ToQuaternion(const double m[9], double q[4]) {
  S3DQuaternion quaternion{};
  S3DQuaternion::FromMatrix(&quaternion, m);
  q[0] = quaternion.w, q[1] = quaternion.x, q[2] = quaternion.y, q[3] = quaternion.z;
}

// K from "frame_count", refused (0) above the key bound.
uint64_t FrameCount(const SXMLDocument &element) {
  const int64_t k = element.GetAttrInteger(L"frame_count", 0);
  // A missing attribute reads as 0 and so gives no keys; negative counts do too. A count equal to
  // the bound is still accepted. An excessive count is not cut down to the bound but drops the
  // whole track.
  return k > 0 && k <= S3DModelPose::kMaxXMLKeys ? static_cast<uint64_t>(k) : 0;
}

// Takes the bytes of `values` stored values of the size from the pose's budget; false (nothing
// taken) when they do not fit.
bool TakeKeyBytes(S3DModelPose &pose, uint64_t values, uint64_t valueBytes) {
  // Dividing the budget avoids a product that could overflow. With 100 bytes left and 8-byte
  // values, 100 / 8 is 12: 12 values pass and leave 4 bytes, 13 are refused. The size must not be
  // zero. The subtraction below cannot go under zero after this test.
  if (values > pose.xmlKeyBytesLeft / valueBytes) return false;
  pose.xmlKeyBytesLeft -= values * valueBytes;
  return true;
}

// The numbers of a track element (K keys of n values, missing ones zero), or nothing.
std::vector<double> TrackNumbers(S3DModelPose &pose, const SXMLDocument *element, uint64_t n, uint64_t valueBytes,
                                 uint64_t &keys) {
  // Set before the early return, so a missing or textless track leaves the caller with zero keys,
  // not the count of the track read before it.
  keys = 0;
  if (element == nullptr || TextOf(element) == nullptr) return {};
  keys = FrameCount(*element);
  // A track that does not fit the budget is dropped whole. The charge is for the size the pose
  // stores, not for the temporary doubles: 10 matrix keys cost 10 * 16 * 4 = 640 bytes.
  if (!TakeKeyBytes(pose, keys * n, valueBytes)) keys = 0;
  // Sized from the key count, not from the text, so callers can index key k at k * n without a
  // check. Numbers missing at the end stay zero and surplus ones are not read.
  std::vector<double> numbers(static_cast<size_t>(keys * n), 0.0);
  if (!numbers.empty()) ReadNumbers(element, numbers.data(), numbers.size());
  return numbers;
}

// Splits the "sequence" attribute at white space and turns each word into one integer, in order. "
// 1 0  2" gives 1, 0, 2; a missing attribute gives an empty list.
std::vector<int64_t> ReadSequence(const SXMLDocument &element) {
  std::vector<int64_t> values;
  const SSystem::SString *text = element.FindAttrText(L"sequence");
  if (text == nullptr) return values;
  const char16_t *units = text->GetText();
  const uint32_t length = text->GetLength();
  uint32_t i = 0;
  while (i < length) {
    while (i < length && SSystem::SStringParser::IsSpaceUnit(units[i])) ++i;
    // Trailing space brings i to the end here; without this test an empty word would be added as
    // one more value.
    if (i >= length) break;
    const uint32_t start = i;
    while (i < length && !SSystem::SStringParser::IsSpaceUnit(units[i])) ++i;
    SSystem::SString word;
    word.AssignUTF16(units + start, i - start);
    values.push_back(word.AsInteger(10, true));
  }
  return values;
}

// Adds a child holding the text; when the child cannot be added, the text is skipped.
void AddNumbersElement(SXMLDocument &parent, const wchar_t *tag, const wchar_t *text) {
  SXMLDocument *element = parent.AddElement(tag);
  if (element != nullptr) element->AddTextElement(text);
}

SSystem::SString Joined(const wchar_t *format, const double *values, uint32_t count) {
  // The formats hold at most sixteen values.
  double v[16] = {};
  // The rest of v stays zero, because all sixteen arguments are passed whatever the format uses. A
  // format must not ask for more than count values, or it prints these zeros.
  for (uint32_t i = 0; i < count && i < 16; ++i) v[i] = values[i];
  SSystem::SString text;
  text.Format(format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
              v[14], v[15]);
  return text;
}

// Long texts are gathered in a standard string: appending to a system string reallocates it
// exactly each time, which grows with the square of a track's keys.
std::wstring SequenceText(const std::vector<int64_t> &values) {
  // Single spaces go between the numbers and none at the ends, a form ReadSequence splits back
  // into the same count of words.
  std::wstring text;
  for (size_t i = 0; i < values.size(); ++i) {
    SSystem::SString number(values[i], 0, 10);
    if (i > 0) text += L" ";
    text += Wide(number);
  }
  return text;
}

// Ends in a newline because the keys of a matrix track are joined with no other separator.
constexpr const wchar_t *kMatrix4 = L"%f %f %f %f  %f %f %f %f  %f %f %f %f  %f %f %f %f\n";

}  // namespace

// Reads with a full budget for this pose alone; the overload below lets several poses draw on one.
int32_t S3DModelPose::ReadXML(const SXMLDocument &element) {
  uint64_t budget = kMaxXMLKeyBytes;
  return ReadXML(element, &budget);
}

// Replaces the whole pose. The budget is in and out: given 1000 bytes, a pose with one 640-byte
// track writes back 360 for the next pose to use. With a null pointer the pose gets the full
// budget. An entry its reader refuses is left out and the remaining children are still read, so
// the result is 0 in that case too.
int32_t S3DModelPose::ReadXML(const SXMLDocument &element, uint64_t *keyBytesLeft) {
  Clear();
  // Must be set before the first child is read, since the joint and morphing readers take their
  // key bytes from it.
  xmlKeyBytesLeft = keyBytesLeft != nullptr ? *keyBytesLeft : kMaxXMLKeyBytes;
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SXMLDocument::xmlTag) continue;
    // Children may come in any order, as no entry reader uses the meta values. If "meta" appears
    // twice, the later one wins.
    if (child->tag.Compare(L"meta") == 0) {
      metaInfo.reserved = 0;
      metaInfo.duration = static_cast<uint32_t>(child->GetAttrInteger(L"duration", 0));
      metaInfo.frameRate = static_cast<uint32_t>(child->GetAttrInteger(L"frame_ratio", 0));
    } else if (child->tag.Compare(L"joint") == 0) {
      ReadJointXML(*this, *child);
    } else if (child->tag.Compare(L"morphing") == 0) {
      ReadMorphingXML(*this, *child);
    } else if (child->tag.Compare(L"mesh_selector") == 0) {
      ReadMeshSelectorXML(*this, *child);
    } else if (child->tag.Compare(L"material_selector") == 0) {
      ReadMaterialSelectorXML(*this, *child);
    }
  }
  // Done after all entries are in, so the pose comes out bound to no model.
  boundModel = nullptr;
  if (keyBytesLeft != nullptr) *keyBytesLeft = xmlKeyBytesLeft;
  return 0;
}

// Builds one joint and adds it to the pose only at the end, so a refusal leaves the pose
// unchanged. The refusals all come before the first track is read and therefore take nothing from
// the key budget.
int32_t S3DModelPose::ReadJointXML(S3DModelPose &pose, const SXMLDocument &element) {
  if (element.FindAttrText(L"id") == nullptr) return 1;
  AnimationEntry joint;
  const SXMLDocument *quaternion = First(element, L"quaternion");
  const SXMLDocument *matrix = First(element, L"matrix3");
  // The rotation comes from one source: a quaternion with text, else a matrix3 with text, else the
  // Euler angles. The choice depends on text being present, not on it being valid, so a quaternion
  // with three numbers refuses the joint and does not fall back to the matrix.
  if (TextOf(quaternion) != nullptr) {
    if (ReadNumbers(quaternion, joint.rotation, 4) < 4) return 1;
  } else if (TextOf(matrix) != nullptr) {
    double m[9];
    if (ReadNumbers(matrix, m, 9) < 9) return 1;
    ToQuaternion(m, joint.rotation);
  } else {
    // Starts from the identity so that several "euler_angles" elements can be chained in document
    // order.
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool any = false;
    const double toRadians = 3.14159265358979323846 / 180.0;
    for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
      const SXMLDocument *euler = element.GetChildAt(i);
      if (!SSystem::IsXmlTag(euler, L"euler_angles")) continue;
      any = true;
      // Angles are given in degrees, and a missing one counts as 0. The x angle is negated, so 90
      // in the text turns by -90 about x.
      const double z = euler->GetAttrReal(L"z", 0) * toRadians;
      const double y = euler->GetAttrReal(L"y", 0) * toRadians;
      const double x = -euler->GetAttrReal(L"x", 0) * toRadians;
      const double rz[9] = {std::cos(z), -std::sin(z), 0, std::sin(z), std::cos(z), 0, 0, 0, 1};
      const double ry[9] = {std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y)};
      const double rx[9] = {1, 0, 0, 0, std::cos(x), -std::sin(x), 0, std::sin(x), std::cos(x)};
      // The product is m * rz * ry * rx, so for column vectors x acts first, then y, then z. The
      // order matters because these rotations do not commute. With z = 90 alone, m becomes 0 -1 0,
      // 1 0 0, 0 0 1, up to rounding.
      Multiply(m, m, rz);
      Multiply(m, m, ry);
      Multiply(m, m, rx);
    }
    // Without any Euler element the rotation keeps the default of AnimationEntry.
    if (any) ToQuaternion(m, joint.rotation);
  }
  // Read into a buffer first, so a list with fewer than three numbers leaves the default in place
  // and not a half-written vector.
  double three[3];
  if (ReadNumbers(First(element, L"offset"), three, 3) == 3) std::memcpy(joint.offset, three, sizeof three);
  if (ReadNumbers(First(element, L"bone_handle"), three, 3) == 3) std::memcpy(joint.boneHandle, three, sizeof three);
  if (const SXMLDocument *z = First(element, L"z_rotation")) joint.zRotationAngle = z->GetAttrReal(L"angle", 0);
  if (const SXMLDocument *b = First(element, L"phys_blend")) joint.physicsBlendWeight = b->GetAttrReal(L"weight", 0);
  double original[16];
  if (ReadNumbers(First(element, L"original_matrix"), original, 16) == 16) {
    for (int i = 0; i < 16; ++i) joint.originalMatrix[i] = static_cast<float>(original[i]);
    // The flag is set only with all sixteen numbers present, and WriteXML writes the matrix only
    // when it is set.
    joint.flags |= AnimationEntry::flagOriginalMatrix;
  }
  joint.disabled = element.GetAttrInteger(L"disabled", 0) != 0;

  uint64_t keys = 0;
  // Every track follows the same steps: TrackNumbers sets keys and returns keys * n numbers, then
  // the track is sized to keys and filled key by key. The 16 and 4 are values per key and bytes
  // per stored value. Tracks draw on the budget in this order, so an earlier one can leave too
  // little for a later one.
  std::vector<double> numbers = TrackNumbers(pose, First(element, L"matrix44_animation"), 16, 4, keys);
  joint.matrixTrack.assign(static_cast<size_t>(keys), {});
  for (size_t k = 0; k < joint.matrixTrack.size(); ++k) {
    for (int i = 0; i < 16; ++i) joint.matrixTrack[k][i] = static_cast<float>(numbers[k * 16 + i]);
  }
  numbers = TrackNumbers(pose, First(element, L"quaternion_animation"), 4, 8, keys);
  joint.rotationTrack.assign(static_cast<size_t>(keys), {});
  // 32 bytes are the four doubles of one key; the three-value tracks below copy 24.
  for (size_t k = 0; k < joint.rotationTrack.size(); ++k) std::memcpy(joint.rotationTrack[k].data(), &numbers[k * 4], 32);
  numbers = TrackNumbers(pose, First(element, L"vector3_animation"), 3, 8, keys);
  joint.offsetTrack.assign(static_cast<size_t>(keys), {});
  for (size_t k = 0; k < joint.offsetTrack.size(); ++k) std::memcpy(joint.offsetTrack[k].data(), &numbers[k * 3], 24);
  numbers = TrackNumbers(pose, First(element, L"zoom_animation"), 3, 8, keys);
  joint.zoomTrack.assign(static_cast<size_t>(keys), {});
  for (size_t k = 0; k < joint.zoomTrack.size(); ++k) std::memcpy(joint.zoomTrack[k].data(), &numbers[k * 3], 24);
  numbers = TrackNumbers(pose, First(element, L"phy_blend_animation"), 1, 4, keys);
  // One value per key, so the list already has the length of the track.
  joint.physicsBlendTrack.assign(numbers.begin(), numbers.end());

  SSystem::SString id = element.GetAttrString(L"id");
  pose.AddAnimationEntry(Wide(id), joint);
  return 0;
}

// Reads the target meshes before the weights, because their number is the count of weights per
// key.
int32_t S3DModelPose::ReadMorphingXML(S3DModelPose &pose, const SXMLDocument &element) {
  if (element.FindAttrText(L"id") == nullptr) return 1;
  MorphingEntry morph;
  morph.target = element.GetAttrString(L"target", L"");
  morph.disabled = element.GetAttrInteger(L"disabled", 0) != 0;
  // Separate from the "target" attribute above: the attribute holds one name, this child element a
  // list of entries.
  if (const SXMLDocument *targets = First(element, L"target")) {
    for (uint32_t i = 0; i < targets->GetChildCount(); ++i) {
      const SXMLDocument *entry = targets->GetChildAt(i);
      if (SSystem::IsXmlTag(entry, L"entry")) morph.targetMeshes.push_back(entry->GetAttrString(L"id", L""));
    }
  }
  const SXMLDocument *animation = First(element, L"animation");
  if (animation != nullptr && TextOf(animation) != nullptr) {
    const uint64_t keys = FrameCount(*animation);
    // Weights are stored key by key, one per mesh. 3 keys and 2 meshes make 6 values, and key 2 of
    // mesh 1 is at 2 * 2 + 1 = 5. If they do not fit the budget, the entry is still added, without
    // weights.
    const uint64_t values = keys * morph.targetMeshes.size();
    if (TakeKeyBytes(pose, values, 4)) {
      std::vector<double> numbers(static_cast<size_t>(values), 0.0);
      if (!numbers.empty()) ReadNumbers(animation, numbers.data(), numbers.size());
      morph.weights.assign(numbers.begin(), numbers.end());
    }
  }
  SSystem::SString id = element.GetAttrString(L"id");
  pose.AddMorphingEntry(Wide(id), morph);
  return 0;
}

int32_t S3DModelPose::ReadMeshSelectorXML(S3DModelPose &pose, const SXMLDocument &element) {
  if (element.FindAttrText(L"id") == nullptr) return 1;
  MeshSelectorEntry selector;
  selector.disabled = element.GetAttrInteger(L"disabled", 0) != 0;
  const SSystem::SString *visible = element.FindAttrText(L"visible");
  // A missing attribute reads as not visible.
  selector.visible = visible != nullptr && visible->Compare(L"true") == 0;
  // Stored as 0 or 1 only: "0 5 1" becomes 0, 1, 1.
  for (int64_t value : ReadSequence(element)) selector.sequence.push_back(value != 0 ? 1 : 0);
  SSystem::SString id = element.GetAttrString(L"id");
  pose.AddMeshSelectorEntry(Wide(id), selector);
  return 0;
}

int32_t S3DModelPose::ReadMaterialSelectorXML(S3DModelPose &pose, const SXMLDocument &element) {
  if (element.FindAttrText(L"id") == nullptr) return 1;
  MaterialSelectorEntry selector;
  selector.disabled = element.GetAttrInteger(L"disabled", 0) != 0;
  // The ids keep their document order, and WriteXML puts them out in the same order.
  if (const SXMLDocument *ids = First(element, L"material_ids")) {
    for (uint32_t i = 0; i < ids->GetChildCount(); ++i) {
      const SXMLDocument *entry = ids->GetChildAt(i);
      if (SSystem::IsXmlTag(entry, L"entry")) selector.materialIds.push_back(entry->GetAttrString(L"id", L""));
    }
  }
  for (int64_t value : ReadSequence(element)) selector.sequence.push_back(static_cast<uint32_t>(value));
  SSystem::SString id = element.GetAttrString(L"id");
  pose.AddMaterialSelectorEntry(Wide(id), selector);
  return 0;
}

// Appends to the element without clearing it first. The tags and attribute names are the ones the
// readers look for, so a name changed here must change there as well.
int32_t S3DModelPose::WriteXML(SXMLDocument &element) const {
  if (SXMLDocument *meta = element.AddElement(L"meta")) {
    meta->SetAttrInteger(L"duration", metaInfo.duration);
    meta->SetAttrInteger(L"frame_ratio", metaInfo.frameRate);
  }
  for (uint32_t i = 0; i < animationTable.GetCount(); ++i) {
    auto *entry = animationTable.GetAt(i);
    const AnimationEntry &joint = entry->value;
    SXMLDocument *out = element.AddElement(L"joint");
    if (out == nullptr) return 0;
    out->SetAttrString(L"id", Wide(entry->name));
    out->SetAttrInteger(L"disabled", joint.disabled ? 1 : 0);
    // The temporary string lives until the end of the full statement, so its character pointer is
    // valid during the call; it must not be kept in a variable. The matrix3 below repeats the same
    // rotation, and ReadJointXML uses it only when the quaternion has no text.
    AddNumbersElement(*out, L"quaternion", Joined(L"%f %f %f %f", joint.rotation, 4).GetWideCharArray());
    double m[9];
    RotationMatrix(joint.rotation, m);
    AddNumbersElement(*out, L"matrix3", Joined(L"%f %f %f  %f %f %f  %f %f %f", m, 9).GetWideCharArray());
    AddNumbersElement(*out, L"offset", Joined(L"%f %f %f", joint.offset, 3).GetWideCharArray());
    AddNumbersElement(*out, L"bone_handle", Joined(L"%f %f %f", joint.boneHandle, 3).GetWideCharArray());
    if (SXMLDocument *z = out->AddElement(L"z_rotation")) z->SetAttrReal(L"angle", joint.zRotationAngle);
    if (SXMLDocument *b = out->AddElement(L"phys_blend")) b->SetAttrReal(L"weight", joint.physicsBlendWeight);
    if (joint.flags & AnimationEntry::flagOriginalMatrix) {
      double original[16];
      for (int k = 0; k < 16; ++k) original[k] = joint.originalMatrix[k];
      AddNumbersElement(*out, L"original_matrix", Joined(kMatrix4, original, 16).GetWideCharArray());
    }
    // Writes one track, with valueAt(k, j) giving value j of key k. n may be at most 16, the size
    // of the buffer. An empty track writes no element, which reads back as zero keys.
    const auto track = [&](const wchar_t *tag, size_t keys, const wchar_t *format, uint32_t n, auto valueAt) {
      if (keys == 0) return;
      std::wstring text;
      for (size_t k = 0; k < keys; ++k) {
        double values[16];
        for (uint32_t j = 0; j < n; ++j) values[j] = valueAt(k, j);
        SSystem::SString line = Joined(format, values, n);
        // The format must end in a newline, since nothing else parts the keys: without it 0.5 and
        // 1 would run together as "0.5000001.000000".
        text += Wide(line);
      }
      SXMLDocument *animation = out->AddElement(tag);
      if (animation == nullptr) return;
      animation->SetAttrInteger(L"frame_count", static_cast<int64_t>(keys));
      animation->AddTextElement(text.c_str());
    };
    track(L"matrix44_animation", joint.matrixTrack.size(), kMatrix4, 16,
          [&](size_t k, uint32_t j) { return double(joint.matrixTrack[k][j]); });
    track(L"quaternion_animation", joint.rotationTrack.size(), L"%f %f %f %f\n", 4,
          [&](size_t k, uint32_t j) { return joint.rotationTrack[k][j]; });
    track(L"vector3_animation", joint.offsetTrack.size(), L"%f %f %f\n", 3,
          [&](size_t k, uint32_t j) { return joint.offsetTrack[k][j]; });
    track(L"zoom_animation", joint.zoomTrack.size(), L"%f %f %f\n", 3,
          [&](size_t k, uint32_t j) { return joint.zoomTrack[k][j]; });
    track(L"phy_blend_animation", joint.physicsBlendTrack.size(), L"%f\n", 1,
          [&](size_t k, uint32_t) { return double(joint.physicsBlendTrack[k]); });
  }
  for (uint32_t i = 0; i < morphingTable.GetCount(); ++i) {
    auto *entry = morphingTable.GetAt(i);
    // Not const, because Wide needs non-const strings for the target and mesh names.
    MorphingEntry &morph = entry->value;
    SXMLDocument *out = element.AddElement(L"morphing");
    if (out == nullptr) return 0;
    out->SetAttrString(L"id", Wide(entry->name));
    out->SetAttrInteger(L"disabled", morph.disabled ? 1 : 0);
    out->SetAttrString(L"target", Wide(morph.target));
    if (!morph.targetMeshes.empty()) {
      if (SXMLDocument *targets = out->AddElement(L"target")) {
        for (SSystem::SString &mesh : morph.targetMeshes) {
          if (SXMLDocument *item = targets->AddElement(L"entry")) item->SetAttrString(L"id", Wide(mesh));
        }
      }
    }
    if (!morph.weights.empty()) {
      const size_t targets = morph.targetMeshes.empty() ? 1 : morph.targetMeshes.size();
      // With meshes the weights are split into whole keys: 6 weights and 2 meshes give 3 lines of
      // 2. Without meshes targets is 1, so each weight is a key on its own line and the index k *
      // targets + t still holds.
      const size_t keys = morph.targetMeshes.empty() ? morph.weights.size() : morph.weights.size() / targets;
      std::wstring text;
      for (size_t k = 0; k < keys; ++k) {
        for (size_t t = 0; t < targets; ++t) {
          SSystem::SString number;
          number.SetRealNumber(morph.weights[k * targets + t], 8);
          if (t > 0) text += L" ";
          text += Wide(number);
        }
        text += L"\n";
      }
      if (SXMLDocument *animation = out->AddElement(L"animation")) {
        animation->SetAttrInteger(L"frame_count", static_cast<int64_t>(keys));
        animation->AddTextElement(text.c_str());
      }
    }
  }
  for (uint32_t i = 0; i < meshSelectorTable.GetCount(); ++i) {
    auto *entry = meshSelectorTable.GetAt(i);
    const MeshSelectorEntry &selector = entry->value;
    SXMLDocument *out = element.AddElement(L"mesh_selector");
    if (out == nullptr) return 0;
    out->SetAttrString(L"id", Wide(entry->name));
    out->SetAttrInteger(L"disabled", selector.disabled ? 1 : 0);
    out->SetAttrString(L"visible", selector.visible ? L"true" : L"false");
    if (!selector.sequence.empty()) {
      // Copied to 64-bit integers so that mesh and material selectors can share SequenceText.
      const std::wstring text = SequenceText(std::vector<int64_t>(selector.sequence.begin(), selector.sequence.end()));
      out->SetAttrString(L"sequence", text.c_str());
    }
  }
  for (uint32_t i = 0; i < materialSelectorTable.GetCount(); ++i) {
    auto *entry = materialSelectorTable.GetAt(i);
    MaterialSelectorEntry &selector = entry->value;
    SXMLDocument *out = element.AddElement(L"material_selector");
    if (out == nullptr) return 0;
    out->SetAttrString(L"id", Wide(entry->name));
    out->SetAttrInteger(L"disabled", selector.disabled ? 1 : 0);
    if (!selector.sequence.empty()) {
      const std::wstring text = SequenceText(std::vector<int64_t>(selector.sequence.begin(), selector.sequence.end()));
      out->SetAttrString(L"sequence", text.c_str());
    }
    // Added even when there are no ids, unlike the morphing "target" list, which is left out when
    // empty.
    if (SXMLDocument *ids = out->AddElement(L"material_ids")) {
      for (SSystem::SString &id : selector.materialIds) {
        if (SXMLDocument *item = ids->AddElement(L"entry")) item->SetAttrString(L"id", Wide(id));
      }
    }
  }
  return 0;
}

}  // namespace MovenaGL
