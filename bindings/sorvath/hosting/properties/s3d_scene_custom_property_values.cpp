// The value side of the custom properties: typed reads and writes of the script object's
// members in place, choices, and object references resolved from their texts.
#include <cmath>
#include <cstring>
#include <limits>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/raw_bytes.h"
#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/render/context/s3d_quaternion.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "scene3d/scene/graph/s3d_matrix_to_quaternion.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/string/s_string_array.h"

namespace Sorvath {

namespace {

// Bytes each structure kind takes in the script object's memory, indexed by PropertyKind from
// kindMatrix3d to kindARGB8. The order must follow the enumeration: kindVector3 is 5, and entry 5
// is 12, three floats.
constexpr uint64_t kValueSizes[] = {72, 36, 32, 16, 24, 12, 128, 64, 32, 16, 16, 8, 4};

// Gives 0 for a kind outside the table, such as the unset -1 or kindBoolean and above. Those are
// primitives, texts or object references, whose size does not come from here.
uint64_t ValueSizeOf(int32_t kind) {
  return kind >= 0 && kind < static_cast<int32_t>(std::size(kValueSizes)) ? kValueSizes[kind] : 0;
}

// The structure setters call this before they touch the object, so one NaN or infinity rejects the
// whole value and the member is never left half written.
bool AllFinite(const double *values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

void Identity(double m[9]) {
  // In a row-major 3x3 matrix the diagonal sits at 0, 4 and 8, the indices divisible by 4.
  for (int i = 0; i < 9; ++i) m[i] = i % 4 == 0 ? 1.0 : 0.0;
}

// A channel of an ARGB8 write: rounded half away from zero, clamped to a byte.
uint32_t Channel(double value) {
  // Rounding is done in single precision: 127.5 gives 128, while 254.4 gives 254.
  const float narrowed = static_cast<float>(value);
  const float rounded = std::round(narrowed);
  // Written as a negated comparison so that NaN, for which every ordered comparison is false, also
  // ends up as 0. Both limits are tested before the cast, because converting an out-of-range float
  // to an unsigned integer is undefined.
  if (!(rounded > 0.0f)) return 0;
  return rounded >= 255.0f ? 255u : static_cast<uint32_t>(rounded);
}

// Here kind is an LType primitive type, not a PropertyKind. Signed types are sign-extended, so a
// stored byte 0xFF reads as -1 for typeInt8 and 255 for typeUint8. Float and double fall to the
// default and give 0, so callers must handle them first.
int64_t LoadPrimitive(const uint8_t *at, int32_t kind) {
  switch (kind) {
    case LType::typeBoolean:
    case LType::typeUint8: return LoadRaw<uint8_t>(at);
    case LType::typeInt8: return LoadRaw<int8_t>(at);
    case LType::typeInt16: return LoadRaw<int16_t>(at);
    case LType::typeUint16: return LoadRaw<uint16_t>(at);
    case LType::typeInt32: return LoadRaw<int32_t>(at);
    case LType::typeUint32: return LoadRaw<uint32_t>(at);
    case LType::typeInt64:
    // An unsigned value above the int64 maximum comes back negative with its bits unchanged; a
    // caller that wants its magnitude has to cast it back to uint64_t, as GetRealValue does.
    case LType::typeUint64: return LoadRaw<int64_t>(at);
    default: return 0;
  }
}

// Counterpart of LoadPrimitive. Integers keep only their low bits, with no clamping: 300 stored as
// typeUint8 becomes 44. A signed and an unsigned type of one width can share a case because the
// stored bits are the same. A type not listed writes nothing.
void StorePrimitive(uint8_t *at, int32_t kind, int64_t value) {
  switch (kind) {
    // A boolean is normalized to 0 or 1 instead of being cut to its low byte, since 256 would
    // otherwise be stored as false.
    case LType::typeBoolean: StoreRaw<uint8_t>(at, value != 0 ? 1 : 0); break;
    case LType::typeInt8:
    case LType::typeUint8: StoreRaw<uint8_t>(at, static_cast<uint8_t>(value)); break;
    case LType::typeInt16:
    case LType::typeUint16: StoreRaw<uint16_t>(at, static_cast<uint16_t>(value)); break;
    case LType::typeInt32:
    case LType::typeUint32: StoreRaw<uint32_t>(at, static_cast<uint32_t>(value)); break;
    case LType::typeInt64:
    case LType::typeUint64: StoreRaw<int64_t>(at, value); break;
    default: break;
  }
}

bool IsRealKind(int32_t kind) { return kind == LType::typeFloat || kind == LType::typeDouble; }

}  // namespace

uint8_t *S3DSceneCustomProperty::LayoutAddress(const Property &property, uint64_t bytes, bool &outOfBounds,
                                               LObjPtr &hold) {
  outOfBounds = false;
  // The caller owns hold, so the buffer's pointer object stays referenced for as long as the
  // caller uses the returned address. Dropping it earlier could leave that address dangling.
  hold = LObjPtr::Adopt(m_pObject != nullptr ? m_pObject->GetBufferPointer() : nullptr);
  auto *pointer = dynamic_cast<LPointerObj *>(hold.Get());
  // No script object, no buffer, or a buffer that is not an LPointerObj all end here with
  // outOfBounds still false, so callers can tell this from an offset that misses the window.
  if (pointer == nullptr) return nullptr;
  const uint64_t offset = property.layout.offset;
  // Checked in 64 bits: a position past the end of the address space is out of bounds too.
  const LPointerWindow &window = pointer->Window();
  // The sum is formed only when it cannot wrap. With an offset of 8, a position above the uint64
  // maximum minus 8 is refused here; otherwise it would wrap to a small position that might pass
  // the window's check.
  uint8_t *const address = window.m_iPos > std::numeric_limits<uint64_t>::max() - offset
                               ? nullptr
                               : window.AddressIn(window.m_iPos + offset, bytes);
  if (address == nullptr) outOfBounds = true;
  return address;
}

uint8_t *S3DSceneCustomProperty::PrimitiveAddress(const Property &property, LObjPtr &hold) {
  bool outOfBounds = false;
  uint8_t *at = LayoutAddress(property, LType::PrimitiveSizeOf(property.layout.type.m_type), outOfBounds, hold);
  // Only a real miss of the window raises the exception. An object without a buffer gives a quiet
  // null, and in both cases the callers return their default or write nothing.
  if (at == nullptr && outOfBounds) ThrowExceptionInCurrent(kPointerOutOfBoundsMessage, kPointerOutOfBoundsException);
  return at;
}

uint8_t *S3DSceneCustomProperty::StructureAddress(const Property &property, uint64_t bytes, LObjPtr &hold) {
  if (m_pObject == nullptr) return nullptr;
  // A member is reached in one of two ways: by element index when that is not negative, otherwise
  // by byte offset in the object's data buffer. On the element path hold stays empty, as the
  // memory belongs to the script object itself.
  if (property.elementIndex >= 0) {
    return static_cast<uint8_t *>(m_pObject->GetPointerAt(static_cast<uint64_t>(property.elementIndex), bytes));
  }
  // The flag is dropped on purpose of the contract: unlike a primitive, a structure that does not
  // fit raises no script exception and the caller just sees null.
  bool outOfBounds = false;
  return LayoutAddress(property, bytes, outOfBounds, hold);
}

void S3DSceneCustomProperty::GetMatrixValue(double matrix[9], uint64_t index) {
  // Set first, so every early return below leaves the caller a usable matrix.
  Identity(matrix);
  Property *p = Record(index);
  // The range test depends on the four matrix and quaternion kinds standing first and together in
  // PropertyKind.
  if (p == nullptr || p->kind < kindMatrix3d || p->kind > kindQuaternion) return;
  LObjPtr hold;
  const uint8_t *at = StructureAddress(*p, ValueSizeOf(p->kind), hold);
  if (at == nullptr) return;
  switch (p->kind) {
    case kindMatrix3d: std::memcpy(matrix, at, 72); break;
    case kindMatrix3:
      for (int i = 0; i < 9; ++i) matrix[i] = LoadRaw<float>(at + 4 * i);
      break;
    case kindQuaterniond: {
      double q[4];
      std::memcpy(q, at, 32);
      MovenaGL::S3DQuaternionToMatrix(matrix, q);
      break;
    }
    default: {
      // The four floats are stored w first. The expansion does not normalize, so a quaternion of
      // length n yields a rotation scaled by n squared. For w = z = 0.7071 and x = y = 0 the rows
      // come out near (0, -1, 0), (1, 0, 0), (0, 0, 1), a quarter turn about z.
      const float w = LoadRaw<float>(at), x = LoadRaw<float>(at + 4), y = LoadRaw<float>(at + 8), z = LoadRaw<float>(at + 12);
      const float rows[9] = {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y),
                             2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x),
                             2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z};
      for (int i = 0; i < 9; ++i) matrix[i] = rows[i];
      break;
    }
  }
}

