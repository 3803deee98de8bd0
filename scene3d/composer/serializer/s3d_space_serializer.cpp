/*
 * Joins a node of the scene graph and its scene-file element in one object, so the space
 * parameters read and write the node's own fields. Reading the nested elements creates children
 * through the composer and hands them to the enclosing composition, or to this space when there is
 * none; writing walks the children back out. Children are tracked in two ways: the scene's lists
 * hold the links, and owned_ decides what this space deletes. Sequencers and frame progress run
 * over owned_, while the writer and the controller start, finish and notify calls run over the
 * lists.
 */
#include "scene3d/composer/serializer/s3d_space_serializer.h"

#include <cmath>
#include <cwchar>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateSpaceSerializer() { return static_cast<MGLObject *>(new C::SpaceSerializer); }

constexpr uint32_t kLayered = C::attrCategory1;
constexpr uint32_t kChoice = C::attrCategory1 | C::attrUIOnlyEnumeration | C::attrStringEnumeration;

// The order of the entries is the order of the indices, starting at 17: layered_field is the
// seventh entry, so it has index 23. The index enum names only the two ends of the run 23-29, so
// an entry moved or inserted here shifts what the accessors below read and write.
const C::ParameterDescriptor kSpaceEntries[] = {
    {L"space_ignore", C::typeBoolean, 0, L"処理無効", nullptr, 0, 0},
    {L"layered_space", C::typeBoolean, kLayered, L"レイヤード描画", L"空間内の子アイテムを別パスで空間レイヤーに描画します", 0,
     0},
    {L"layered_priority", C::typeInteger, kLayered | C::attrConstant, L"描画優先度",
     L"優先度の高い順に描画されます（優先度が大きい方が奥）", 0, 0},
    {L"layered_param", C::typeScalar, kLayered, L"描画パラメータ", L"レイヤー描画に使用するパラメータ（透明度 0.0～1.0）", 0,
     0},
    {L"layered_refl_map", C::typeSelector, kChoice, L"反射マップ", L"レイヤー描画に使用する反射用環境マップソース", 0, 0},
    {L"layered_refr_map", C::typeSelector, kChoice, L"屈折マップ", L"レイヤー描画に使用する屈折用環境マップソース", 0, 0},
    {L"layered_field", C::typeBoolean, kLayered, L"field 描画", L"field クラス子アイテムをこの空間レイヤーに描画します", 0, 0},
    {L"layered_static_item1", C::typeBoolean, kLayered, L"static_item1 描画",
     L"static_item1 クラス子アイテムをこの空間レイヤーに描画します", 0, 0},
    {L"layered_static_item2", C::typeBoolean, kLayered, L"static_item2 描画",
     L"static_item2 クラス子アイテムをこの空間レイヤーに描画します", 0, 0},
    {L"layered_dynamic_item1", C::typeBoolean, kLayered, L"dynamic_item1 描画",
     L"dynamic_item1 クラス子アイテムをこの空間レイヤーに描画します", 0, 0},
    {L"layered_dynamic_item2", C::typeBoolean, kLayered, L"dynamic_item2 描画",
     L"dynamic_item2 クラス子アイテムをこの空間レイヤーに描画します", 0, 0},
    {L"layered_dynamic_item3", C::typeBoolean, kLayered, L"dynamic_item3 描画",
     L"dynamic_item3 クラス子アイテムをこの空間レイヤーに描画します", 0, 0},
    {L"layered_effect_item", C::typeBoolean, kLayered, L"effect_item 描画",
     L"effect_item クラス子アイテムをこの空間レイヤーに描画します", 0, 0},
};

// The position is the stored value: 0 is "default", 1 is "viewport". The string getter and setter
// both rely on this order.
const wchar_t *const kMapSources[2] = {L"default", L"viewport"};

// The serializer part of a scene object, or null.
C::ItemSerializer *SerializerOf(BSLObject *object) { return BSLCast<C::ItemSerializer>(object); }

// Null for a null space and for a scene space that is not a serializer, which lets the walk up the
// owners pass over plain spaces.
C::SpaceSerializer *SpaceSerializerOf(S3DScene::Space *space) {
  return space != nullptr ? BSLCast<C::SpaceSerializer>(static_cast<MGLObject *>(space)) : nullptr;
}

// The layer class mask bit of index 23-29: render classes 8-14.
uint32_t LayerBit(int64_t index) { return 1u << (8 + (index - C::SpaceSerializer::indexLayeredField)); }

