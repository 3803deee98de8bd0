// `SceneProperty`: the id, the described parameter table and the per-parameter tracks of the
// composer's parameter properties (controllers and item serializers).
#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_scene_values.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/composer/parameter/s3d_parameter_property.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMScenePropertyClass, "Calmeth::CMScenePropertyClass", CMClass)

namespace scene_property_members {

using Property = MovenaGL::S3DSceneComposer::ParameterProperty;

// The `attr` values are bits that combine, and a category is a number held in bits 12 to 15:
// (0x3001 & attrCategoryMask) >> attrCategoryShift gives 3, and 0x3001 & attrConstant shows the
// constant bit. So attrConstant3 is attrCategory3 | attrConstant, and attrNoSerializeFlags (0x500)
// is attrReadOnlyParam | attrEditorCommand. Categories must be compared after masking, since
// attrCategory3 shares bits with attrCategory1 and attrCategory2. The type numbers go from 3 to 5
// with no name for 4.
constexpr CMIntegerConstant kConstants[] = {
    {L"typeInvalid", -1},
    {L"typeMatrix", 0},
    {L"typePosition", 1},
    {L"typeDirection", 2},
    {L"typeZoom", 3},
    {L"typeColor", 5},
    {L"typeScalar", 6},
    {L"typeInteger", 7},
    {L"typeBoolean", 8},
    {L"typeSelector", 9},
    {L"typeCommand", 10},
    {L"typePose", 11},
    {L"typeBinary", 12},
    {L"typeMatrix4", 13},
    {L"typeVector4", 14},
    {L"typeVector2", 15},
    {L"attrConstant", 0x1},
    {L"attrNoLocalTransform", 0x2},
    {L"attrStringEnumeration", 0x4},
    {L"attrUIOnlyEnumeration", 0x8},
    {L"attrDynamicValidation", 0x10},
    {L"attrFlagSetInteger", 0x20},
    {L"attrUIScalarSlider", 0x40},
    {L"attrEditUpdateFrame", 0x80},
    {L"attrEditorCommand", 0x100},
    {L"attrGlobalTransform", 0x200},
    {L"attrReadOnlyParam", 0x400},
    {L"attrNoSerializeFlags", 0x500},
    {L"attrCategory1", 0x1000},
    {L"attrCategory2", 0x2000},
    {L"attrCategory3", 0x3000},
    {L"attrCategory4", 0x4000},
    {L"attrCategory5", 0x5000},
    {L"attrCategory6", 0x6000},
    {L"attrCategory7", 0x7000},
    {L"attrCategoryMask", 0xF000},
    {L"attrCategoryShift", 12},
    {L"attrConstant1", 0x1001},
    {L"attrConstant2", 0x2001},
    {L"attrConstant3", 0x3001},
    {L"attrConstant4", 0x4001},
    {L"attrConstant5", 0x5001},
    {L"attrConstant6", 0x6001},
    {L"attrConstant7", 0x7001},
    {L"attrAppExtension1", 0x1000000},
    {L"attrAppExtension2", 0x2000000},
    {L"attrAppExtension3", 0x4000000},
    {L"attrAppExtension4", 0x8000000},
    {L"attrAppExtension5", 0x10000000},
    {L"attrAppExtension6", 0x20000000},
    {L"attrAppExtension7", 0x40000000},
    {L"attrAppExtension8", 0x80000000LL},
};
// Adding or dropping a row stops the build until this number is changed too, so the set of names
// scripts see cannot shift unnoticed.
static_assert(sizeof(kConstants) / sizeof(kConstants[0]) == 52, "SceneProperty declares 52 constants");

// Null means that the message about a wrong `this` has already been raised, so the members below
// return null at once and raise nothing more.
Property *PropertyThis(CMContext *ctx, CMObject *self) { return SceneThis<Property>(ctx, self, L"SceneProperty"); }

// Reads argument 0 as a signed 32-bit number. No range is checked here: a negative index or one
// past the last parameter reaches the engine call as it is.
int64_t IndexArgument(CMObject **arguments, uint32_t count) {
  return Signed32Argument(CMNativeArguments(arguments, count), 0);
}

// A property without an id gives the empty String, because NewWideString turns a null text into
// one; a null result is left for a wrong `this`.
CMObject *GetItemIdentity(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Property *property = PropertyThis(ctx, self);
  return property != nullptr ? NewWideString(ctx, property->GetID()) : nullptr;
}

// The text holder is declared before the lock, so it outlives both the SetID call and the lock:
// locals are destroyed in reverse order.
CMObject *SetItemIdentity(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  if (property == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  // Taken on the property's own scene, or on the scene system when it hangs in none. The caller
  // already holds the scene system's lock through SceneLockedMember, so this one nests inside it
  // and relies on the lock being re-entrant.
  CMSceneGraphLock lock(SceneOfParameter(property));
  property->SetID(id.Wide());
  return nullptr;
}

CMObject *GetParameterCount(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  Property *property = PropertyThis(ctx, self);
  return property != nullptr ? ctx->NewInteger(static_cast<int64_t>(property->GetParameterCount()), 7) : nullptr;
}

enum class Text { kKey, kCaption, kDescription };

// The choice of text is a template argument because the script callback has a fixed signature with
// no room for it. Each value of Text yields a separate function whose address can be given to
// SceneLockedMember.
template <Text kText>
CMObject *GetParameterText(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  if (property == nullptr) return nullptr;
  const int64_t i = IndexArgument(arguments, count);
  switch (kText) {
    case Text::kKey: return NewWideString(ctx, property->GetParameterKey(i));
    case Text::kCaption: return NewWideString(ctx, property->GetParameterFriendlyName(i));
    case Text::kDescription: return NewWideString(ctx, property->GetParameterDescription(i));
  }
  // Not reached for the three enumerators, each of which returns from the switch; a new enumerator
  // without a case would end here and give null.
  return nullptr;
}

CMObject *FindParameterID(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  if (property == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  // An argument that gives no text is answered with -1 without asking the engine, which therefore
  // never sees a null id.
  return ctx->NewInteger(id.Wide() != nullptr ? property->FindParameter(id.Wide()) : -1, 7);
}

CMObject *GetParameterType(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  // The argument is read only after `this` has been accepted, so a call on a wrong object reports
  // just that and leaves its arguments alone.
  return property != nullptr ? ctx->NewInteger(property->GetParameterType(IndexArgument(arguments, count)), 7)
                             : nullptr;
}

CMObject *GetParameterAttributes(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  return property != nullptr ? ctx->NewInteger(property->GetParameterFlags(IndexArgument(arguments, count)), 7)
                             : nullptr;
}

CMObject *IsParameterValidation(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  // The script's word "validation" maps to the engine's IsParameterActive for the same index.
  return property != nullptr ? ctx->NewBoolean(property->IsParameterActive(IndexArgument(arguments, count)))
                             : nullptr;
}

// Only looks the track up: a parameter that has none gives null, and no track is made. The value
// returned refers to the track without owning it.
CMObject *GetParameterSequencer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  if (property == nullptr) return nullptr;
  return NewParameterValue(ctx, L"SceneSequencer", property->GetParameterSequencer(IndexArgument(arguments, count)));
}

// Gives the track the parameter already has, or else a new one, so calling it twice does not ask
// for a second track. It may change the property, hence the lock and the declaration without
// kNativeConst.
CMObject *CreateParameterSequencer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  if (property == nullptr) return nullptr;
  const int64_t i = IndexArgument(arguments, count);
  MovenaGL::S3DSceneComposer::Sequencer *sequencer = nullptr;
  {
    // The inner lock covers only the engine call. Wrapping the result afterwards is still covered
    // by the outer lock of SceneLockedMember, so another thread working under that lock cannot
    // remove the track in between.
    CMSceneGraphLock lock(SceneOfParameter(property));
    sequencer = property->GetOrCreateParameterSequencer(i);
  }
  return NewParameterValue(ctx, L"SceneSequencer", sequencer);
}

CMObject *RemoveParameterSequencer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  Property *property = PropertyThis(ctx, self);
  if (property == nullptr) return nullptr;
  const int64_t i = IndexArgument(arguments, count);
  CMSceneGraphLock lock(SceneOfParameter(property));
  // The index goes to the engine unchecked, and the script gets no answer on whether there was a
  // track to remove.
  property->RemoveParameterSequencer(i);
  return nullptr;
}

}  // namespace scene_property_members

