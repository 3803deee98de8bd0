// RuxalTez4.SceneItemInstanceRef: a script's own handle on one instance of an instancing item,
// which follows the instance while others are inserted or removed before it and empties when
// the instance or its item goes.
#include <cstring>

#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/instancing/s3d_item_instance_ref.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

// Helpers and natives of this class; the natives are reached only through the records below.
namespace instance_ref_natives {

using MovenaGL::Color3D;
using MovenaGL::S3DInstanceMatrix;
using MovenaGL::S3DItemInstanceRef;
using ItemSerializer = MovenaGL::S3DSceneComposer::ItemSerializer;

// Reads the next argument, so it has to be the first read of a native, before any other argument
// is taken. Null means an exception has already been raised: callers just return and set no
// result.
S3DItemInstanceRef *RefThis(LNativeArgs &args) { return args.NeedEngineObject<S3DItemInstanceRef>(); }

// Constructors take this first and give it a new handle of its own; nothing is made when
// this is no native object, or when make gives nothing (it raised).
template <class Make>
void ConstructRef(LContext &context, Make make) {
  // The script object is read raw here rather than through RefThis, because a constructor runs
  // before there is an engine object to find. The read also moves args past this, so make starts
  // at the first declared argument. self stays in scope to the end because holder is a bare
  // pointer into the same object.
  LNativeArgs args(context);
  LObjPtr self = args.Reader().NextObject();
  auto *holder = dynamic_cast<LNativeObj *>(self.Get());
  if (holder == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  // make runs before the holder is touched, so a constructor whose argument is missing leaves this
  // without a native object.
  S3DItemInstanceRef *made = make(args);
  if (made == nullptr) return;
  // The reference is an owning one, as the handle was just created with new and nothing else holds
  // it. getRefItem uses a plain reference instead, since the item it wraps is not the script's.
  holder->SetNativeObject(MakeOwningReference(static_cast<SSystem::SObject *>(made)));
}

// Copy constructor: a null source raises and nothing is allocated.
SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_init) {
  ConstructRef(context, [](LNativeArgs &args) -> S3DItemInstanceRef * {
    S3DItemInstanceRef *source = args.NeedEngineObject<S3DItemInstanceRef>();
    if (source == nullptr) return nullptr;
    auto *made = new S3DItemInstanceRef();
    // The cast selects the assignment of the InstanceRef base, so just that part is copied and the
    // new object keeps the rest of its own state.
    static_cast<S3DItemInstanceRef::InstanceRef &>(*made) = *source;
    return made;
  });
}

// Takes the item first, then the 64-bit instance index, which goes to the handle as the script
// gave it.
SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_init_1) {
  ConstructRef(context, [](LNativeArgs &args) -> S3DItemInstanceRef * {
    ItemSerializer *item = args.NeedEngineObject<ItemSerializer>();
    if (item == nullptr) return nullptr;
    return new S3DItemInstanceRef(item, args.NextInt64());
  });
}

// ":=": copies the source into this and answers this itself, so assignments chain.
SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_operator_smov) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  S3DItemInstanceRef *source = args.NeedEngineObject<S3DItemInstanceRef>();
  if (source == nullptr) return;
  // Assigning a handle to itself skips the copy but still answers this below.
  if (source != self) static_cast<S3DItemInstanceRef::InstanceRef &>(*self) = *source;
  // args has already moved past this and the source, so a second reader starts again at the first
  // argument. It yields the script's own object, where a new wrapper would break the identity of a
  // chained assignment.
  LArgumentReader again(context);
  LObjPtr thisObject = again.NextObject();
  ReturnObject(context, thisObject.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_isEmpty) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  context.SetResultBoolean(self->IsEmpty());
}

// A null other raises instead of comparing as unequal.
SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_isEqual) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  S3DItemInstanceRef *other = args.NeedEngineObject<S3DItemInstanceRef>();
  if (other == nullptr) return;
  context.SetResultBoolean(self->IsEqual(*other));
}