// Guards LayerBit, whose shift is meant for this range alone: index 23 gives bit 8 and index 29
// gives bit 14.
bool IsLayerIndex(int64_t index) {
  return index >= C::SpaceSerializer::indexLayeredField && index <= C::SpaceSerializer::indexLayeredEffectItem;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSceneComposer::SpaceSerializer, "MovenaGL::S3DSceneComposer::SpaceSerializer",
                              CreateSpaceSerializer, S3DScene::Space, S3DSceneComposer::CommonSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DSceneComposer::SpaceSerializer::kSpaceTable{
    &CommonSerializer::kCommonTable, sizeof(kSpaceEntries) / sizeof(kSpaceEntries[0]), kSpaceEntries};

S3DSceneComposer::SpaceSerializer::SpaceSerializer() : SpaceSerializer(L"space", &kSpaceTable) {}

S3DSceneComposer::SpaceSerializer::SpaceSerializer(const wchar_t *tagName, const ParameterDescriptorTable *table)
    : CommonSerializer(tagName, table) {
  // The space reaches its controllers through this pointer during its render pass, so it points at
  // the serializer part of the same object.
  listener_ = this;
}

S3DSceneComposer::SpaceSerializer::~SpaceSerializer() {
  // The lists go first, whole: a detach per child from their fronts would grow with their square.
  UnlinkItems();
  UnlinkChildSpaces();
  DestroyOwnedChildren();
  // The serializer base is destroyed before the Space base, so the pointer is cleared while both
  // parts still exist.
  listener_ = nullptr;
}

void S3DSceneComposer::SpaceSerializer::DestroyOwnedChildren() {
  std::vector<ItemSerializer *> owned;
  // The list is emptied before the first delete. A child's destructor that calls back into this
  // space then finds nothing to release, and cannot change the vector being walked.
  owned.swap(owned_);
  for (ItemSerializer *child : owned) {
    // Out of the lists first: a destroyed child must not stay reachable from the space.
    if (S3DScene::Space *space = BSLCast<S3DScene::Space>(child)) {
      DetachChildSpace(space);
    } else if (S3DScene::Item *item = BSLCast<S3DScene::Item>(child)) {
      DetachItem(item);
    }
    delete child;
  }
}

// Same order as in the destructor, but the space stays usable and keeps its listener. A child that
// is not in owned_ merely leaves the lists and is not deleted here.
void S3DSceneComposer::SpaceSerializer::RemoveAllChildren() {
  UnlinkItems();
  UnlinkChildSpaces();
  DestroyOwnedChildren();
}

// Climbs from this space through its owners and stops at the first one that answers
// IsCompositionRoot, which may be this space. The depth limit ends the walk even if the owner
// links form a ring.
S3DSceneComposer::SpaceSerializer *S3DSceneComposer::SpaceSerializer::GetCompositionSpace() {
  S3DScene::Space *space = this;
  // Bounded as the scene's own walks are.
  for (int depth = 0; space != nullptr && depth < 4096; ++depth) {
    SpaceSerializer *serializer = SpaceSerializerOf(space);
    if (serializer != nullptr && serializer->IsCompositionRoot()) return serializer;
    space = space->GetOwnerSpace();
  }
  return nullptr;
}

// The object is added to the parent's owned list, then named, then linked. A null or empty id
// leaves the object's id as it was. With a null parent or object nothing is done, so ownership
// does not pass. An object that is neither space nor item is owned but stands in no list.
void S3DSceneComposer::SpaceSerializer::AddChildObject(SpaceSerializer *parent, ItemSerializer *object,
                                                       const wchar_t *id) {
  if (parent == nullptr || object == nullptr) return;
  parent->AppendOwnedChild(object);
  if (id != nullptr && id[0] != 0) object->SetID(id);
  if (S3DScene::Space *space = BSLCast<S3DScene::Space>(object)) {
    parent->AddChildSpace(space);
  } else if (S3DScene::Item *item = BSLCast<S3DScene::Item>(object)) {
    parent->AddItem(item);
  }
}

void S3DSceneComposer::SpaceSerializer::AppendOwnedChild(ItemSerializer *object) {
  // Dropping null here keeps the rule that owned_ has no null entries, on which the sequencer and
  // progress loops depend: they call through the pointers without a test.
  if (object != nullptr) owned_.push_back(object);
}

// Ownership passes to the caller, but the object stays linked in the scene's lists; detaching it
// is a separate step. Erasing keeps the order of the remaining children, which is the order their
// tracks are applied in.
bool S3DSceneComposer::SpaceSerializer::ReleaseOwnedChild(ItemSerializer *object) {
  for (size_t i = 0; i < owned_.size(); ++i) {
    if (owned_[i] != object) continue;
    owned_.erase(owned_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

S3DScene *S3DSceneComposer::SpaceSerializer::GetScene() {
  SpaceSerializer *composition = GetCompositionSpace();
  // The test against this space matters: a composition that inherits this method would otherwise
  // call itself without end. It falls through to the scene it hangs in.
  if (composition != nullptr && composition != this) return composition->GetScene();
  return Space::GetScene();
}

S3DSceneComposer::Composition *S3DSceneComposer::SpaceSerializer::GetComposition() {
  SpaceSerializer *root = GetCompositionSpace();
  return root != nullptr ? BSLCast<Composition>(static_cast<MGLObject *>(root)) : nullptr;
}

S3DSceneComposer *S3DSceneComposer::SpaceSerializer::GetComposer() {
  SpaceSerializer *root = GetCompositionSpace();
  if (root == nullptr) return nullptr;
  if (Composition *composition = BSLCast<Composition>(static_cast<MGLObject *>(root))) {
    return composition->GetComposer();
  }
  // Reached when the root is no Composition. Another space may have its own answer, but asking
  // this one again would recurse forever, so it gives null.
  return root != this ? root->GetComposer() : nullptr;
}

S3DSceneComposer::ItemSerializer *S3DSceneComposer::SpaceSerializer::GetParentSpaceItem() {
  S3DScene::Space *parent = GetOwnerSpace();
  return parent != nullptr ? SerializerOf(static_cast<MGLObject *>(parent)) : nullptr;
}

void S3DSceneComposer::SpaceSerializer::GetItemLinkTransformation(Matrix3 &m, Vector3 &v) {
  S3DScene::Space *parent = GetOwnerSpace();
  // A space without an owner falls back to the plain item's answer. Otherwise the call goes to the
  // owner, whereas GetGlobalTransformation makes the same call on this space itself.
  if (parent == nullptr) return ItemSerializer::GetItemLinkTransformation(m, v);
  parent->ApplyLinkTransformation(m.m, v.v);
}

void S3DSceneComposer::SpaceSerializer::GetGlobalTransformation(Matrix3 &m, Vector3 &v) {
  ApplyLinkTransformation(m.m, v.v);
}

uint32_t S3DSceneComposer::SpaceSerializer::GetGlobalColorEffect(S3DSceneColorPair &pair) {
  Space::GetGlobalColorEffect(&pair);
  return pair.multiplier;
}

uint64_t S3DSceneComposer::SpaceSerializer::GetChildItemCount() {
  return uint64_t{Children().count} + Items().count;
}

// One index runs over both lists, child spaces first. With 2 spaces and 3 items, index 1 is the
// second space, 2 the first item, 4 the last item, and 5 gives null. An entry that is not a
// serializer also gives null, so callers must test the result even below the count.
S3DSceneComposer::ItemSerializer *S3DSceneComposer::SpaceSerializer::GetChildItemAt(int64_t index) {
  if (index < 0) return nullptr;
  const uint64_t i = static_cast<uint64_t>(index);
  const uint64_t spaces = Children().count;
  if (i < spaces) {
    S3DScene::Space *child = Children().items[i];
    return child != nullptr ? SerializerOf(static_cast<MGLObject *>(child)) : nullptr;
  }
  // Here the index is at least the number of spaces, so the unsigned subtraction cannot wrap.
  if (i - spaces >= Items().count) return nullptr;
  S3DScene::Item *item = Items().items[i - spaces];
  return item != nullptr ? SerializerOf(item) : nullptr;
}

void S3DSceneComposer::SpaceSerializer::SetID(const wchar_t *id) { CommonSerializer::SetID(id); }

uint32_t S3DSceneComposer::SpaceSerializer::KeepUnknownElement(S3DSceneComposer *composer, void *x, void *y,
                                                               const SSystem::SXMLDocument &element) {
  if (!SSystem::IsXmlTag(&element, L"children")) return 1;
  // Every owned child leaves the space's lists before it is destroyed: a second "children"
  // must not leave freed items behind.
  UnlinkChildSpaces();
  // Items were not unlinked in bulk above, so the owned ones are detached one at a time in this
  // call; an item that is not owned here stays linked.
  DestroyOwnedChildren();
  // The composition is asked to add the children so that its override can index their ids. Outside
  // a composition this space does the work itself.
  SpaceSerializer *tree = GetCompositionSpace();
  if (tree == nullptr) tree = this;
  uint32_t result = 0;
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    const SSystem::SString *idText = child->FindAttrText(L"id");
    // A child element without an id attribute is skipped, while one with an empty id is read and
    // becomes an unnamed child. Neither this skip nor those for reserved ids and unknown tags
    // changes the result.
    if (idText == nullptr) continue;
    const wchar_t *id = const_cast<SSystem::SString *>(idText)->GetWideCharArray();
    if (SkipsReservedChildIDs() && id != nullptr && id[0] == L'@') continue;
    SSystem::SString tag(child->tag);
    const wchar_t *name = tag.GetWideCharArray();
    if (name == nullptr || composer == nullptr) continue;
    ItemSerializer *object = composer->CreateItemSerializer(name);
    if (object == nullptr) continue;
    // The child is linked before it is read. A nested space reading its own children looks for the
    // composition through its owners, and would not find it if it were still loose.
    tree->AddChildObject(this, object, id);
    const uint32_t r = object->ReadXML(composer, x, y, *child);
    // A failure does not stop the loop, and the failed child stays in the tree. The last nonzero
    // code wins: answers of 0, 2, 0, 1 return 1.
    if (r != 0) result = r;
  }
  return result;
}

uint32_t S3DSceneComposer::SpaceSerializer::WriteXML(void *x, SSystem::SXMLDocument &element, bool withSequence) {
  uint32_t result = CommonSerializer::WriteXML(x, element, withSequence);
  SSystem::SXMLDocument *children = element.ProvideElement(SSystem::SXMLDocument::xmlTag, L"children");
  // Without a place for the children the write must fail, so 1 is returned unless the common part
  // already reported its own code.
  if (children == nullptr) return result != 0 ? result : 1;
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    ItemSerializer *child = GetChildItemAt(static_cast<int64_t>(i));
    if (child == nullptr) continue;
    // Each child is written to a scratch element first, so a child that fails halfway leaves
    // nothing in the output. The loop goes on with the next one, and a later failure replaces an
    // earlier code.
    SSystem::SXMLDocument written;
    const uint32_t r = child->WriteXML(x, written, withSequence);
    if (r != 0) {
      result = r;
      continue;
    }
    if (SSystem::SXMLDocument *copy = children->AddElement(nullptr)) copy->CopyFrom(written);
  }
  return result;
}

void S3DSceneComposer::SpaceSerializer::ApplySpaceSequencers(int32_t mode, double position) {
  // In modes 0 and 1 an ignored space stops here unless its own track releases it; other modes go
  // on regardless of the flag. The track has to be read directly, because the space's own tracks
  // are applied at the end and would not be reached. If the track is false at position 120, the
  // call for 120 clears the flag and applies the children's tracks at once.
  if ((mode == 0 || mode == 1) && IsIgnored()) {
    Sequencer *ignore = GetParameterSequencer(indexSpaceIgnore);
    if (ignore == nullptr) return;
    if (ignore->GetFrameBoolean(position)) return;
    SetIgnored(false);
  }
  // Indexed: a child's tracks may not change the list, but a hook behind them might.
  for (size_t i = 0; i < owned_.size(); ++i) owned_[i]->ApplySequencers(mode, position);
  CommonSerializer::ApplySequencers(mode, position);
}

S3DSceneComposer::Vector3 S3DSceneComposer::SpaceSerializer::GetVectorValue(int64_t index) {
  if (index == indexPosition) {
    const double *p = GetPosition();
    return Vector3{{p[0], p[1], p[2]}};
  }
  // Any index not handled here reads as a zero vector, whereas the setter passes the indices it
  // does not handle on to the common serializer.
  if (index == indexZoom || index == indexColorMul || index == indexColorAdd) {
    return CommonSerializer::GetVectorValue(index);
  }
  return Vector3{};
}

void S3DSceneComposer::SpaceSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexPosition) {
    SetPosition(value.v);
    return;
  }
  CommonSerializer::SetVectorValue(index, value);
}

