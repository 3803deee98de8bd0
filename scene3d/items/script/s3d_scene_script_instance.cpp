/*
 * Turns the data members of a script object into keyframable parameters of a scene controller.
 * Setting the class name at index 0 runs Rebuild, which asks the installed runtimes for the class,
 * makes an instance and fills the table from the instance's own parameter set or else from the
 * class's members. Typed reads and writes try the set first, then a member of the matching kind,
 * then the base controller. The set pointer, the member records and the table belong to one
 * instance and change together; a rebind that has to keep values and tracks goes through
 * CarryOverRebuild.
 */
#include "scene3d/items/script/s3d_scene_script_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using R = S3DScriptClassRuntime;

// The class has several bases, so the cast fixes the Controller part as the way to BSLObject.
BSLObject *CreateSceneScriptInstance() { return static_cast<C::Controller *>(new S3DSceneScriptInstance); }

// Each wchar_t is taken as one whole code point, and values from 0x110000 up add nothing. For
// example 0x30E1 falls in the three-byte branch and gives E3 83 A1.
std::string ScriptUtf8(const std::wstring &text) {
  std::string out;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Works on a copy because the source is const; a null character array becomes an empty string.
std::wstring ScriptText(const SSystem::SString &source) {
  SSystem::SString text(source);
  const wchar_t *w = text.GetWideCharArray();
  return w != nullptr ? std::wstring(w) : std::wstring();
}

// An annotation's element: at the top of the document or inside its one root element.
const SSystem::SXMLDocument *ScriptAnnotationElement(const SSystem::SXMLDocument &document, const wchar_t *tag) {
  if (const SSystem::SXMLDocument *found = document.FindElement(SSystem::SXMLDocument::xmlTag, tag)) return found;
  for (uint32_t i = 0; i < document.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = document.GetChildAt(i);
    if (child->type != SSystem::SXMLDocument::xmlTag) continue;
    if (const SSystem::SXMLDocument *found = child->FindElement(SSystem::SXMLDocument::xmlTag, tag)) return found;
  }
  return nullptr;
}

// Writes to out only when a number was parsed, so the caller's preset default survives a missing
// or non-numeric attribute. Text after a leading number is ignored: "12px" gives 12.
bool ScriptAttributeReal(const SSystem::SXMLDocument &element, const wchar_t *name, double &out) {
  const SSystem::SString *found = element.FindAttrText(name);
  if (found == nullptr) return false;
  SSystem::SString text(*found);
  const wchar_t *w = text.GetWideCharArray();
  if (w == nullptr) return false;
  wchar_t *end = nullptr;
  const double value = std::wcstod(w, &end);
  if (end == w) return false;
  out = value;
  return true;
}

// A kind without a parameter type gives typeInvalid, which makes AppendMemberParameters leave the
// member out.
int32_t ScriptParameterType(int32_t kind) {
  switch (kind) {
    case R::kindBoolean: return C::typeBoolean;
    case R::kindReal: return C::typeScalar;
    case R::kindInteger: return C::typeInteger;
    case R::kindText: return C::typeSelector;
    case R::kindVector3D4: return C::typePosition;
    case R::kindVector3D: return C::typeDirection;
    case R::kindQuaternion: return C::typeRotation;
    case R::kindMatrix3D: return C::typeMatrix;
    case R::kindRGBColor: return C::typeColor;
    case R::kindVector2D: return C::typeVector2;
    case R::kindMatrix4D: return C::typeMatrix4;
    default: return C::typeInvalid;
  }
}

// The bytes a structure member must hold at least.
uint64_t ScriptStructureSize(int32_t kind) {
  // Kinds that travel in a field of the value instead of in its bytes need 0 here, so the size
  // test in Read passes for them.
  switch (kind) {
    case R::kindVector3D4: return 12;
    case R::kindVector3D: return 12;
    case R::kindQuaternion: return 16;
    case R::kindMatrix3D: return 36;
    case R::kindRGBColor: return 4;
    case R::kindVector2D: return 8;
    case R::kindMatrix4D: return 64;
    default: return 0;
  }
}

// The index counts floats, not bytes, and nothing is checked here: the caller must know that 4 * i
// + 4 bytes exist, which Read ensures. The copy avoids reading a float through a byte pointer.
float ScriptFloat(const std::vector<uint8_t> &bytes, uint64_t i) {
  float f;
  std::memcpy(&f, bytes.data() + 4 * i, 4);
  return f;
}

void ScriptPutFloat(std::vector<uint8_t> &bytes, uint64_t i, double value) {
  const float f = static_cast<float>(value);
  std::memcpy(bytes.data() + 4 * i, &f, 4);
}

uint8_t ScriptChannel(double value) {
  const double r = std::round(value);
  // The negated comparison also catches NaN, whose conversion to an integer would be undefined. So
  // -3 and NaN give 0, 127.6 gives 128 and 300 gives 255.
  if (!(r > 0)) return 0;
  return r >= 255 ? 255 : static_cast<uint8_t>(r);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSceneScriptInstance, "MovenaGL::S3DSceneScriptInstance", CreateSceneScriptInstance,
                              S3DSceneComposer::Controller)

S3DSceneScriptInstance::S3DSceneScriptInstance() : Controller(L"script_obj_instance") {
  // Has to be the first parameter appended, as kPrototypeIndex is 0 and Rebuild cuts the table
  // back to this entry.
  AppendParameter({L"prototype", C::typeSelector, C::attrConstant | C::attrStringEnumeration | C::attrDynamicValidation,
                   L"クラス", L"インスタンスのクラスを指定します", 0, 1});
}

S3DSceneScriptInstance::~S3DSceneScriptInstance() {
  // The instance goes before the class that made it, in the same order as in Rebuild.
  instance_.reset();
  class_.reset();
}

Calmeth::CMObject *S3DSceneScriptInstance::HoldCalmethObject() {
  return instance_ != nullptr ? instance_->HoldCalmethObject() : nullptr;
}

Sorvath::LObject *S3DSceneScriptInstance::HoldSorvathObject() {
  return instance_ != nullptr ? instance_->HoldSorvathObject() : nullptr;
}

S3DSceneComposer::Composition *S3DSceneScriptInstance::GetComposition() const {
  C::ItemSerializer *owner = GetOwner();
  return owner != nullptr ? owner->GetComposition() : nullptr;
}

S3DSceneScriptInstance::MemberParameter *S3DSceneScriptInstance::MemberAt(int64_t index) const {
  // Parameter 1 is members_[0]. The first test removes zero and negative indexes before the cast
  // to unsigned. While a parameter set is in use members_ is empty, so every index gives null.
  if (index <= kPrototypeIndex || static_cast<uint64_t>(index - 1) >= members_.size()) return nullptr;
  return members_[static_cast<size_t>(index - 1)].get();
}

// Ends in one of three states: nothing bound and only "prototype" in the table, a set publishing
// its own descriptors, or member records built from the class. The name in prototype_ is kept even
// when no class is found or no composer can be reached, so a later call can still bind it.
void S3DSceneScriptInstance::Rebuild() {
  // The descriptors point into the member records and the set: cut the table before freeing them.
  ExtendParameterTable(kPrototypeIndex);
  // Cleared before the instance goes, because the set belongs to the instance and this plain
  // pointer would dangle.
  set_ = nullptr;
  instance_.reset();
  class_.reset();
  boundSlot_ = Runtime::kSlotCount;
  members_.clear();
  C::ItemSerializer *owner = GetOwner();
  S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
  if (composer == nullptr || prototype_.empty()) return;
  // Slots are tried in rising order and the first runtime that knows the name wins; slots with
  // nothing installed are passed over. If none matches, boundSlot_ stays at kSlotCount.
  for (uint32_t slot = 0; slot < Runtime::kSlotCount && class_ == nullptr; ++slot) {
    Runtime *runtime = GetScriptClassRuntime(slot);
    if (runtime == nullptr) continue;
    class_.reset(runtime->FindClass(composer, prototype_.c_str()));
    if (class_ != nullptr) boundSlot_ = slot;
  }
  if (class_ == nullptr) return;
  instance_.reset(class_->NewInstance());
  set_ = instance_ != nullptr ? instance_->OpenParameterSet(*this) : nullptr;
  // Also reached when no instance could be made. The members are then still listed from the class,
  // while Read and Write fail and the accessors fall back to the base controller.
  if (set_ == nullptr) {
    AppendMemberParameters();
    return;
  }
  const uint64_t count = std::min<uint64_t>(set_->GetParameterCount(), kMaxMembers);
  for (uint64_t i = 0; i < count; ++i) {
    const C::ParameterDescriptor *descriptor = set_->GetParameterDescriptor(i);
    // Stops instead of skipping, since SetIndexOf assumes that set entries follow "prototype"
    // without a gap; a skipped one would shift all later indexes.
    if (descriptor == nullptr) break;
    AppendParameter(*descriptor);
  }
}

int64_t S3DSceneScriptInstance::SetIndexOf(int64_t index) const {
  // The upper bound is the table's real size, so set entries beyond kMaxMembers or after a null
  // descriptor can't be reached. Parameter 3 becomes set index 2.
  if (set_ == nullptr || index < kFixedCount || static_cast<uint64_t>(index) >= GetParameterCount()) return -1;
  return index - kFixedCount;
}

void S3DSceneScriptInstance::AppendMemberParameters() {
  const uint64_t count = std::min<uint64_t>(class_->GetMemberCount(), kMaxMembers);
  // Puts the members in category 1, one of the numbers GetParameterCategoryName has a caption for.
  const uint32_t category = 1u << C::attrCategoryShift;
  for (uint64_t i = 0; i < count; ++i) {
    Runtime::Member member;
    if (!class_->GetMemberAt(i, member)) continue;
    const int32_t type = ScriptParameterType(member.kind);
    // A skipped member leaves no gap, because the record and the parameter are added together
    // further down. If the second of three members is unsupported, the third becomes parameter 2
    // and members_[1].
    if (type == C::typeInvalid || member.name.empty()) continue;
    // Each record has its own allocation, so the string pointers given to the descriptor stay
    // valid when members_ grows and when the record is moved into it.
    auto record = std::make_unique<MemberParameter>();
    record->key = member.name;
    record->caption = member.name;
    record->kind = member.kind;
    uint32_t attributes = category;
    double low = 0, high = 1;
    if (!member.annotation.empty()) {
      // Held in a local because the file object is given a pointer to these bytes, which must
      // outlive the parsing.
      std::string text = ScriptUtf8(member.annotation);
      SSystem::SMemoryReferenceFile file(text.data(), text.size());
      SSystem::SXMLDocument document;
      document.ReadDocument(&file, &document, 1);
      if (const SSystem::SXMLDocument *name = ScriptAnnotationElement(document, L"name")) {
        const std::wstring caption = ScriptText(name->GetInnerText());
        if (!caption.empty()) record->caption = caption;
      }
      if (const SSystem::SXMLDocument *desc = ScriptAnnotationElement(document, L"desc")) {
        record->description = ScriptText(desc->GetInnerText());
      }
      if (const SSystem::SXMLDocument *range = ScriptAnnotationElement(document, L"range")) {
        // A bound that is absent or unreadable keeps its preset, 0 for the low end and 1 for the
        // high end; the slider is requested either way.
        ScriptAttributeReal(*range, L"min", low);
        ScriptAttributeReal(*range, L"max", high);
        attributes |= C::attrUIScalarSlider;
      }
      // Looked for on integer members alone, because a choice is stored in the instance as an
      // integer.
      const SSystem::SXMLDocument *selector = member.kind == Runtime::kindInteger
                                                  ? ScriptAnnotationElement(document, L"selector")
                                                  : nullptr;
      if (selector != nullptr) {
        record->enumeration = true;
        for (uint32_t c = 0; c < selector->GetChildCount() && record->choices.size() < kMaxChoices; ++c) {
          const SSystem::SXMLDocument *choice = selector->GetChildAt(c);
          // Other nodes are passed over and don't use up the kMaxChoices limit, which counts
          // stored choices.
          if (choice->type != SSystem::SXMLDocument::xmlTag || choice->tag.Compare(L"enum") != 0) continue;
          const SSystem::SString *name = choice->FindAttrText(L"name");
          double num = 0;
          ScriptAttributeReal(*choice, L"num", num);
          // Converting a double outside the int64_t range is undefined, so the limit lies just
          // under 2^63, about 9.223e18. Values past it, infinities and NaN become 0, as does a
          // missing number; 2.7 is cut to 2.
          const int64_t value = std::isfinite(num) && std::fabs(num) < 9.2e18 ? static_cast<int64_t>(num) : 0;
          record->choices.emplace_back(value, name != nullptr ? ScriptText(*name) : std::wstring());
        }
      }
    }
    // An enumerated integer is published as a selector and exchanged as a choice name through the
    // string accessors, while record->kind stays integer for traffic with the instance.
    const int32_t parameterType = record->enumeration ? C::typeSelector : type;
    if (record->enumeration) attributes |= C::attrStringEnumeration | C::attrUIOnlyEnumeration;
    AppendParameter({record->key.c_str(), static_cast<uint32_t>(parameterType), attributes, record->caption.c_str(),
                     record->description.empty() ? nullptr : record->description.c_str(), low, high});
    members_.push_back(std::move(record));
  }
}

// True only if the declared kind, the kind the instance delivers and the byte count all fit, so
// callers may index the bytes without further tests. After a false result the value may be partly
// filled and should not be used.
bool S3DSceneScriptInstance::Read(int64_t index, int32_t kind, Runtime::Value &value) const {
  MemberParameter *member = MemberAt(index);
  if (instance_ == nullptr || member == nullptr || member->kind != kind) return false;
  if (!instance_->GetMember(member->key.c_str(), value) || value.kind != kind) return false;
  return value.bytes.size() >= ScriptStructureSize(kind);
}

bool S3DSceneScriptInstance::Write(int64_t index, Runtime::Value &value) {
  MemberParameter *member = MemberAt(index);
  // Setters rely on this kind test: a real sent to an integer member leaves the instance alone,
  // though the setter still passes it on to the base controller.
  if (instance_ == nullptr || member == nullptr || member->kind != value.kind) return false;
  return instance_->SetMember(member->key.c_str(), value);
}

// ---- Reads ----

S3DSceneComposer::Matrix3 S3DSceneScriptInstance::GetMatrixValue(int64_t index) {
  if (const int64_t i = SetIndexOf(index); i >= 0) return set_->GetMatrixValue(static_cast<uint64_t>(i));
  Runtime::Value v;
  Matrix3 m;
  if (Read(index, Runtime::kindMatrix3D, v)) {
    for (int i = 0; i < 9; ++i) m.m[i] = ScriptFloat(v.bytes, i);
    return m;
  }
  if (Read(index, Runtime::kindQuaternion, v)) {
    // The four floats are stored with w first. The formula expects unit length and does not
    // normalize. With w = z = 0.7071 and x = y = 0, the rows come out near 0 -1 0, 1 0 0 and 0 0
    // 1, a quarter turn about z.
    const double w = ScriptFloat(v.bytes, 0), x = ScriptFloat(v.bytes, 1), y = ScriptFloat(v.bytes, 2),
                 z = ScriptFloat(v.bytes, 3);
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                         2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                         2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    std::copy(r, r + 9, m.m);
    return m;
  }
  return Controller::GetMatrixValue(index);
}

S3DSceneComposer::Vector3 S3DSceneScriptInstance::GetVectorValue(int64_t index) {
  if (const int64_t i = SetIndexOf(index); i >= 0) return set_->GetVectorValue(static_cast<uint64_t>(i));
  Runtime::Value v;
  Vector3 out;
  // Both kinds keep their first three floats in the same place, so a fourth is simply not
  // returned.
  if (Read(index, Runtime::kindVector3D4, v) || Read(index, Runtime::kindVector3D, v)) {
    for (int i = 0; i < 3; ++i) out.v[i] = ScriptFloat(v.bytes, i);
    return out;
  }
  if (Read(index, Runtime::kindRGBColor, v)) {
    // The bytes lie in blue, green, red order and keep their 0 to 255 scale: bytes 10, 20, 30 give
    // the vector 30, 20, 10.
    out.v[0] = v.bytes[2], out.v[1] = v.bytes[1], out.v[2] = v.bytes[0];
    return out;
  }
  return Controller::GetVectorValue(index);
}

double S3DSceneScriptInstance::GetRealValue(int64_t index) {
  if (const int64_t i = SetIndexOf(index); i >= 0) return set_->GetRealValue(static_cast<uint64_t>(i));
  Runtime::Value v;
  return Read(index, Runtime::kindReal, v) ? v.real : Controller::GetRealValue(index);
}

int32_t S3DSceneScriptInstance::GetIntegerValue(int64_t index) {
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    return static_cast<int32_t>(set_->GetIntegerValue(static_cast<uint64_t>(i)));
  }
  Runtime::Value v;
  MemberParameter *member = MemberAt(index);
  // Enumerated members are left to the base controller here, since their value is exposed as a
  // name by GetStringValue.
  if (member != nullptr && !member->enumeration && Read(index, Runtime::kindInteger, v)) {
    return static_cast<int32_t>(v.integer);
  }
  return Controller::GetIntegerValue(index);
}

