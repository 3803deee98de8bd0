// RuxalTez4.SceneParameter: typed, index-addressed reads and writes of any composer object that
// carries parameters (items, spaces, compositions, controllers, sequencers), and the two colour
// conversions. Values reach scripts as copies; writes go straight to the engine object, which
// decides what it keeps. Writes into an object of a scene hold the scene's lock.
#include <cmath>
#include <cstring>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/string/s_string.h"
#include "system/string/s_string_array.h"

namespace Sorvath {

namespace {

using Parameter = MovenaGL::S3DSceneComposer::Parameter;
using Matrix3 = MovenaGL::S3DSceneComposer::Matrix3;
using Vector3 = MovenaGL::S3DSceneComposer::Vector3;

// Vectors and matrices cross between script memory and the engine by memcpy with no conversion, so
// the layouts must be exactly 9 doubles (9 * 8 = 72 bytes) and 3 doubles (3 * 8 = 24). Padding or
// a change to float would shift the values silently; this stops the build instead.
static_assert(sizeof(Matrix3) == 72 && sizeof(Vector3) == 24, "script records are bare doubles");

// Takes this as the first argument, so it has to run before the others are read. On null the
// natives here return at once, without setting a result.
Parameter *This(LNativeArgs &args) { return args.NeedEngineObject<Parameter>(); }

// Single precision first, then the nearest integer with halves away from zero, then 0-255.
int64_t ColorChannel(double value) {
  // Narrowing comes first because it can change the result: 0.49999999 becomes 0.5f and then
  // rounds to 1, where rounding the double would give 0.
  const float narrowed = static_cast<float>(value);
  // Negated on purpose: comparisons with NaN are false, so a plain narrowed <= 0 test would let
  // NaN through to the integer cast.
  if (!(narrowed > 0.0f)) return 0;  // NaN and negatives
  const float rounded = std::round(narrowed);
  // The upper limit is tested while the value is still a float, so a huge or infinite channel
  // becomes 255 without a cast to an integer that could not hold it. For example 127.5 gives 128,
  // and 254.6 and 300 both give 255.
  return rounded >= 255.0f ? 255 : static_cast<int64_t>(rounded);
}

// The getters that go through the sized form: a zero-filled record when the size is not the
// parameter's.
template <uint32_t Bytes>
void GetSized(LContext &context) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  // Cleared before the call, because the result of GetValue is ignored and the whole record is
  // returned whatever was written to it; otherwise the script could read stray stack bytes.
  unsigned char record[Bytes] = {};
  parameter->GetValue(record, Bytes, index);
  ReturnCopy(context, record, Bytes);
}

// Bytes is both the amount of script memory demanded and the size told to the engine, so the two
// cannot differ. What SetValue returns is dropped, so the script gets no result that tells whether
// the write was taken.
template <uint32_t Bytes>
void SetSized(LContext &context) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  const void *source = args.NeedPointer(uint64_t{Bytes});
  if (source == nullptr) return;
  ParameterSceneHold hold(parameter);  // the scene reads item values in its update
  parameter->SetValue(index, source, Bytes);
}

}  // namespace