double S3DSceneComposer::SpaceSerializer::GetRealValue(int64_t index) {
  if (index == indexTransparency) return CommonSerializer::GetRealValue(index);
  if (index == indexLayeredParam) return layerOpacity_;
  return 0;
}

void S3DSceneComposer::SpaceSerializer::SetRealValue(int64_t index, double value) {
  if (index == indexTransparency) {
    CommonSerializer::SetRealValue(index, value);
  } else if (index == indexLayeredParam) {
    // Stored in single precision, so a value such as 0.1 reads back slightly changed; do not
    // compare it for equality with the double that was set.
    layerOpacity_ = static_cast<float>(value);
  }
}

int32_t S3DSceneComposer::SpaceSerializer::GetIntegerValue(int64_t index) {
  return index == indexLayeredPriority ? GetLayerOrder() : 0;
}

void S3DSceneComposer::SpaceSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexLayeredPriority) layerOrder_ = value;
}

bool S3DSceneComposer::SpaceSerializer::GetBooleanValue(int64_t index) {
  if (index == indexSpaceIgnore) return IsIgnored();
  if (index == indexLayeredSpace) return (phaseMask_ & (1u << kLayeredSpaceClass)) != 0;
  // Each layer switch is one bit of excludedPhases_, numbered by render class. Index 25,
  // layered_static_item2, tests bit 10, or 0x400.
  if (IsLayerIndex(index)) return (excludedPhases_ & LayerBit(index)) != 0;
  return CommonSerializer::GetBooleanValue(index);
}