bool S3DSceneScriptInstance::GetBooleanValue(int64_t index) {
  // A set carries booleans as integers, and any nonzero value counts as true.
  if (const int64_t i = SetIndexOf(index); i >= 0) return set_->GetIntegerValue(static_cast<uint64_t>(i)) != 0;
  Runtime::Value v;
  return Read(index, Runtime::kindBoolean, v) ? v.boolean : Controller::GetBooleanValue(index);
}

const wchar_t *S3DSceneScriptInstance::GetStringValue(int64_t index) {
  if (index == kPrototypeIndex) return prototype_.empty() ? nullptr : prototype_.c_str();
  if (const int64_t i = SetIndexOf(index); i >= 0) return set_->GetStringValue(static_cast<uint64_t>(i));
  MemberParameter *member = MemberAt(index);
  Runtime::Value v;
  if (member != nullptr && member->enumeration && instance_ != nullptr) {
    if (!Read(index, Runtime::kindInteger, v)) return nullptr;
    // If two choices share a value, the first one's name is returned. A value without a choice
    // gives null.
    for (const auto &choice : member->choices) {
      if (choice.first == v.integer) return choice.second.c_str();
    }
    return nullptr;
  }
  if (Read(index, Runtime::kindText, v)) {
    // The local value dies on return, so the text is kept in the object. The pointer holds until
    // the next read of a text member replaces it.
    textAnswer_ = v.text;
    return textAnswer_.c_str();
  }
  return Controller::GetStringValue(index);
}

