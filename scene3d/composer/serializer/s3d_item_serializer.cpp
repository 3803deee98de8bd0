/*
 * Loads, saves and animates an item's parameters and runs its list of controllers. ReadXML applies
 * a referenced style first and the element over it; tags and controllers it does not recognise are
 * kept for WriteXML. Render events arrive at the On... methods and go to the matching controller
 * loops, which hold lock_ and count a ControllerPass. During a pass RemoveControllerAt puts the
 * removal off, and CommitControllerChanges, called before several of the loops, carries out what
 * was put off or posted. The frame passes rebuild controllerFlags_, the union of controller flags
 * that lets render loops return early.
 */
#include "scene3d/composer/serializer/s3d_item_serializer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/controller/s3d_script_instance_lookup.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DSceneComposer::ItemSerializer,
                            "MovenaGL::S3DSceneComposer::ItemSerializer",
                            S3DSceneComposer::ParameterProperty)

S3DSceneComposer::ItemSerializer::ControllerFactory S3DSceneComposer::ItemSerializer::controllerFactory =
    nullptr;

namespace {

using Lock = SSystem::SCriticalSection::ScopedLock;

// Ids compare code point by code point; null matches a null (empty) id.
bool SameID(const wchar_t *a, const wchar_t *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::wcscmp(a, b) == 0;
}

bool Enabled(const S3DSceneComposer::Controller *c) { return !c->IsDisabled(); }

// (flags & (want | disabled)) == want: the controller asks for the hook and is not disabled.
bool Wants(const S3DSceneComposer::Controller *c, uint64_t want) {
  // Bits in want must all be set. With want 0 the test is just that the disabled flag is clear,
  // which is how ProgressFrame reaches the enabled controllers.
  return (c->GetFlags() & (want | S3DSceneComposer::Controller::flagDisabled)) == want;
}

}  // namespace

S3DSceneComposer::ItemSerializer::ItemSerializer(const wchar_t *tagName,
                                                 const ParameterDescriptorTable *table)
    : tagName_(tagName), chain_(table) {}

S3DSceneComposer::ItemSerializer::~ItemSerializer() {
  // Controllers still waiting to be added belong to the item too and are deleted with the rest.
  // Neither these nor the attached ones get OnDetached here; posted removals are indices and own
  // nothing.
  for (Controller *c : pendingAdditions_) delete c;
  pendingAdditions_.clear();
  pendingRemovals_.clear();
  kept_.clear();
  DestroyControllers();
}

// Takes and releases each section in turn, so a thread that was inside one when its turn came has
// left it by the time this returns. It does not keep new ones out.
void S3DSceneComposer::ItemSerializer::WaitForLockHolders(SSystem::SCriticalSection *record,
                                                          SSystem::SCriticalSection *more) {
  // One at a time: a holder keeps the serializer lock and the record's together, and lets go
  // of the record's first.
  for (SSystem::SCriticalSection *section : {&lock_, record, more}) {
    SSystem::SCriticalSection::ScopedLock wait(section);
  }
}

void S3DSceneComposer::ItemSerializer::DestroyControllers() {
  for (Controller *c : controllers_) delete c;
  controllers_.clear();
}

// The style is read first and the element second into the same parameters, so the element wins
// where both give a value: transparency 0.5 in the style and 0.2 in the element ends as 0.2, while
// a parameter the element leaves out keeps the style's. Controllers are not replaced but added
// from both.
uint32_t S3DSceneComposer::ItemSerializer::ReadXML(S3DSceneComposer *composer, void *x, void *y,
                                                   const SSystem::SXMLDocument &element) {
  const SSystem::SString *style = element.FindAttrText(L"ref_style");
  if (style != nullptr && style->GetLength() > 0) {
    styleID_ = *style;
  } else {
    styleID_.SetNull();
  }
  // Cleared once here and not in ReadXMLBody, which runs twice with a style and would drop the
  // controllers kept from the first run.
  keptControllers_.clear();
  const wchar_t *styleID = GetStyleID();
  if (styleID == nullptr) return ReadXMLBody(composer, x, y, element);
  const SSystem::SXMLDocument *styleElement = composer != nullptr ? composer->FindStyle(styleID) : nullptr;
  if (styleElement == nullptr) {
    if (composer != nullptr) {
      std::wstring message = L"定義されないスタイル参照：";
      message += styleID;
      composer->ReportError(message.c_str(), nullptr, 0, nullptr);
    }
    // An undefined style ends the load: the element's own parameters and controllers are not read.
    return 1;
  }
  const uint32_t r = ReadXMLBody(composer, x, y, *styleElement);
  if (r != 0) return r;
  return ReadXMLBody(composer, x, y, element);
}