void S3DSceneComposer::SpaceSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == indexSpaceIgnore) {
    const uint32_t flags = GetItemFlags();
    // Changes the ignored bit and keeps the rest of the word. It goes through the virtual flag
    // accessors rather than SetIgnored, so an override of SetIgnored is not called directly from
    // here.
    SetItemFlags(value ? flags | kIgnoredBit : flags & ~kIgnoredBit);
  } else if (index == indexLayeredSpace) {
    const uint32_t bit = 1u << kLayeredSpaceClass;
    phaseMask_ = value ? phaseMask_ | bit : phaseMask_ & ~bit;
  } else if (IsLayerIndex(index)) {
    const uint32_t bit = LayerBit(index);
    excludedPhases_ = value ? excludedPhases_ | bit : excludedPhases_ & ~bit;
  } else {
    CommonSerializer::SetBooleanValue(index, value);
  }
}

const wchar_t *S3DSceneComposer::SpaceSerializer::GetStringValue(int64_t index) {
  int32_t kind = -1;
  if (index == indexLayeredReflMap) kind = screenColorMode_;
  if (index == indexLayeredRefrMap) kind = screenDepthMode_;
  // The range test covers two cases: an index that is not a map source leaves kind at -1, and a
  // stored mode outside the table must not be used to index it.
  return kind == 0 || kind == 1 ? kMapSources[kind] : nullptr;
}