// The base must be in place before CMClass::Initialize runs. It is looked up by name and only when
// none is set, so a second call keeps the first base; if SceneParameter is not found,
// initialization goes on without a base.
void CMScenePropertyClass::Initialize(CMContext *ctx) {
  if (GetBaseClass() == nullptr) {
    if (CMClass *base = ctx->FindClass(L"SceneParameter")) SetBaseClass(ctx, base);
  }
  CMClass::Initialize(ctx);
}

// Registers the script's view of the class. Each member is wrapped in SceneLockedMember, so the
// lock is already held when the member resolves `this` and stays held until its result is made. A
// member added here without the wrapper could find a property that another thread is just
// removing.
void CMScenePropertyClass::DeclareMembers(CMContext *ctx) {
  using namespace scene_property_members;
  // The template wraps no engine object; it only ties the new values to this class.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  DeclareIntegerConstants(declare, kConstants);
  // kNativeConst marks the members that only read. The three that change the property or its
  // tracks (setItemIdentity, createParameterSequencer and removeParameterSequencer) are declared
  // without it.
  declare.Method(L"getItemIdentity", L"String", L"", &SceneLockedMember<&GetItemIdentity>, kNativeConst);
  declare.Method(L"setItemIdentity", nullptr, L"String id", &SceneLockedMember<&SetItemIdentity>);
  declare.Method(L"getParameterCount", L"int", L"", &SceneLockedMember<&GetParameterCount>, kNativeConst);
  declare.Method(L"getParameterID", L"String", L"int i", &SceneLockedMember<&GetParameterText<Text::kKey>>, kNativeConst);
  declare.Method(L"getParameterFriendlyName", L"String", L"int i", &SceneLockedMember<&GetParameterText<Text::kCaption>>, kNativeConst);
  declare.Method(L"getParameterDescription", L"String", L"int i", &SceneLockedMember<&GetParameterText<Text::kDescription>>,
                 kNativeConst);
  declare.Method(L"findParameterID", L"int", L"String id", &SceneLockedMember<&FindParameterID>, kNativeConst);
  declare.Method(L"getParameterType", L"int", L"int i", &SceneLockedMember<&GetParameterType>, kNativeConst);
  declare.Method(L"getParameterAttributes", L"int", L"int i", &SceneLockedMember<&GetParameterAttributes>, kNativeConst);
  declare.Method(L"isParameterValidation", L"boolean", L"int i", &SceneLockedMember<&IsParameterValidation>, kNativeConst);
  declare.Method(L"getParameterSequencer", L"SceneSequencer", L"int i", &SceneLockedMember<&GetParameterSequencer>, kNativeConst);
  declare.Method(L"createParameterSequencer", L"SceneSequencer", L"int i", &SceneLockedMember<&CreateParameterSequencer>);
  declare.Method(L"removeParameterSequencer", nullptr, L"int i", &SceneLockedMember<&RemoveParameterSequencer>);
}

// Accepts an engine object only when its runtime class is ParameterProperty or derived from it;
// null is refused before the cast.
bool CMScenePropertyClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DSceneComposer::ParameterProperty>(object) != nullptr;
}

}  // namespace Calmeth