// Kept for scripts that call it; the handle stays as it is.
SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_releaseRef) {
  LNativeArgs args(context);
  // Called just for its check: a null this still raises, and the result is dropped.
  RefThis(args);
}

SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_getRefItem) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  ItemSerializer *item = self->GetRefItem();
  if (item == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // The wrapper is made anew on each call and has the class SceneItem whatever the item's own
  // class. The cast to Parameter makes the reference through the serializer part of the item.
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneItem",
                                    MakeReference(static_cast<MovenaGL::S3DSceneComposer::Parameter *>(item)));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_isInstance) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  context.SetResultBoolean(self->IsInstance());
}

SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_getInstanceIndex) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  // -1 cannot be confused with a real position: a handle on the first instance answers 0, and one
  // for which IsInstance() is false answers -1.
  context.SetResultInteger(self->IsInstance() ? self->GetInstanceIndex() : -1);
}

// A handle that no longer finds its instance is emptied.
SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_correctInstance) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  // The outcome is kept in a local because the handle may be emptied before it is reported. After
  // a false result the script's handle has lost its target, so a later call does not search for
  // the old instance again.
  const bool found = self->CorrectInstanceRef();
  if (!found) self->ReleaseRef();
  context.SetResultBoolean(found);
}

SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_getInstanceMatrix) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  // Both output buffers are checked before the lookup, so a missing colour buffer raises without
  // the matrix having been written.
  void *matrixOut = args.NeedPointer(uint64_t{sizeof(S3DInstanceMatrix)});
  if (matrixOut == nullptr) return;
  void *colourOut = args.NeedPointer(uint64_t{sizeof(Color3D)});
  if (colourOut == nullptr) return;
  // The values land in aligned locals first and are then copied bytewise, 64 bytes of matrix and 8
  // of colour, since a script's buffer need not be aligned. When no instance is found, both
  // buffers keep their former contents.
  S3DInstanceMatrix matrix;
  Color3D colour;
  const bool found = self->GetInstanceMatrix(matrix, colour);
  if (found) {
    std::memcpy(matrixOut, &matrix, sizeof matrix);
    std::memcpy(colourOut, &colour, sizeof colour);
  }
  context.SetResultBoolean(found);
}

SORVATH_NATIVE(RuxalTez4_SceneItemInstanceRef_deleteInstance) {
  LNativeArgs args(context);
  S3DItemInstanceRef *self = RefThis(args);
  if (self == nullptr) return;
  // Passes on the answer of DeleteInstance; this native does not call ReleaseRef itself, as
  // correctInstance does.
  context.SetResultBoolean(self->DeleteInstance());
}

namespace {

// None of the natives above takes a hold itself, unlike those that use ParameterSceneHold; they
// rely on the SceneLocked wrapper here. An entry pointing straight at a function would run it
// without that lock. The two constructors are told apart by the suffix: <init> copies a handle,
// <init>_1 takes an item and an index.
LNativeFuncEntry sceneItemInstanceRefNatives[] = {
    {U"RuxalTez4_SceneItemInstanceRef_<init>", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_init>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_<init>_1", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_init_1>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_operator_smov", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_operator_smov>,
     nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_isEmpty", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_isEmpty>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_isEqual", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_isEqual>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_releaseRef", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_releaseRef>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_getRefItem", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_getRefItem>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_isInstance", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_isInstance>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_getInstanceIndex", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_getInstanceIndex>,
     nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_correctInstance", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_correctInstance>,
     nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_getInstanceMatrix",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_getInstanceMatrix>, nullptr},
    {U"RuxalTez4_SceneItemInstanceRef_deleteInstance", &SceneLocked<&sorvath_func_RuxalTez4_SceneItemInstanceRef_deleteInstance>,
     nullptr},
};

// The constant exists so that its initialiser runs the loop during static initialisation. Each
// link object lasts one iteration, while the entry it receives by reference lives in the static
// table, which is therefore not const.
const bool sceneItemInstanceRefRegistered = [] {
  for (LNativeFuncEntry &entry : sceneItemInstanceRefNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace instance_ref_natives

}  // namespace Sorvath