void S3DSceneComposer::SpaceSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if ((index != indexLayeredReflMap && index != indexLayeredRefrMap) || text == nullptr) return;
  int32_t kind = -1;
  for (int32_t i = 0; i < 2; ++i) {
    if (std::wcscmp(text, kMapSources[i]) == 0) kind = i;
  }
  // The match is exact and case-sensitive. Unknown text leaves the current source in place rather
  // than resetting it to the default.
  if (kind < 0) return;
  (index == indexLayeredReflMap ? screenColorMode_ : screenDepthMode_) = kind;
}

bool S3DSceneComposer::SpaceSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  // False means the index has no list of choices, and the array is left untouched.
  if (index != indexLayeredReflMap && index != indexLayeredRefrMap) return false;
  for (const wchar_t *name : kMapSources) choices.AddCopy(SSystem::SString(name));
  return true;
}

const wchar_t *S3DSceneComposer::SpaceSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  if (category == 1) return L"レイヤード描画";
  return nullptr;
}

void S3DSceneComposer::SpaceSerializer::SetVisible(bool visible) {
  // The bit records hidden, not visible, so a flags word of zero means visible and not ignored.
  ownFlags_ = visible ? ownFlags_ & ~kHiddenBit : ownFlags_ | kHiddenBit;
}

void S3DSceneComposer::SpaceSerializer::SetIgnored(bool ignored) {
  ownFlags_ = ignored ? ownFlags_ | kIgnoredBit : ownFlags_ & ~kIgnoredBit;
}