// The inverse of GetMatrixValue. An unknown index, another kind, a non-finite entry or a missing
// address leaves the member as it was. For the quaternion kinds only what a quaternion can express
// is kept, so scale or shear does not survive a round trip.
void S3DSceneCustomProperty::SetMatrixValue(uint64_t index, const double matrix[9]) {
  Property *p = Record(index);
  if (p == nullptr || p->kind < kindMatrix3d || p->kind > kindQuaternion || !AllFinite(matrix, 9)) return;
  LObjPtr hold;
  uint8_t *at = StructureAddress(*p, ValueSizeOf(p->kind), hold);
  if (at == nullptr) return;
  switch (p->kind) {
    case kindMatrix3d: std::memcpy(at, matrix, 72); break;
    case kindMatrix3:
      for (int i = 0; i < 9; ++i) StoreRaw<float>(at + 4 * i, static_cast<float>(matrix[i]));
      break;
    case kindQuaterniond: {
      MovenaGL::S3DQuaternion q{};
      MovenaGL::S3DQuaternion::FromMatrix(&q, matrix);
      // The components are picked by name, which fixes the stored order as w, x, y, z however
      // S3DQuaternion lays out its fields.
      const double words[4] = {q.w, q.x, q.y, q.z};
      std::memcpy(at, words, 32);
      break;
    }
    default: {
      // The float conversion takes rows of four, so the 3x3 input is spread out with the fourth
      // column left at zero: matrix[3], the start of the second row, moves to rows[4].
      float rows[12] = {};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rows[4 * r + c] = static_cast<float>(matrix[3 * r + c]);
      }
      float q[4];
      MovenaGL::S3DMatrixToQuaternion(q, rows);
      std::memcpy(at, q, 16);
      break;
    }
  }
}