uint32_t S3DSceneScriptInstance::GetValue(void *buffer, uint32_t size, int64_t index) {
  if (const int64_t i = SetIndexOf(index); i >= 0) return set_->GetValue(buffer, size, static_cast<uint64_t>(i));
  Runtime::Value v;
  const bool two = Read(index, Runtime::kindVector2D, v);
  if (two || Read(index, Runtime::kindMatrix4D, v)) {
    const uint32_t n = two ? 2 : 16;
    // The size must match exactly: 16 bytes for two doubles, 128 for sixteen. Anything else
    // returns 0 and leaves the buffer untouched. The instance's floats are widened to doubles on
    // the way out.
    if (buffer == nullptr || size != 8 * n) return 0;
    double values[16];
    for (uint32_t i = 0; i < n; ++i) values[i] = ScriptFloat(v.bytes, i);
    std::memcpy(buffer, values, 8 * n);
    return 8 * n;
  }
  return Controller::GetValue(buffer, size, index);
}

// ---- Writes: into the instance, then into the sequencer's default (a parameter set takes them alone) ----

void S3DSceneScriptInstance::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    set_->SetMatrixValue(static_cast<uint64_t>(i), value);
    return;
  }
  MemberParameter *member = MemberAt(index);
  Runtime::Value v;
  // The target kind decides the form: nine floats for a matrix, or a quaternion converted from it,
  // so GetMatrixValue can read either back as a matrix.
  if (member != nullptr && member->kind == Runtime::kindMatrix3D) {
    v.kind = Runtime::kindMatrix3D;
    v.bytes.assign(36, 0);
    for (int i = 0; i < 9; ++i) ScriptPutFloat(v.bytes, i, value.m[i]);
    Write(index, v);
  } else if (member != nullptr && member->kind == Runtime::kindQuaternion) {
    S3DQuaternion q{};
    S3DQuaternion::FromMatrix(&q, value.m);
    v.kind = Runtime::kindQuaternion;
    v.bytes.assign(16, 0);
    // Same order as GetMatrixValue reads, w first.
    const double wxyz[4] = {q.w, q.x, q.y, q.z};
    for (int i = 0; i < 4; ++i) ScriptPutFloat(v.bytes, i, wxyz[i]);
    Write(index, v);
  }
  Controller::SetMatrixValue(index, value);
}