// Goes through the child tags in document order. A failure does not stop the loop; the last
// nonzero result is returned once the remaining children have been read.
uint32_t S3DSceneComposer::ItemSerializer::ReadXMLBody(S3DSceneComposer *composer, void *x, void *y,
                                                       const SSystem::SXMLDocument &element) {
  // With a style this runs before each of the two reads, so what stays in kept_ is from the
  // element itself and the style's unknown tags are not written into it.
  kept_.clear();
  uint32_t result = 0;
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    if (SSystem::IsXmlTag(child, L"controllers")) {
      const uint32_t r = ReadControllersXML(composer, x, y, *child);
      if (r != 0) result = r;
      continue;
    }
    SSystem::SString tag(child->tag);
    const wchar_t *key = tag.GetWideCharArray();
    const int64_t index = key != nullptr ? FindParameter(key) : -1;
    if (index < 0) {
      const uint32_t r = KeepUnknownElement(composer, x, y, *child);
      if (r != 0) result = r;
      continue;
    }
    // Skipped outright, not handed to KeepUnknownElement, so the tag's content is not carried over
    // to the next save.
    if ((GetParameterFlags(index) & attrNoSerializeFlags) != 0 || !IsParameterActive(index)) continue;
    const int32_t type = GetParameterType(index);
    if (const SSystem::SString *value = child->FindAttrText(L"value")) ParseValueText(type, index, *value);
    if (const SSystem::SXMLDocument *track = child->FindElement(SSystem::SXMLDocument::xmlTag, L"sequencer")) {
      if (Sequencer *sequencer = GetOrCreateParameterSequencer(index)) sequencer->ReadXML(*track, type);
    }
  }
  return result;
}

uint32_t S3DSceneComposer::ItemSerializer::KeepUnknownElement(S3DSceneComposer *, void *, void *,
                                                              const SSystem::SXMLDocument &element) {
  // Copied, so the document being read does not have to outlive the item.
  kept_.push_back(std::make_unique<SSystem::SXMLDocument>(element));
  return 0;
}

uint32_t S3DSceneComposer::ItemSerializer::ReadControllersXML(S3DSceneComposer *composer, void *x, void *,
                                                              const SSystem::SXMLDocument &element) {
  Lock hold(&lock_);
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    if (child == nullptr || child->type != SSystem::SXMLDocument::xmlTag) continue;
    SSystem::SString tag(child->tag);
    const wchar_t *name = tag.GetWideCharArray();
    Controller *controller = nullptr;
    // A factory that is set replaces the composer: when it returns null the composer is not asked
    // and the markup is kept.
    if (name != nullptr && controllerFactory != nullptr) {
      controller = controllerFactory(composer, name);
    } else if (name != nullptr && composer != nullptr) {
      controller = composer->CreateController(name);
    }
    if (controller == nullptr) {
      // A class not linked here must survive a re-save.
      keptControllers_.push_back(std::make_unique<SSystem::SXMLDocument>(*child));
      continue;
    }
    // Added before it is read, so the controller has its owner and has had OnAttached when its
    // ReadXML runs. A failed read takes it out again, and RemoveControllerAt sees to its deletion.
    const int64_t index = AddController(controller);
    if (controller->ReadXML(composer, x, *child) != 0) RemoveControllerAt(index);
  }
  return 0;
}