void S3DSceneCustomProperty::GetVectorValue(double vector[3], uint64_t index) {
  // Zero is the answer for a bad index, a kind that is not a three-part vector or colour, and a
  // value that cannot be reached.
  vector[0] = vector[1] = vector[2] = 0.0;
  Property *p = Record(index);
  if (p == nullptr || (p->kind != kindVector3d && p->kind != kindVector3 && p->kind != kindARGB8)) return;
  LObjPtr hold;
  const uint8_t *at = StructureAddress(*p, ValueSizeOf(p->kind), hold);
  if (at == nullptr) return;
  if (p->kind == kindVector3d) {
    std::memcpy(vector, at, 24);
  } else if (p->kind == kindVector3) {
    for (int i = 0; i < 3; ++i) vector[i] = LoadRaw<float>(at + 4 * i);
  } else {
    // Colours come out as red, green, blue from 0 to 255, with alpha ignored: 0x80FF4020 gives
    // 255, 64, 32.
    const uint32_t word = LoadRaw<uint32_t>(at);
    vector[0] = (word >> 16) & 0xFF;
    vector[1] = (word >> 8) & 0xFF;
    vector[2] = word & 0xFF;
  }
}

// Takes the same three kinds as GetVectorValue. For a colour each part goes through Channel, so
// (255, 64.4, -3) is stored as 0x00FF4000.
void S3DSceneCustomProperty::SetVectorValue(uint64_t index, const double vector[3]) {
  Property *p = Record(index);
  if (p == nullptr || (p->kind != kindVector3d && p->kind != kindVector3 && p->kind != kindARGB8) ||
      !AllFinite(vector, 3)) {
    return;
  }
  LObjPtr hold;
  uint8_t *at = StructureAddress(*p, ValueSizeOf(p->kind), hold);
  if (at == nullptr) return;
  if (p->kind == kindVector3d) {
    std::memcpy(at, vector, 24);
  } else if (p->kind == kindVector3) {
    for (int i = 0; i < 3; ++i) StoreRaw<float>(at + 4 * i, static_cast<float>(vector[i]));
  } else {
    // Alpha becomes 0, as scenes have always stored it.
    StoreRaw<uint32_t>(at, Channel(vector[0]) << 16 | Channel(vector[1]) << 8 | Channel(vector[2]));
  }
}