void S3DSceneScriptInstance::SetVectorValue(int64_t index, const Vector3 &value) {
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    set_->SetVectorValue(static_cast<uint64_t>(i), value);
    return;
  }
  MemberParameter *member = MemberAt(index);
  Runtime::Value v;
  if (member != nullptr && (member->kind == Runtime::kindVector3D4 || member->kind == Runtime::kindVector3D)) {
    // Only the first three reals change; a fourth keeps what the instance holds.
    if (!Read(index, member->kind, v)) {
      // A failed read may have left parts behind, so the value starts afresh with zeros, with room
      // for four floats where the kind has a fourth.
      v = {};
      v.kind = member->kind;
      v.bytes.assign(member->kind == Runtime::kindVector3D4 ? 16 : 12, 0);
    }
    for (int i = 0; i < 3; ++i) ScriptPutFloat(v.bytes, i, value.v[i]);
    Write(index, v);
  } else if (member != nullptr && member->kind == Runtime::kindRGBColor) {
    v.kind = Runtime::kindRGBColor;
    // Mirrors the byte order of GetVectorValue and sets the fourth byte to 0. The vector 300,
    // 127.6, -5 is stored as 0, 128, 255, 0.
    v.bytes = {ScriptChannel(value.v[2]), ScriptChannel(value.v[1]), ScriptChannel(value.v[0]), 0};
    Write(index, v);
  }
  Controller::SetVectorValue(index, value);
}