void S3DSceneComposer::SpaceSerializer::CommitTransformation() {
  double m[9];
  for (int i = 0; i < 3; ++i) {
    // Scales column j of the rotation by the zoom of axis j, so the zoom acts along the space's
    // own axes before it is turned. A zoom of (2, 1, 1) doubles elements 0, 3 and 6. The position
    // is not part of this matrix; SetVectorValue hands it to the space separately.
    for (int j = 0; j < 3; ++j) m[i * 3 + j] = rotation_.m[i * 3 + j] * zoom_.v[j];
  }
  SetMatrix(m);
}

uint32_t S3DSceneComposer::SpaceSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = CommonSerializer::CollectSequenceFlags(frame, mask);
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (ItemSerializer *child = GetChildItemAt(static_cast<int64_t>(i))) flags |= child->CollectSequenceFlags(frame, mask);
  }
  return flags;
}

int32_t S3DSceneComposer::SpaceSerializer::InitializeControllers(void *x, void *y, void *z) {
  // The space's own controllers start before those of its children, and their answer alone is
  // returned; the children's answers are dropped.
  const int32_t answer = CommonSerializer::InitializeControllers(x, y, z);
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (ItemSerializer *child = GetChildItemAt(static_cast<int64_t>(i))) child->InitializeControllers(x, y, z);
  }
  return answer;
}

void S3DSceneComposer::SpaceSerializer::FinishControllers(void *x, void *y) {
  // Children finish before the space, the reverse of the start order. The count is taken once: if
  // a hook shortens the lists, the indices past the end yield null and are skipped.
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (ItemSerializer *child = GetChildItemAt(static_cast<int64_t>(i))) child->FinishControllers(x, y);
  }
  CommonSerializer::FinishControllers(x, y);
}

void S3DSceneComposer::SpaceSerializer::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  CommonSerializer::ExtendNotifyControllers(text, x, y, z);
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (ItemSerializer *child = GetChildItemAt(static_cast<int64_t>(i))) child->ExtendNotifyControllers(text, x, y, z);
  }
}

void S3DSceneComposer::SpaceSerializer::AttachSecondaryView(S3DScene *scene, uint64_t key,
                                                           MGLSecondaryViewProducer *producer) {
  CommonSerializer::AttachSecondaryView(scene, key, producer);
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (ItemSerializer *child = GetChildItemAt(static_cast<int64_t>(i))) child->AttachSecondaryView(scene, key, producer);
  }
}

void S3DSceneComposer::SpaceSerializer::DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer) {
  CommonSerializer::DetachSecondaryView(scene, producer);
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (ItemSerializer *child = GetChildItemAt(static_cast<int64_t>(i))) child->DetachSecondaryView(scene, producer);
  }
}

void S3DSceneComposer::SpaceSerializer::ProgressFrame(int32_t mode, double position) {
  if (!IsIgnored()) {
    // Runs over owned_ rather than the scene's lists, so a child owned elsewhere is not advanced
    // from here. In an ignored space the owned children are not advanced at all.
    for (size_t i = 0; i < owned_.size(); ++i) owned_[i]->ProgressFrame(mode, position);
    CommonSerializer::ProgressFrame(mode, position);
    return;
  }
  // Ignored: only the controllers that ask to run meanwhile.
  ProgressFrameControllers(mode, position, Controller::flagProgressWhileIgnored);
}

void S3DSceneComposer::SpaceSerializer::Update(S3DScene *scene, uint32_t elapsed) {
  Space::Update(scene, elapsed);
  PrepareFrameControllers(scene, elapsed);
}

void S3DSceneComposer::SpaceSerializer::PrepareFrameControllers(S3DScene *scene, double elapsedMs) {
  CommonSerializer::PrepareFrameControllers(scene, elapsedMs);
  // Read after the common hooks have run, so a flag changed during them counts in this frame.
  const uint64_t flags = controllerFlags_;
  if ((flags & (Controller::flagRenderEvent | Controller::flagRenderModel)) != 0) {
    // Bit kRenderClassShift + n of the controller flags becomes bit n of the mask, the bit of
    // render class n. Bits are only added here: a class stays in the mask after its controller
    // stops asking for it, until something else clears it.
    phaseMask_ |= static_cast<uint32_t>(flags >> Controller::kRenderClassShift);
  }
}

}  // namespace MovenaGL