// Serves booleans, integers and reals alike, converting from whatever the member stores, so the
// composer may ask for either number type. Element members leave the conversion to the script
// object; layout members are read by their primitive type.
double S3DSceneCustomProperty::GetRealValue(uint64_t index) {
  Property *p = Record(index);
  if (p == nullptr || p->kind < kindBoolean || p->kind > kindReal || m_pObject == nullptr) return 0.0;
  if (p->elementIndex >= 0) return m_pObject->GetDoubleAt(static_cast<uint64_t>(p->elementIndex), 0.0);
  // From here on kind is the LType primitive type of the layout, which must not be mixed up with
  // p->kind, a PropertyKind.
  const int32_t kind = p->layout.type.m_type;
  LObjPtr hold;
  const uint8_t *at = PrimitiveAddress(*p, hold);
  if (at == nullptr) return 0.0;
  if (kind == LType::typeFloat) return LoadRaw<float>(at);
  if (kind == LType::typeDouble) return LoadRaw<double>(at);
  const int64_t value = LoadPrimitive(at, kind);
  // LoadPrimitive returns the raw bits as signed, so the largest uint64 would read as -1.0 without
  // the cast back.
  return kind == LType::typeUint64 ? static_cast<double>(static_cast<uint64_t>(value)) : static_cast<double>(value);
}

int64_t S3DSceneCustomProperty::GetIntegerValue(uint64_t index) {
  Property *p = Record(index);
  if (p == nullptr || p->kind < kindBoolean || p->kind > kindReal || m_pObject == nullptr) return 0;
  if (p->elementIndex >= 0) return m_pObject->GetIntegerAt(static_cast<uint64_t>(p->elementIndex), 0);
  const int32_t kind = p->layout.type.m_type;
  LObjPtr hold;
  const uint8_t *at = PrimitiveAddress(*p, hold);
  if (at == nullptr) return 0;
  // Goes through TruncateToInt64 because a plain cast of NaN or of a value beyond the int64 range
  // is undefined.
  if (kind == LType::typeFloat) return TruncateToInt64(LoadRaw<float>(at));
  if (kind == LType::typeDouble) return TruncateToInt64(LoadRaw<double>(at));
  return LoadPrimitive(at, kind);
}

