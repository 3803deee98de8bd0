// RuxalTez4.SceneProperty: the described parameter table of an item, space, composition or
// controller (ids, names, types, attributes, ranges, categories), its identity, the sequencers
// attached to its parameters and the pose library it looks poses up in.
#include <cstring>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/parameter/s3d_parameter_property.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using Property = MovenaGL::S3DSceneComposer::ParameterProperty;

// Null ends each native below before it reads its other arguments, and no result is set.
Property *This(LNativeArgs &args) { return args.NeedEngineObject<Property>(); }

// Indices reach the engine as unsigned numbers: a negative one is past the table.
int64_t TableIndex(int64_t index) { return index < 0 ? INT64_MAX : index; }

// Every kind of sequencer goes to scripts under the one class; the property keeps it.
void ReturnSequencer(LContext &context, MovenaGL::S3DSceneComposer::Sequencer *sequencer) {
  // A parameter without a sequencer is an ordinary case: the script gets null and no exception.
  if (sequencer == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // The wrapper carries a reference made from the sequencer, not a copy, so what a script changes
  // through it is changed on the sequencer attached to the parameter.
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneSequencer", MakeReference(sequencer));
  ReturnObject(context, wrapper.Get());
}

// The engine getter is a template argument, so the natives for key, friendly name and description
// share this body and differ only in the member called. Another getter fits only if it has the
// same signature: an int64_t index in, wide text out, const.
template <const wchar_t *(Property::*Text)(int64_t) const>
void ReturnParameterText(LContext &context) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  ReturnEngineText(context, (property->*Text)(TableIndex(args.NextInt64())));
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneProperty_getItemIdentity) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  ReturnEngineText(context, property->GetID());
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_setItemIdentity) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  // Read before the hold and kept in a local, so the string outlives the SetID call that is given
  // its engine form.
  const LString id = args.Reader().NextString();
  ParameterSceneHold hold(property);  // items take the id as their scene object's name
  property->SetID(EngineTextOf(id));
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterCount) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  context.SetResultInteger(static_cast<int64_t>(property->GetParameterCount()));
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterID) { ReturnParameterText<&Property::GetParameterKey>(context); }
SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterFriendlyName) {
  ReturnParameterText<&Property::GetParameterFriendlyName>(context);
}
SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterDescription) {
  ReturnParameterText<&Property::GetParameterDescription>(context);
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_findParameterID) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  const LString id = args.Reader().NextString();
  // The engine's answer goes out unchanged, including whatever it gives for an unknown id. Should
  // that be negative, passing it on to a getter that uses TableIndex counts as past the table.
  context.SetResultInteger(property->FindParameter(EngineTextOf(id)));
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterType) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  context.SetResultInteger(int64_t{property->GetParameterType(TableIndex(args.NextInt64()))});
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterAttributes) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  context.SetResultInteger(int64_t{property->GetParameterFlags(TableIndex(args.NextInt64()))});
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterScalarRange) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  const int64_t index = TableIndex(args.NextInt64());
  // Both pointers are checked for 8 bytes before either is written, so a bad maximum leaves the
  // script's minimum untouched.
  void *minimum = args.NeedPointer(uint64_t{8});
  if (minimum == nullptr) return;
  void *maximum = args.NeedPointer(uint64_t{8});
  if (maximum == nullptr) return;
  // Past the table the engine writes nothing: the script's doubles stay as they were.
  double low = 0.0;
  double high = 0.0;
  // Seeding the locals from the script's memory is what makes the write-back harmless when the
  // engine sets nothing: with 1.0 and 9.0 there and index -1 (INT64_MAX after TableIndex), the
  // same 1.0 and 9.0 are stored again. memcpy also asks no alignment of the pointers.
  std::memcpy(&low, minimum, 8);
  std::memcpy(&high, maximum, 8);
  const bool slider = property->GetParameterRange(index, low, high);
  std::memcpy(minimum, &low, 8);
  // Written second, so if a script passes one address for both, it ends up with the maximum.
  std::memcpy(maximum, &high, 8);
  context.SetResultBoolean(slider);
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_isParameterValidation) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  context.SetResultBoolean(property->IsParameterActive(TableIndex(args.NextInt64())));
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterCategoryName) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  // Not a table index, so TableIndex is not applied. The range is tested before the cast to 32
  // bits, because the cast alone would turn 4294967297 into 1 and return the name of another
  // category.
  const int64_t category = args.NextInt64();
  // Category numbers are 4 bits wide; a larger one names nothing.
  const wchar_t *name = category >= 0 && category <= 0xFFFFFFFFll
                            ? property->GetParameterCategoryName(static_cast<uint32_t>(category))
                            : nullptr;
  ReturnEngineText(context, name);
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getParameterSequencer) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  ReturnSequencer(context, property->GetParameterSequencer(TableIndex(args.NextInt64())));
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_createParameterSequencer) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  // Kept raw, as the test below refuses negatives itself. With 5 parameters, indices 0 to 4 go on
  // and 5 or -1 gives null, so a script cannot make the array grow by asking.
  const int64_t index = args.NextInt64();
  // Only a parameter of the table gets one: the property's array grows to the index used.
  if (index < 0 || static_cast<uint64_t>(index) >= property->GetParameterCount()) {
    ReturnObject(context, nullptr);
    return;
  }
  // The scene's update evaluates the attached sequencers: the array changes under its lock.
  ParameterSceneHold hold(property);
  ReturnSequencer(context, property->GetOrCreateParameterSequencer(index));
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_removeParameterSequencer) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  const int64_t index = args.NextInt64();
  // The sign is tested before the cast to unsigned, the same range as in createParameterSequencer.
  // An index outside it does nothing and takes no hold, and the script is not told.
  if (index >= 0 && static_cast<uint64_t>(index) < property->GetParameterCount()) {
    ParameterSceneHold hold(property);
    property->RemoveParameterSequencer(index);
  }
}