void S3DSceneScriptInstance::SetRealValue(int64_t index, double value) {
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    set_->SetRealValue(static_cast<uint64_t>(i), value);
    return;
  }
  Runtime::Value v;
  v.kind = Runtime::kindReal;
  v.real = value;
  // No member lookup is needed, because Write compares the kind itself and does nothing for the
  // wrong one.
  Write(index, v);
  Controller::SetRealValue(index, value);
}

void S3DSceneScriptInstance::SetIntegerValue(int64_t index, int32_t value) {
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    set_->SetIntegerValue(static_cast<uint64_t>(i), value);
    return;
  }
  MemberParameter *member = MemberAt(index);
  // Enumerated members take a choice name through SetStringValue, so a bare integer goes only to
  // the base controller.
  if (member != nullptr && !member->enumeration) {
    Runtime::Value v;
    v.kind = Runtime::kindInteger;
    v.integer = value;
    Write(index, v);
  }
  Controller::SetIntegerValue(index, value);
}

void S3DSceneScriptInstance::SetBooleanValue(int64_t index, bool value) {
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    set_->SetIntegerValue(static_cast<uint64_t>(i), value ? 1 : 0);
    return;
  }
  Runtime::Value v;
  v.kind = Runtime::kindBoolean;
  v.boolean = value;
  Write(index, v);
  Controller::SetBooleanValue(index, value);
}