// Packs the channels as 0xRRGGBB, the first component in the high byte. Components are on a 0-255
// scale, not 0-1: (255, 127.5, 0) becomes 255 << 16 | 128 << 8 | 0, which is 0xFF8000.
// ColorChannel keeps each part within 8 bits, so none spills into its neighbour.
SORVATH_NATIVE(RuxalTez4_SceneParameter_colorFromVector) {
  LNativeArgs args(context);
  const void *bytes = args.NeedPointer(uint64_t{sizeof(Vector3)});
  if (bytes == nullptr) return;
  Vector3 colour;
  std::memcpy(colour.v, bytes, sizeof colour.v);
  context.SetResultInteger((ColorChannel(colour.v[0]) << 16) | (ColorChannel(colour.v[1]) << 8) |
                           ColorChannel(colour.v[2]));
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_vectorFromColor) {
  LNativeArgs args(context);
  // Bits above the low 24 have no effect: 0xFF8000 and 0xFFFF8000 both give (255, 128, 0). Going
  // back through colorFromVector restores those 24 bits exactly, as whole numbers from 0 to 255
  // survive its rounding.
  const auto rgb = static_cast<uint32_t>(args.NextInt64());
  Vector3 colour;
  colour.v[0] = static_cast<double>((rgb >> 16) & 0xFF);
  colour.v[1] = static_cast<double>((rgb >> 8) & 0xFF);
  colour.v[2] = static_cast<double>(rgb & 0xFF);
  ReturnCopy(context, colour.v, sizeof colour.v);
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_getMatrixParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const Matrix3 m = parameter->GetMatrixValue(args.NextInt64());
  ReturnCopy(context, m.m, sizeof m.m);
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_getVectorParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const Vector3 v = parameter->GetVectorValue(args.NextInt64());
  ReturnCopy(context, v.v, sizeof v.v);
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_getScalarParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  context.SetResultDouble(parameter->GetRealValue(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_getIntegerParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  context.SetResultInteger(int64_t{parameter->GetIntegerValue(args.NextInt64())});
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_getBooleanParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  context.SetResultBoolean(parameter->GetBooleanValue(args.NextInt64()));
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_getCommandParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  ReturnEngineText(context, parameter->GetStringValue(args.NextInt64()));
}

// The template argument is the record size in bytes: 2, 4 and 16 doubles make 16, 32 and 128. The
// matching setters below must keep the same sizes, or a value written by one would not read back
// through the other.
SORVATH_NATIVE(RuxalTez4_SceneParameter_getVector2dParameter) { GetSized<16>(context); }
SORVATH_NATIVE(RuxalTez4_SceneParameter_getVector4dParameter) { GetSized<32>(context); }
SORVATH_NATIVE(RuxalTez4_SceneParameter_getMatrix4dParameter) { GetSized<128>(context); }

// (destination, bytes, index): the count is read first and the pointer checked against it.
SORVATH_NATIVE(RuxalTez4_SceneParameter_getBinaryParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  // Peeked by position (this is 0, the destination 1), which leaves the reading position on the
  // destination for NeedPointer.
  const int64_t bytes = args.PeekInt64(2);
  void *destination = args.NeedPointer(bytes, 1);
  if (destination == nullptr) return;
  // Steps over the count already peeked at; without this read the count would be taken as the
  // index.
  args.NextInt64();
  const int64_t index = args.NextInt64();
  // The engine counts in 32 bits: a larger block is offered as its first 4 GiB less one.
  const auto size = static_cast<uint32_t>(bytes > 0xFFFFFFFFll ? 0xFFFFFFFFll : bytes);
  // The limit on size matters because a bare cast keeps only the low 32 bits: a count of
  // 4294967296 would turn into 0, while here it becomes 4294967295. The number GetValue reports is
  // passed on unchanged.
  context.SetResultInteger(int64_t{parameter->GetValue(destination, size, index)});
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_setMatrixParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  const void *source = args.NeedPointer(uint64_t{sizeof(Matrix3)});
  if (source == nullptr) return;
  Matrix3 m;
  // memcpy asks no alignment of the script's pointer. The copy is complete before the hold is
  // taken, so the hold spans only the engine call.
  std::memcpy(m.m, source, sizeof m.m);
  ParameterSceneHold hold(parameter);
  parameter->SetMatrixValue(index, m);
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_setVectorParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  const void *source = args.NeedPointer(uint64_t{sizeof(Vector3)});
  if (source == nullptr) return;
  Vector3 v;
  std::memcpy(v.v, source, sizeof v.v);
  ParameterSceneHold hold(parameter);
  parameter->SetVectorValue(index, v);
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_setScalarParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  ParameterSceneHold hold(parameter);
  parameter->SetRealValue(index, args.NextDouble());
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_setIntegerParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  ParameterSceneHold hold(parameter);
  // Keeps the low 32 bits and reads them as signed: 4294967295 becomes -1 and 4294967301 becomes
  // 5. A number out of range wraps; it is not clamped.
  parameter->SetIntegerValue(index, static_cast<int32_t>(static_cast<uint32_t>(args.NextInt64())));
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_setBooleanParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  ParameterSceneHold hold(parameter);
  parameter->SetBooleanValue(index, args.NextBoolean());
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_setCommandParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  const LString text = args.Reader().NextString();
  ParameterSceneHold hold(parameter);
  parameter->SetStringValue(index, EngineTextOf(text));
}

SORVATH_NATIVE(RuxalTez4_SceneParameter_setVector2dParameter) { SetSized<16>(context); }
SORVATH_NATIVE(RuxalTez4_SceneParameter_setVector4dParameter) { SetSized<32>(context); }
SORVATH_NATIVE(RuxalTez4_SceneParameter_setMatrix4dParameter) { SetSized<128>(context); }

// (index, source, bytes): as the getter, the count first.
SORVATH_NATIVE(RuxalTez4_SceneParameter_setBinaryParameter) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  // The count is the last argument here, so nothing has to be stepped over once the pointer is
  // read, unlike in getBinaryParameter.
  const int64_t bytes = args.PeekInt64(3);
  const void *source = args.NeedPointer(bytes, 1);
  if (source == nullptr) return;
  const auto size = static_cast<uint32_t>(bytes > 0xFFFFFFFFll ? 0xFFFFFFFFll : bytes);
  ParameterSceneHold hold(parameter);
  context.SetResultInteger(int64_t{parameter->SetValue(index, source, size)});
}

// Replaces the contents of the script's own array with the texts the engine lists for a parameter,
// and returns the engine's yes or no. The array is emptied even when that answer is no.
SORVATH_NATIVE(RuxalTez4_SceneParameter_enumerateStringSet) {
  LNativeArgs args(context);
  Parameter *parameter = This(args);
  if (parameter == nullptr) return;
  const int64_t index = args.NextInt64();
  LObjPtr listObject = args.Reader().NextObject();
  // The cast gives null both for a null argument and for an object that is not an array, so both
  // end in the same exception.
  auto *strings = dynamic_cast<LArrayObj *>(listObject.Get());
  if (strings == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  SSystem::SStringArray choices;
  // Remembered so that the loop can tell an exception raised while it stores elements from one
  // already pending; a plain null test would stop after the first element in the latter case.
  LObject *const throwingBefore = context.m_pThrowing.Get();
  const bool listed = parameter->ListValueChoices(index, choices);
  strings->RemoveAll();
  for (uint32_t i = 0; i < choices.GetLength(); ++i) {
    SSystem::SString *text = choices[i];
    // A null entry, or one without text, still becomes an empty string, so positions in the array
    // match the engine's choice numbers.
    const wchar_t *wide = text != nullptr ? text->GetWideCharArray() : nullptr;
    LObjPtr element = LObjPtr::Adopt(new LStringObj(
        context.m_pVM->m_pStringClass, LString(reinterpret_cast<const char32_t *>(wide != nullptr ? wide : L""))));
    LObject *old = strings->SetElementAt(i, element.Detach());  // the array takes the count
    if (old != nullptr) LObject::ReleaseRef(&old);
    // A refused element raised the array's own exception: end there.
    if (context.m_pThrowing.Get() != throwingBefore) return;
  }
  // Reached only when no element was refused; the early return above sets no result and leaves the
  // elements stored so far in the array.
  context.SetResultBoolean(listed);
}

namespace {

// One name makes both the string scripts are matched by and the C++ symbol, so the two must be
// spelled alike. The entry points to the SceneLocked instance, not the bare native; an entry
// written without the macro has to add that wrapper itself.
#define SCENE_PARAMETER_NATIVE(method) \
  { U"RuxalTez4_SceneParameter_" #method, &SceneLocked<&sorvath_func_RuxalTez4_SceneParameter_##method>, nullptr }

LNativeFuncEntry sceneParameterNatives[] = {
    SCENE_PARAMETER_NATIVE(colorFromVector),      SCENE_PARAMETER_NATIVE(vectorFromColor),
    SCENE_PARAMETER_NATIVE(getMatrixParameter),   SCENE_PARAMETER_NATIVE(getVectorParameter),
    SCENE_PARAMETER_NATIVE(getScalarParameter),   SCENE_PARAMETER_NATIVE(getIntegerParameter),
    SCENE_PARAMETER_NATIVE(getBooleanParameter),  SCENE_PARAMETER_NATIVE(getCommandParameter),
    SCENE_PARAMETER_NATIVE(getVector2dParameter), SCENE_PARAMETER_NATIVE(getVector4dParameter),
    SCENE_PARAMETER_NATIVE(getMatrix4dParameter), SCENE_PARAMETER_NATIVE(getBinaryParameter),
    SCENE_PARAMETER_NATIVE(setMatrixParameter),   SCENE_PARAMETER_NATIVE(setVectorParameter),
    SCENE_PARAMETER_NATIVE(setScalarParameter),   SCENE_PARAMETER_NATIVE(setIntegerParameter),
    SCENE_PARAMETER_NATIVE(setBooleanParameter),  SCENE_PARAMETER_NATIVE(setCommandParameter),
    SCENE_PARAMETER_NATIVE(setVector2dParameter), SCENE_PARAMETER_NATIVE(setVector4dParameter),
    SCENE_PARAMETER_NATIVE(setMatrix4dParameter), SCENE_PARAMETER_NATIVE(setBinaryParameter),
    SCENE_PARAMETER_NATIVE(enumerateStringSet),
};

// The bool exists to run the loop during static initialization. It stands after the table in the
// same file, so the entries are ready when they are registered.
const bool sceneParameterRegistered = [] {
  for (LNativeFuncEntry &entry : sceneParameterNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