uint32_t S3DSceneComposer::ItemSerializer::WriteXML(void *x, SSystem::SXMLDocument &element,
                                                    bool withSequence) {
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t index = static_cast<int64_t>(i);
    // The same test as in ReadXMLBody, so what is left out here would not be read back either.
    if ((GetParameterFlags(index) & attrNoSerializeFlags) != 0 || !IsParameterActive(index)) continue;
    const wchar_t *key = GetParameterKey(index);
    if (key == nullptr) continue;
    SSystem::SXMLDocument *child = element.AddElement(key);
    if (child == nullptr) continue;
    const int32_t type = GetParameterType(index);
    SSystem::SString value;
    FormatValueText(value, type, index);
    child->SetAttrString(L"value", value.GetWideCharArray());
    if (Sequencer *sequencer = GetParameterSequencer(index)) {
      if (SSystem::SXMLDocument *track = child->AddElement(L"sequencer")) {
        sequencer->WriteXML(*track, type, withSequence);
      }
    }
  }
  if (SSystem::SXMLDocument *list = element.ProvideElement(SSystem::SXMLDocument::xmlTag, L"controllers")) {
    Lock hold(&lock_);
    for (Controller *c : controllers_) {
      if (SSystem::SXMLDocument *child = list->AddElement(c->GetTagName())) c->WriteXML(x, *child, withSequence);
    }
    for (const auto &kept : keptControllers_) {
      // Kept controllers follow the live ones, so order is not preserved across the two kinds: A,
      // an unknown B and C are saved as A, C, B.
      if (SSystem::SXMLDocument *copy = list->AddElement(nullptr)) copy->CopyFrom(*kept);
    }
  }
  for (const auto &kept : kept_) {
    if (SSystem::SXMLDocument *copy = element.AddElement(nullptr)) copy->CopyFrom(*kept);
  }
  const wchar_t *id = GetID();
  element.SetAttrString(L"id", id != nullptr ? id : L"");
  // The class's own tag: a class made by a tag of its own keeps it through a save.
  element.SetTag(GetTagName());
  return 0;
}

// The item's own parameters go first and its controllers after, so a controller sees values
// already set for this position. The commit between them lets controllers posted up to then take
// part in this same call.
void S3DSceneComposer::ItemSerializer::ApplySequencers(int32_t mode, double position) {
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t index = static_cast<int64_t>(i);
    if (Sequencer *sequencer = GetParameterSequencer(index)) {
      ApplySequencerValue(GetParameterType(index), index, *sequencer, mode, position);
    }
  }
  CommitControllerChanges();
  Lock hold(&lock_);
  for (Controller *c : controllers_) {
    if (Enabled(c)) c->ApplySequencers(mode, position);
  }
}

const wchar_t *S3DSceneComposer::ItemSerializer::GetStyleID() const {
  if (styleID_.GetLength() == 0) return nullptr;
  return const_cast<SSystem::SString &>(styleID_).GetWideCharArray();
}

uint64_t S3DSceneComposer::ItemSerializer::GetControllerCount() {
  Lock hold(&lock_);
  return controllers_.size();
}

// With duplicate ids the lowest index wins. A null id finds the first controller that has no id.
int64_t S3DSceneComposer::ItemSerializer::FindControllerID(const wchar_t *id) {
  Lock hold(&lock_);
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (SameID(controllers_[i]->GetID(), id)) return static_cast<int64_t>(i);
  }
  return -1;
}

int64_t S3DSceneComposer::ItemSerializer::IndexOfController(const Controller *controller) {
  Lock hold(&lock_);
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (controllers_[i] == controller) return static_cast<int64_t>(i);
  }
  return -1;
}

// To walk through the matches, pass the last answer plus one as start; a negative start counts as
// 0 and one past the end gives -1.
int64_t S3DSceneComposer::ItemSerializer::FindNextControllerOfClass(const BSLClassRecord *cls, int64_t start) {
  Lock hold(&lock_);
  if (start < 0) start = 0;
  for (size_t i = static_cast<size_t>(start); i < controllers_.size(); ++i) {
    if (controllers_[i]->IsKindOf(cls)) return static_cast<int64_t>(i);
  }
  return -1;
}

S3DSceneComposer::Controller *S3DSceneComposer::ItemSerializer::GetControllerAt(int64_t index) {
  Lock hold(&lock_);
  if (index < 0 || static_cast<uint64_t>(index) >= controllers_.size()) return nullptr;
  return controllers_[static_cast<size_t>(index)];
}