void S3DSceneScriptInstance::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == kPrototypeIndex) {
    // Null counts as the empty name, which makes Rebuild unbind the class and leave "prototype"
    // alone in the table.
    const std::wstring next = text != nullptr ? text : L"";
    // Only a Calmeth class stays bound through the same name; a Sorvath class is made anew.
    if (next == prototype_ && class_ != nullptr && boundSlot_ == Runtime::slotCalmeth) return;
    // Has to be stored first, as Rebuild looks up whatever prototype_ holds. Values and tracks of
    // the old members are not carried over on this path.
    prototype_ = next;
    Rebuild();
    return;
  }
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    set_->SetStringValue(static_cast<uint64_t>(i), text);
    return;
  }
  MemberParameter *member = MemberAt(index);
  if (member != nullptr && member->enumeration) {
    // An unknown name changes nothing.
    for (const auto &choice : member->choices) {
      // Names are compared exactly, and the first of several equal names decides the integer that
      // is written.
      if (text == nullptr || choice.second != text) continue;
      Runtime::Value v;
      v.kind = Runtime::kindInteger;
      v.integer = choice.first;
      Write(index, v);
      return;
    }
    return;
  }
  if (member != nullptr && member->kind == Runtime::kindText) {
    Runtime::Value v;
    v.kind = Runtime::kindText;
    // A std::wstring can't be built from a null pointer, so null is stored as empty text.
    v.text = text != nullptr ? text : L"";
    Write(index, v);
    // The text always becomes a track default.
    GetOrCreateParameterSequencer(index);
  }
  Controller::SetStringValue(index, text);
}