void S3DSceneCustomProperty::SetRealValue(uint64_t index, double value) {
  Property *p = Record(index);
  // Non-finite input is refused before the storage type is looked at, so it reaches neither a real
  // member nor the integer conversion.
  if (p == nullptr || p->kind < kindBoolean || p->kind > kindReal || m_pObject == nullptr || !std::isfinite(value)) {
    return;
  }
  if (p->elementIndex >= 0) {
    m_pObject->SetDoubleAt(static_cast<uint64_t>(p->elementIndex), value);
    return;
  }
  const int32_t kind = p->layout.type.m_type;
  LObjPtr hold;
  uint8_t *at = PrimitiveAddress(*p, hold);
  if (at == nullptr) return;
  if (kind == LType::typeFloat) {
    StoreRaw<float>(at, static_cast<float>(value));
  } else if (kind == LType::typeDouble) {
    StoreRaw<double>(at, value);
  } else {
    // An integer or boolean member loses the fraction first and is then narrowed by
    // StorePrimitive: 300.7 goes into a uint8 member as 300 and is stored as 44.
    StorePrimitive(at, kind, TruncateToInt64(value));
  }
}

void S3DSceneCustomProperty::SetIntegerValue(uint64_t index, int64_t value) {
  Property *p = Record(index);
  if (p == nullptr || p->kind < kindBoolean || p->kind > kindReal || m_pObject == nullptr) return;
  if (p->elementIndex >= 0) {
    m_pObject->SetIntegerAt(static_cast<uint64_t>(p->elementIndex), value);
    return;
  }
  const int32_t kind = p->layout.type.m_type;
  LObjPtr hold;
  uint8_t *at = PrimitiveAddress(*p, hold);
  if (at == nullptr) return;
  if (IsRealKind(kind)) {
    // A float holds integers exactly only up to 2 to the 24th, so 16777217 is stored as 16777216.
    if (kind == LType::typeFloat) StoreRaw<float>(at, static_cast<float>(value));
    else StoreRaw<double>(at, static_cast<double>(value));
  } else {
    StorePrimitive(at, kind, value);
  }
}

// Reads the 4x4 matrix, four-part and two-part kinds. The buffer is doubles even when the member
// stores floats, and bytes must match exactly: a Vector2 takes 8 bytes in the object but needs a
// 16-byte buffer. Returns the bytes written, or 0 with the buffer untouched.
uint64_t S3DSceneCustomProperty::GetValue(void *buffer, uint64_t bytes, uint64_t index) {
  Property *p = Record(index);
  if (p == nullptr || buffer == nullptr || p->kind < kindMatrix4d || p->kind > kindVector2) return 0;
  // The kind is already known to lie between kindMatrix4d and kindVector2, so two comparisons are
  // enough to pick the count. They rely on the enumeration order.
  const uint64_t doubles = p->kind <= kindMatrix4 ? 16 : p->kind <= kindVector4 ? 4 : 2;
  if (bytes != doubles * 8) return 0;
  LObjPtr hold;
  const uint8_t *at = StructureAddress(*p, ValueSizeOf(p->kind), hold);
  if (at == nullptr) return 0;
  auto *out = static_cast<double *>(buffer);
  const bool single = p->kind == kindMatrix4 || p->kind == kindVector4 || p->kind == kindVector2;
  for (uint64_t i = 0; i < doubles; ++i) {
    out[i] = single ? static_cast<double>(LoadRaw<float>(at + 4 * i)) : LoadRaw<double>(at + 8 * i);
  }
  // The fourth part of a Vector4 is reported as 1 whatever is stored; SetValue likewise never
  // writes it. A Vector4d has no such rule and passes all four through.
  if (p->kind == kindVector4) out[3] = 1.0;
  return bytes;
}