S3DSceneComposer::Controller *S3DSceneComposer::ItemSerializer::GetControllerAs(const wchar_t *id) {
  // Held over the search and the access, so the index cannot go stale in between.
  Lock hold(&lock_);
  return GetControllerAt(FindControllerID(id));
}

// Compares the script class text, not the controller's id, and passes over controllers that do not
// offer the lookup interface. Null on either side is compared as empty text.
S3DSceneComposer::Controller *S3DSceneComposer::ItemSerializer::FindControllerByID(const wchar_t *className) {
  Lock hold(&lock_);
  for (Controller *controller : controllers_) {
    auto *lookup = dynamic_cast<S3DScriptInstanceLookup *>(controller);
    if (lookup == nullptr) continue;
    const wchar_t *text = lookup->GetScriptClassText();
    if (ParameterKeyEquals(text != nullptr ? text : L"", className != nullptr ? className : L"")) return controller;
  }
  return nullptr;
}

Calmeth::CMObject *S3DSceneComposer::ItemSerializer::FindControllerObjectByID(const wchar_t *className) {
  Lock hold(&lock_);
  // The qualified name calls this class's own search even if a derived class overrides it. A
  // failed search gives null, which dynamic_cast passes through.
  auto *lookup = dynamic_cast<S3DScriptInstanceLookup *>(ItemSerializer::FindControllerByID(className));
  return lookup != nullptr ? lookup->HoldCalmethObject() : nullptr;
}

Sorvath::LObject *S3DSceneComposer::ItemSerializer::FindControllerSorvathObjectByID(const wchar_t *className) {
  Lock hold(&lock_);
  auto *lookup = dynamic_cast<S3DScriptInstanceLookup *>(ItemSerializer::FindControllerByID(className));
  return lookup != nullptr ? lookup->HoldSorvathObject() : nullptr;
}

int64_t S3DSceneComposer::ItemSerializer::AddController(Controller *controller) {
  Lock hold(&lock_);
  return InsertControllerAt(static_cast<int64_t>(controllers_.size()), controller);
}

// The item owns the controller from here on. An index below 0 inserts at the front and one past
// the end appends: 9 in a list of three becomes 3.
int64_t S3DSceneComposer::ItemSerializer::InsertControllerAt(int64_t index, Controller *controller) {
  if (controller == nullptr) return -1;
  Lock hold(&lock_);
  const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), controllers_.size());
  // Owner and list are in place before OnAttached runs, so the hook can find its controller in the
  // item. The flags are merged afterwards, which takes in those the hook sets; without the merge
  // the render loops could skip a new controller until the next frame pass.
  controller->SetOwner(this);
  controllers_.insert(controllers_.begin() + static_cast<std::ptrdiff_t>(at), controller);
  NotifyControllerAttached(controller, nullptr);
  controllerFlags_ |= controller->GetFlags();
  return static_cast<int64_t>(at);
}

S3DSceneComposer::ItemSerializer::ControllerPass::ControllerPass(ItemSerializer &item) : item_(item), lock_(&item.lock_) {
  // Counted after the lock is taken and, in the destructor, uncounted before it is released,
  // because the destructor's body runs ahead of the member's destruction. A count instead of a
  // flag lets passes nest.
  item_.controllerPasses_.fetch_add(1, std::memory_order_acq_rel);
}

S3DSceneComposer::ItemSerializer::ControllerPass::~ControllerPass() {
  item_.controllerPasses_.fetch_sub(1, std::memory_order_acq_rel);
}

// Returns 1 for an index out of range, and 0 even when the removal is just noted. Until it is
// carried out the controller keeps its place, so noting it does not shift the indices the pass is
// using.
uint32_t S3DSceneComposer::ItemSerializer::RemoveControllerAt(int64_t index) {
  Lock hold(&lock_);
  if (index < 0 || static_cast<uint64_t>(index) >= controllers_.size()) return 1;
  if (!IsInControllerPass()) return RemoveControllerNow(index);
  // A pass walks the controllers, and may be inside the one removed: it goes when the pass is
  // over, at the next commit (found again there, wherever it stands then).
  Controller *controller = controllers_[static_cast<size_t>(index)];
  if (std::find(removedInPass_.begin(), removedInPass_.end(), controller) == removedInPass_.end()) {
    removedInPass_.push_back(controller);
  }
  return 0;
}