SORVATH_NATIVE(RuxalTez4_SceneProperty_getPoseLibraryChain) {
  LNativeArgs args(context);
  Property *property = This(args);
  if (property == nullptr) return;
  // Only the one library the property returns is wrapped; null means it has none and reaches the
  // script as null.
  MovenaGL::S3DModelPoseLibrary *library = property->GetPoseLibrary();
  if (library == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.ModelPoseLibrary", MakeReference(library));
  ReturnObject(context, wrapper.Get());
}

namespace {

// Goes through SceneLocked as the SceneParameter table does. The natives that change the property
// take a ParameterSceneHold as well, inside that wrapper.
#define SCENE_PROPERTY_NATIVE(method) \
  { U"RuxalTez4_SceneProperty_" #method, &SceneLocked<&sorvath_func_RuxalTez4_SceneProperty_##method>, nullptr }

// A new native needs its line here: defining it above does not register it.
LNativeFuncEntry scenePropertyNatives[] = {
    SCENE_PROPERTY_NATIVE(getItemIdentity),          SCENE_PROPERTY_NATIVE(setItemIdentity),
    SCENE_PROPERTY_NATIVE(getParameterCount),        SCENE_PROPERTY_NATIVE(getParameterID),
    SCENE_PROPERTY_NATIVE(getParameterFriendlyName), SCENE_PROPERTY_NATIVE(getParameterDescription),
    SCENE_PROPERTY_NATIVE(findParameterID),          SCENE_PROPERTY_NATIVE(getParameterType),
    SCENE_PROPERTY_NATIVE(getParameterAttributes),   SCENE_PROPERTY_NATIVE(getParameterScalarRange),
    SCENE_PROPERTY_NATIVE(isParameterValidation),    SCENE_PROPERTY_NATIVE(getParameterCategoryName),
    SCENE_PROPERTY_NATIVE(getParameterSequencer),    SCENE_PROPERTY_NATIVE(createParameterSequencer),
    SCENE_PROPERTY_NATIVE(removeParameterSequencer), SCENE_PROPERTY_NATIVE(getPoseLibraryChain),
};

// Runs at static initialization, after the table above it. The loop takes the entries by non-const
// reference, so the table cannot be made const.
const bool scenePropertyRegistered = [] {
  for (LNativeFuncEntry &entry : scenePropertyNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