void S3DSceneCustomProperty::SetValue(uint64_t index, const void *buffer, uint64_t bytes) {
  Property *p = Record(index);
  if (p == nullptr || buffer == nullptr || p->kind < kindMatrix4d || p->kind > kindVector2) return;
  const uint64_t doubles = p->kind <= kindMatrix4 ? 16 : p->kind <= kindVector4 ? 4 : 2;
  if (bytes != doubles * 8) return;
  // Sixteen doubles cover the largest kind, a 4x4 matrix. The exact size check above keeps the
  // copy within both buffers, and copying means the caller's buffer needs no alignment.
  double in[16];
  std::memcpy(in, buffer, doubles * 8);
  // All parts are checked, so a non-finite fourth part rejects a Vector4 even though that part is
  // not stored.
  if (!AllFinite(in, doubles)) return;
  LObjPtr hold;
  uint8_t *at = StructureAddress(*p, ValueSizeOf(p->kind), hold);
  if (at == nullptr) return;
  const bool single = p->kind == kindMatrix4 || p->kind == kindVector4 || p->kind == kindVector2;
  // A Vector4's stored fourth float stays as it is.
  const uint64_t written = p->kind == kindVector4 ? 3 : doubles;
  for (uint64_t i = 0; i < written; ++i) {
    if (single) StoreRaw<float>(at + 4 * i, static_cast<float>(in[i]));
    else StoreRaw<double>(at + 8 * i, in[i]);
  }
}

// The returned text belongs to the record, either its valueText or a choice's name, so the caller
// must not free it and should copy it before the record's text changes. Null means there is no
// text to show, including a value that matches no choice.
const char32_t *S3DSceneCustomProperty::GetStringValue(uint64_t index) {
  Property *p = Record(index);
  if (p == nullptr || m_pObject == nullptr) return nullptr;
  if (p->kind == kindString && p->elementIndex >= 0) {
    // Refreshing valueText from the object picks up changes made by scripts, and it also resets
    // what SetStringValue compares new text with.
    p->valueText = m_pObject->GetStringAt(static_cast<uint64_t>(p->elementIndex), U"");
    if (!p->selector) return p->valueText.c_str();
    // With a selector the member holds the choice's value while the editor sees its caption. If
    // two choices share a value, the first one's caption is shown.
    for (const ChoiceEntry &choice : p->choices) {
      if (choice.str == p->valueText) return choice.name.c_str();
    }
    return nullptr;
  }
  if (p->kind == kindInteger && p->selector) {
    const int64_t value = GetIntegerValue(index);
    for (const ChoiceEntry &choice : p->choices) {
      if (choice.num == value) return choice.name.c_str();
    }
    return nullptr;
  }
  // For object references the text is the asset id or item path last set, not something read back
  // from the object held in the element.
  if (p->kind >= kindImage && p->kind <= kindSceneItem && p->elementIndex >= 0) return p->valueText.c_str();
  return nullptr;
}

void S3DSceneCustomProperty::SetStringValue(uint64_t index, const char32_t *text) {
  Property *p = Record(index);
  if (p == nullptr || m_pObject == nullptr) return;
  const LString value(text);
  if (p->kind == kindString && p->elementIndex >= 0) {
    if (value == p->valueText) return;
    // The text is taken even when no caption matches, so that choosing the earlier caption
    // again afterwards writes its value once more.
    p->valueText = value;
    if (!p->selector) {
      m_pObject->SetStringAt(static_cast<uint64_t>(p->elementIndex), value);
      return;
    }
    // For a choice named "Large" with value "L", setting "Large" writes "L" to the member.
    // GetStringValue then puts "L" in valueText and returns "Large". A caption that matches no
    // choice leaves the member alone.
    for (const ChoiceEntry &choice : p->choices) {
      if (choice.name == value) {
        m_pObject->SetStringAt(static_cast<uint64_t>(p->elementIndex), choice.str);
        return;
      }
    }
    return;
  }
  if (p->kind == kindInteger && p->selector) {
    for (const ChoiceEntry &choice : p->choices) {
      if (choice.name == value) {
        // Written through SetIntegerValue so that element and layout members are both covered.
        SetIntegerValue(index, choice.num);
        return;
      }
    }
    return;
  }
  if (p->kind >= kindImage && p->kind <= kindSceneItem && p->elementIndex >= 0) {
    if (value == p->valueText) return;
    // Kept before resolving, and kept even when nothing is found, so a later UpdateObjectProperty
    // can try the same text again once the asset or item exists.
    p->valueText = value;
    UpdateObjectProperty(index);
  }
}