void S3DSceneComposer::ItemSerializer::ForgetRemovalInPass(Controller *controller) {
  removedInPass_.erase(std::remove(removedInPass_.begin(), removedInPass_.end(), controller), removedInPass_.end());
}

uint32_t S3DSceneComposer::ItemSerializer::RemoveControllerNow(int64_t index) {
  Lock hold(&lock_);
  if (index < 0 || static_cast<uint64_t>(index) >= controllers_.size()) return 1;
  Controller *controller = controllers_[static_cast<size_t>(index)];
  ForgetRemovalInPass(controller);
  // OnDetached runs while the controller is still listed and owned; it is then taken out and
  // deleted, so a pointer to it must not be used after the call.
  NotifyControllerDetached(controller, nullptr);
  controllers_.erase(controllers_.begin() + index);
  delete controller;
  return 0;
}

uint32_t S3DSceneComposer::ItemSerializer::RemoveControllerAs(const wchar_t *id) {
  Lock hold(&lock_);
  return RemoveControllerAt(FindControllerID(id));
}

// Unlike RemoveControllerAt this is not put off during a pass and does not delete: the caller owns
// the result. The controller is already out of the list when OnDetached runs, but its owner is
// cleared after the hook, so the hook can still reach the item.
S3DSceneComposer::Controller *S3DSceneComposer::ItemSerializer::DetachControllerAt(int64_t index) {
  Lock hold(&lock_);
  if (index < 0 || static_cast<uint64_t>(index) >= controllers_.size()) return nullptr;
  Controller *controller = controllers_[static_cast<size_t>(index)];
  ForgetRemovalInPass(controller);
  controllers_.erase(controllers_.begin() + index);
  NotifyControllerDetached(controller, nullptr);
  controller->SetOwner(nullptr);
  return controller;
}

S3DSceneComposer::Controller *S3DSceneComposer::ItemSerializer::DetachControllerAs(const wchar_t *id) {
  Lock hold(&lock_);
  return DetachControllerAt(FindControllerID(id));
}

void S3DSceneComposer::ItemSerializer::NotifyControllerAttached(Controller *controller, void *argument) {
  controller->OnAttached(this, argument);
}

void S3DSceneComposer::ItemSerializer::NotifyControllerDetached(Controller *controller, void *argument) {
  controller->OnDetached(this, argument);
}

// Takes ownership at once, but the controller cannot be found and gets no hooks until the next
// commit attaches it.
void S3DSceneComposer::ItemSerializer::PostControllerAddition(Controller *controller) {
  if (controller == nullptr) return;
  Lock hold(&lock_);
  pendingAdditions_.push_back(controller);
}

void S3DSceneComposer::ItemSerializer::PostControllerRemoval(uint32_t index) {
  Lock hold(&lock_);
  pendingRemovals_.push_back(index);
}

// Posted removals go first because their indices count places in the list as it is before anything
// else moves. Additions go last and append.
void S3DSceneComposer::ItemSerializer::CommitControllerChanges() {
  Lock hold(&lock_);
  if (!pendingRemovals_.empty()) {
    // Each removal closes a gap, so the k-th posted index addresses the array before the commit.
    std::vector<uint32_t> removals;
    // Swapped out so that a hook posting another removal does not change the list being walked;
    // that one waits for the next commit.
    removals.swap(pendingRemovals_);
    // With A B C D E and posted 1 and 3, the first step takes out B at 1, the second takes 3 - 1 =
    // 2 in A C D E, which is D. This needs the indices in ascending order, each posted once.
    for (size_t k = 0; k < removals.size(); ++k) {
      RemoveControllerNow(static_cast<int64_t>(removals[k]) - static_cast<int64_t>(k));
    }
  }
  // A commit made from inside a pass leaves these for a later one, since the pass may still be
  // using the controllers.
  if (!removedInPass_.empty() && !IsInControllerPass()) {
    std::vector<Controller *> removed;
    removed.swap(removedInPass_);
    // Looked up by pointer because earlier removals may have moved the places. One that is already
    // gone gives -1, which RemoveControllerNow rejects.
    for (Controller *controller : removed) RemoveControllerNow(IndexOfController(controller));
  }
  // Taken a batch at a time: an addition may post more, which join the end as they did.
  while (!pendingAdditions_.empty()) {
    std::vector<Controller *> batch;
    batch.swap(pendingAdditions_);
    for (Controller *controller : batch) AddController(controller);
  }
}