uint32_t S3DSceneScriptInstance::SetValue(int64_t index, const void *buffer, uint32_t size) {
  if (const int64_t i = SetIndexOf(index); i >= 0) {
    set_->SetValue(static_cast<uint64_t>(i), buffer, size);
    return size;
  }
  MemberParameter *member = MemberAt(index);
  if (member != nullptr && (member->kind == Runtime::kindVector2D || member->kind == Runtime::kindMatrix4D)) {
    const uint32_t n = member->kind == Runtime::kindVector2D ? 2 : 16;
    // The same exact sizes as in GetValue; a mismatch returns before the instance or the base
    // controller is touched.
    if (buffer == nullptr || size != 8 * n) return 0;
    double values[16];
    std::memcpy(values, buffer, 8 * n);
    Runtime::Value v;
    v.kind = member->kind;
    v.bytes.assign(4 * n, 0);
    for (uint32_t i = 0; i < n; ++i) ScriptPutFloat(v.bytes, i, values[i]);
    Write(index, v);
  }
  return Controller::SetValue(index, buffer, size);
}

bool S3DSceneScriptInstance::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == kPrototypeIndex) {
    C::ItemSerializer *owner = GetOwner();
    S3DSceneComposer *composer = owner != nullptr ? owner->GetComposer() : nullptr;
    // Class names are listed per composer, so a controller without an attached owner has none to
    // offer.
    if (composer == nullptr) return false;
    // Calmeth's names first, then Sorvath's.
    for (uint32_t slot : {uint32_t{Runtime::slotCalmeth}, uint32_t{Runtime::slotSorvath}}) {
      if (Runtime *runtime = GetScriptClassRuntime(slot)) runtime->ListClassNames(composer, choices);
    }
    return true;
  }
  if (const int64_t i = SetIndexOf(index); i >= 0) return set_->ListValueChoices(static_cast<uint64_t>(i), choices);
  MemberParameter *member = MemberAt(index);
  // Members other than enumerated ones have no choices, which false tells the caller.
  if (member == nullptr || !member->enumeration) return false;
  for (const auto &choice : member->choices) choices.AddCopy(SSystem::SString(choice.second.c_str()));
  return true;
}

const wchar_t *S3DSceneScriptInstance::GetParameterCategoryName(uint32_t category) {
  return category == 1 || category == 7 ? L"メンバ変数" : nullptr;
}

uint32_t S3DSceneScriptInstance::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  // Collected before any rebuild, so the flags describe the table as it stood when the call came
  // in.
  const uint32_t flags = Controller::CollectSequenceFlags(frame, item, request);
  if ((request & 8) != 0) CarryOverRebuild();
  // Resources and items named by references may have come or gone since the last call.
  for (int64_t i = kFixedCount; set_ != nullptr && i < static_cast<int64_t>(GetParameterCount()); ++i) {
    set_->UpdateObjectProperty(static_cast<uint64_t>(i - kFixedCount));
  }
  return flags;
}

void S3DSceneScriptInstance::CarryOverRebuild() {
  // Each surviving key keeps its value (as text) and a copy of its track.
  struct Saved {
    SSystem::SString text;
    int32_t type;
    std::unique_ptr<C::Sequencer> sequencer;
  };
  // Keyed by copies of the strings, because Rebuild frees the records and the set that the key
  // pointers lead into.
  std::map<std::wstring, Saved> saved;
  for (int64_t i = kPrototypeIndex + 1; i < static_cast<int64_t>(GetParameterCount()); ++i) {
    const wchar_t *key = GetParameterKey(i);
    if (key == nullptr) continue;
    Saved &s = saved[key];
    s.type = GetParameterType(i);
    FormatValueText(s.text, s.type, i);
    C::Sequencer *track = GetParameterSequencer(i);
    // Duplicated because Rebuild cuts the table the original track hangs on; a parameter without a
    // track saves null.
    s.sequencer.reset(track != nullptr ? track->Duplicate() : nullptr);
  }
  Rebuild();
  for (int64_t i = kPrototypeIndex + 1; i < static_cast<int64_t>(GetParameterCount()); ++i) {
    const wchar_t *key = GetParameterKey(i);
    auto found = key != nullptr ? saved.find(key) : saved.end();
    // A key that is new, or whose type changed, keeps what the fresh instance gives it, since the
    // saved text was formatted for the old type. If "speed" stays a scalar while "mode" turns from
    // integer to text, only "speed" is restored.
    if (found == saved.end() || found->second.type != GetParameterType(i)) continue;
    // The value goes back before the track does: a set writes the track's default, and the
    // track carried over keeps the default it had.
    ParseValueText(found->second.type, i, found->second.text);
    // Ownership of the copy passes to the controller here; copies that found no matching parameter
    // are freed along with the map.
    if (found->second.sequencer != nullptr) AttachSequencer(i, found->second.sequencer.release());
  }
}

}  // namespace MovenaGL