// Turns the record's text into a script object wrapping the engine object it names. The result
// carries a reference that the caller must hand on or release; null means the name led to nothing
// or to an item of an unsuitable class.
LObject *S3DSceneCustomProperty::ResolveObjectReference(const Property &p) {
  MovenaGL::S3DSceneComposer *composer = GetComposer();
  if (composer == nullptr || m_pVM == nullptr) return nullptr;
  // The reinterpretation holds only where wchar_t is 32 bits wide. The pointer reads valueText
  // directly, so that text must not change while id is in use.
  const auto *id = reinterpret_cast<const wchar_t *>(p.valueText.c_str());
  auto wrap = [](LClass *cls, SSystem::SObject *target) -> LObject * {
    return target != nullptr ? WrapEngineObject(cls, target).Detach() : nullptr;
  };
  MovenaGL::S3DSceneComposer::ResourceAssets &assets = composer->GetResourceAssets();
  switch (p.kind) {
    case kindImage: return wrap(m_pImageClass, static_cast<SSystem::SObject *>(assets.GetImage(id)));
    case kindAudioPlayer: return wrap(m_pAudioPlayerClass, static_cast<SSystem::SObject *>(assets.GetAudio(id)));
    case kindModelBuffer: return wrap(m_pModelBufferClass, EngineObjectPart(assets.GetModel(id)));
    case kindModelPose: return wrap(m_pModelPoseClass, assets.poseLibrary.GetPoseAs(id));
    case kindSceneItem: {
      MovenaGL::S3DSceneComposer::Composition *composition = GetComposition();
      BSLObject *item = composition != nullptr ? composition->FindItemByPath(id) : nullptr;
      if (item == nullptr) return nullptr;
      LClass *cls = ItemScriptClass(item, true);
      // The class is the item's own when the machine knows it, otherwise the scene item base. With
      // the base, only a member typed as that base or one of its ancestors accepts the item, so a
      // member of a more specific class gets null.
      if (cls == nullptr || !IsSameOrDerivedClass(cls, p.memberType.m_pClass)) return nullptr;
      return wrap(cls, EngineObjectPart(item));
    }
    default: return nullptr;
  }
}

LClass *S3DSceneCustomProperty::ItemScriptClass(BSLObject *item, bool orSceneItem) {
  auto *parameter = BSLCast<MovenaGL::S3DSceneComposer::Parameter>(item);
  // An item that is not a Parameter has no script class name and is treated like one whose name
  // the machine does not know.
  const wchar_t *name = parameter != nullptr ? parameter->GetScriptClassName() : nullptr;
  LClass *cls = name != nullptr && m_pVM != nullptr ? m_pVM->GetClassPathAs(reinterpret_cast<const char32_t *>(name)) : nullptr;
  return cls != nullptr || !orSceneItem ? cls : m_pSceneItemClass;
}

// Resolves the record's text again and replaces the object in the member's element. Text that no
// longer resolves clears the element to null, so the script does not go on using the earlier
// object.
void S3DSceneCustomProperty::UpdateObjectProperty(uint64_t index) {
  Property *p = Record(index);
  if (p == nullptr || p->kind < kindImage || p->kind > kindSceneItem || p->elementIndex < 0 || m_pObject == nullptr) {
    return;
  }
  // Without a composer, or without a composition for scene items, nothing could resolve. Returning
  // here keeps the current object instead of overwriting it with null.
  if (GetComposer() == nullptr) return;
  if (p->kind == kindSceneItem && GetComposition() == nullptr) return;
  LObject *resolved = ResolveObjectReference(*p);
  LObject *old = m_pObject->SetElementAt(static_cast<uint64_t>(p->elementIndex), resolved);
  // The new reference passes to the element, and the one it displaced comes back to this method,
  // which has to release it to keep the counts balanced.
  if (old != nullptr) LObject::ReleaseRef(&old);
}