void S3DSceneComposer::ItemSerializer::GetItemLinkTransformation(Matrix3 &m, Vector3 &v) {
  m = Matrix3{};
  v = Vector3{};
}

void S3DSceneComposer::ItemSerializer::GetGlobalTransformation(Matrix3 &m, Vector3 &v) {
  m = Matrix3{};
  v = Vector3{};
}

void S3DSceneComposer::ItemSerializer::GetItemTransformation(Matrix3 &m, Vector3 &v, ItemSerializer *other) {
  Matrix3 f;
  Vector3 q;
  if (other != nullptr) other->GetGlobalTransformation(f, q);
  GetViewTransformation(m, v, f, q);
}

// With G and p for this item's global matrix and position, the result is m = inverse(G) * f and v
// = inverse(G) * (q - p). For G twice the identity, p (1, 0, 0), f the identity and q (5, 0, 0),
// the inverse is half the identity, so m is too and v is (2, 0, 0).
void S3DSceneComposer::ItemSerializer::GetViewTransformation(Matrix3 &m, Vector3 &v, const Matrix3 &f,
                                                             const Vector3 &q) {
  Matrix3 g;
  Vector3 p;
  GetGlobalTransformation(g, p);
  const double *a = g.m;
  // Cofactors, transposed: the adjugate.
  const double adj[9] = {
      a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
      a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
      a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
  };
  const double det = a[0] * adj[0] + a[1] * adj[3] + a[2] * adj[6];
  double d = 1.0 / det;
  // A singular matrix gives an infinite or NaN factor. With 0 in its place, finite input yields
  // zero results instead of spreading non-finite numbers.
  if (!std::isfinite(d)) d = 0;
  double inv[9];
  for (int i = 0; i < 9; ++i) inv[i] = d * adj[i];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      m.m[r * 3 + c] = inv[r * 3] * f.m[c] + inv[r * 3 + 1] * f.m[3 + c] + inv[r * 3 + 2] * f.m[6 + c];
    }
  }
  const double dq[3] = {q.v[0] - p.v[0], q.v[1] - p.v[1], q.v[2] - p.v[2]};
  for (int r = 0; r < 3; ++r) v.v[r] = inv[r * 3] * dq[0] + inv[r * 3 + 1] * dq[1] + inv[r * 3 + 2] * dq[2];
}

uint32_t S3DSceneComposer::ItemSerializer::GetGlobalColorEffect(S3DSceneColorPair &pair) {
  pair.multiplier = 0xFFFFFFFF;
  pair.offset = 0;
  return 0xFFFFFFFF;
}

int64_t S3DSceneComposer::ItemSerializer::FindChildItem(const ItemSerializer *child) {
  const uint64_t count = GetChildItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (GetChildItemAt(static_cast<int64_t>(i)) == child) return static_cast<int64_t>(i);
  }
  return -1;
}

uint32_t S3DSceneComposer::ItemSerializer::CollectSequenceFlags(int32_t frame, uint32_t mask) {
  uint32_t flags = 0;
  {
    ControllerPass hold(*this);
    for (size_t i = 0; i < controllers_.size(); ++i) flags |= controllers_[i]->CollectSequenceFlags(frame, this, mask);
  }
  const uint64_t count = GetParameterCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (Sequencer *s = GetParameterSequencer(static_cast<int64_t>(i))) {
      flags |= s->CollectSequenceFlags(frame, this, mask);
    }
  }
  return flags;
}

int32_t S3DSceneComposer::ItemSerializer::InitializeControllers(void *x, void *y, void *z) {
  ControllerPass hold(*this);
  int32_t answer = 0;
  // Each answer overwrites the one before, so the caller gets the last controller's, or 0 when
  // there is none.
  for (size_t i = 0; i < controllers_.size(); ++i) answer = controllers_[i]->OnInitialize(x, this, y, z);
  return answer;
}

void S3DSceneComposer::ItemSerializer::FinishControllers(void *x, void *y) {
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) controllers_[i]->OnFinish(x, this, y);
}

void S3DSceneComposer::ItemSerializer::ExtendNotifyControllers(const wchar_t *text, void *x, void *y, void *z) {
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) controllers_[i]->OnExtendNotify(text, x, y, z);
}

void S3DSceneComposer::ItemSerializer::AttachSecondaryView(S3DScene *scene, uint64_t key,
                                                           MGLSecondaryViewProducer *producer) {
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) controllers_[i]->OnAttachSecondaryView(scene, this, key, producer);
}

void S3DSceneComposer::ItemSerializer::DetachSecondaryView(S3DScene *scene, MGLSecondaryViewProducer *producer) {
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) controllers_[i]->OnDetachSecondaryView(scene, this, producer);
}

// The commit comes before the pass because removals put off by an earlier pass are not carried out
// while one is counted.
void S3DSceneComposer::ItemSerializer::PrepareFrameControllers(S3DScene *scene, double elapsedMs) {
  CommitControllerChanges();
  ControllerPass hold(*this);
  controllerFlags_ = 0;
  // Indexed: a hook may add or remove controllers through the recursive lock.
  for (size_t i = 0; i < controllers_.size(); ++i) {
    Controller *c = controllers_[i];
    if (!Enabled(c)) continue;
    c->PrepareFrame(scene, this, elapsedMs);
    // Read after the hook, so flags it sets or clears count from this frame; disabled controllers
    // add nothing.
    controllerFlags_ |= c->GetFlags();
  }
}

void S3DSceneComposer::ItemSerializer::ProgressFrame(int32_t mode, double position) {
  ProgressFrameControllers(mode, position, 0);
}

void S3DSceneComposer::ItemSerializer::ProgressFrameControllers(int32_t mode, double position, uint64_t want) {
  ControllerPass hold(*this);
  controllerFlags_ = 0;
  for (size_t i = 0; i < controllers_.size(); ++i) {
    Controller *c = controllers_[i];
    // Unlike in PrepareFrameControllers, flags of disabled controllers are merged too and are read
    // before the hook; Wants still keeps a disabled controller from being called.
    controllerFlags_ |= c->GetFlags();
    if (Wants(c, want)) c->ProgressFrame(this, mode, position);
  }
}

void S3DSceneComposer::ItemSerializer::AttachRenderDeviceControllers(S3DRenderDevice *device) {
  CommitControllerChanges();
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (Enabled(controllers_[i])) controllers_[i]->OnAttachRenderDevice(device);
  }
}

void S3DSceneComposer::ItemSerializer::PrepareToRenderControllers(void *x, void *y) {
  CommitControllerChanges();
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (Enabled(controllers_[i])) controllers_[i]->OnPrepareToRender(x, y);
  }
}

void S3DSceneComposer::ItemSerializer::RenderEventControllers(void *x, void *y) {
  // Tested before any locking, so an item without such controllers costs one comparison. The union
  // may be wider than what is wanted now, hence the second test for each controller.
  if ((controllerFlags_ & Controller::flagRenderEvent) == 0) return;
  CommitControllerChanges();
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (Wants(controllers_[i], Controller::flagRenderEvent)) controllers_[i]->OnRenderEvent(x, y, this);
  }
}

void S3DSceneComposer::ItemSerializer::RenderCollisionControllers(void *x, S3DRenderBufferInterface *collision) {
  if ((controllerFlags_ & Controller::flagRenderCollision) == 0) return;
  CommitControllerChanges();
  ControllerPass hold(*this);
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (Wants(controllers_[i], Controller::flagRenderCollision)) {
      controllers_[i]->OnRenderCollision(x, this, collision);
    }
  }
}