// Appends to choices without clearing it. True means the member is chosen from a list, even if
// that list is empty; false means it has none. A selector takes precedence over the kind.
bool S3DSceneCustomProperty::ListValueChoices(uint64_t index, SSystem::SStringArray &choices) {
  Property *p = Record(index);
  if (p == nullptr) return false;
  auto add = [&choices](const LString &text) {
    SSystem::SString copy;
    copy.AssignWide(reinterpret_cast<const wchar_t *>(text.c_str()));
    choices.AddCopy(copy);
  };
  if (p->selector) {
    for (const ChoiceEntry &choice : p->choices) add(choice.name);
    return true;
  }
  if (p->kind < kindImage || p->kind > kindSceneItem) return false;
  MovenaGL::S3DSceneComposer *composer = GetComposer();
  if (composer == nullptr) return false;
  if (p->kind == kindSceneItem) {
    ListSceneItemChoices(*p, choices);
    return true;
  }
  MovenaGL::S3DSceneComposer::ResourceAssets &assets = composer->GetResourceAssets();
  // Gathered apart from choices so that sorting does not disturb entries the caller already had
  // there.
  SSystem::SStringArray found;
  if (p->kind == kindModelPose) {
    MovenaGL::S3DSceneComposer::ListPoseIDs(found, assets.poseLibrary);
    MovenaGL::S3DSceneComposer::SortStringList(found);
    for (uint32_t i = 0; i < found.GetLength(); ++i) choices.AddCopy(*found[i]);
    return true;
  }
  // The entries are not told apart by type here, so each id is tried with the getter for the
  // wanted kind, the same one ResolveObjectReference uses. An id that is offered is therefore one
  // that getter could find.
  for (uint64_t i = 0; i < assets.GetEntryCount(); ++i) {
    const auto *entry = assets.GetEntryAt(i);
    if (entry == nullptr) continue;
    // The wide text is obtained from idText, which has to stay in scope until id has been copied
    // into found.
    SSystem::SString idText(entry->id);
    const wchar_t *id = idText.GetWideCharArray();
    if (id == nullptr) continue;
    const bool fits = (p->kind == kindImage && assets.GetImage(id) != nullptr) ||
                      (p->kind == kindAudioPlayer && assets.GetAudio(id) != nullptr) ||
                      (p->kind == kindModelBuffer && assets.GetModel(id) != nullptr);
    if (fits) found.AddCopy(SSystem::SString(id));
  }
  MovenaGL::S3DSceneComposer::SortStringList(found);
  for (uint32_t i = 0; i < found.GetLength(); ++i) choices.AddCopy(*found[i]);
  return true;
}

// Items of every space of the composition (nested compositions included), in index order, whose
// script class fits the member; not sorted, so the editor shows them as the scene holds them.
void S3DSceneCustomProperty::ListSceneItemChoices(const Property &p, SSystem::SStringArray &choices) {
  MovenaGL::S3DSceneComposer::Composition *composition = GetComposition();
  if (composition == nullptr) return;
  SSystem::SStringArray paths;
  composition->ListItemIDs(paths, BSL_RUNTIME_CLASS(MovenaGL::S3DSceneComposer::ItemSerializer), nullptr);
  for (uint32_t i = 0; i < paths.GetLength(); ++i) {
    // Looked up by path just as ResolveObjectReference does, so a path that finds no item is left
    // out.
    BSLObject *item = composition->FindItemByPath(paths[i]->GetWideCharArray());
    // Only items whose own class name the machine knows are offered.
    LClass *cls = item != nullptr ? ItemScriptClass(item, false) : nullptr;
    // The class test matches the one made when resolving, but without the fallback to the scene
    // item base. An item of unknown class is thus not listed, though its path still resolves for a
    // member typed as that base.
    if (cls != nullptr && IsSameOrDerivedClass(cls, p.memberType.m_pClass)) choices.AddCopy(*paths[i]);
  }
}

}  // namespace Sorvath