void S3DSceneComposer::ItemSerializer::RenderModelControllers(S3DRenderContextInterface *context, void *x,
                                                              void *y) {
  if ((controllerFlags_ & Controller::flagRenderModel) == 0) return;
  CommitControllerChanges();
  ControllerPass hold(*this);
  // The argument x has to be the scene here, as OnDraw passes it; a pointer to anything else would
  // be misread by the cast.
  const int32_t phase = CurrentRenderPhase(static_cast<S3DScene *>(x));
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (Wants(controllers_[i], Controller::flagRenderModel)) {
      controllers_[i]->OnRenderModel(context, phase, this, x, y);
    }
  }
}

void S3DSceneComposer::ItemSerializer::BeforeRenderModelControllers(S3DRenderContextInterface *context,
                                                                    void *x, void *y) {
  if ((controllerFlags_ & Controller::flagAroundRenderModel) == 0) return;
  CommitControllerChanges();
  ControllerPass hold(*this);
  const int32_t phase = CurrentRenderPhase(static_cast<S3DScene *>(x));
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (Wants(controllers_[i], Controller::flagAroundRenderModel)) {
      controllers_[i]->OnBeforeRenderModel(context, phase, this, x, y);
    }
  }
}

// Makes no commit of its own, so changes still waiting at this point stay posted until a later
// loop commits them.
void S3DSceneComposer::ItemSerializer::AfterRenderModelControllers(S3DRenderContextInterface *context,
                                                                   void *x, void *y) {
  if ((controllerFlags_ & Controller::flagAroundRenderModel) == 0) return;
  ControllerPass hold(*this);
  const int32_t phase = CurrentRenderPhase(static_cast<S3DScene *>(x));
  for (size_t i = 0; i < controllers_.size(); ++i) {
    if (Wants(controllers_[i], Controller::flagAroundRenderModel)) {
      controllers_[i]->OnAfterRenderModel(context, phase, this, x, y);
    }
  }
}

int32_t S3DSceneComposer::ItemSerializer::CurrentRenderPhase(S3DScene *scene) const {
  return scene != nullptr ? scene->currentPhase_ : -1;
}

// The scene hands its own pointer as the first event argument.
void S3DSceneComposer::ItemSerializer::OnAttachRenderDevice(S3DRenderDevice *device) {
  AttachRenderDeviceControllers(device);
}

void S3DSceneComposer::ItemSerializer::OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) {
  // The flags travel as the pointer's value, not as an address, so a hook converts them back and
  // must not dereference them.
  PrepareToRenderControllers(device, reinterpret_cast<void *>(static_cast<uintptr_t>(flags)));
}

void S3DSceneComposer::ItemSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  RenderEventControllers(scene, reinterpret_cast<void *>(static_cast<intptr_t>(phase)));
}

void S3DSceneComposer::ItemSerializer::OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) {
  RenderCollisionControllers(scene, buffer);
}

void S3DSceneComposer::ItemSerializer::OnDraw(S3DScene *scene, S3DRenderContextInterface *context,
                                              uint64_t drawFlags) {
  RenderModelControllers(context, scene, reinterpret_cast<void *>(static_cast<uintptr_t>(drawFlags)));
}

void S3DSceneComposer::ItemSerializer::OnBeforeDraw(S3DScene *scene, S3DRenderContextInterface *context,
                                                    uint64_t drawFlags) {
  BeforeRenderModelControllers(context, scene, reinterpret_cast<void *>(static_cast<uintptr_t>(drawFlags)));
}

void S3DSceneComposer::ItemSerializer::OnAfterDraw(S3DScene *scene, S3DRenderContextInterface *context,
                                                   uint64_t drawFlags) {
  AfterRenderModelControllers(context, scene, reinterpret_cast<void *>(static_cast<uintptr_t>(drawFlags)));
}

const wchar_t *S3DSceneComposer::ItemSerializer::GetScriptClassName() const { return L"RuxalTez4.SceneItem"; }

S3DModelPoseLibrary *S3DSceneComposer::ItemSerializer::GetPoseLibrary() {
  S3DSceneComposer *composer = GetComposer();
  // Points into the composer's own assets: the caller does not free it and must not use it after
  // the composer is gone.
  return composer != nullptr ? &composer->GetResourceAssets().poseLibrary : nullptr;
}

}  // namespace MovenaGL
