/*
 * Exposes annotated public members of a script object as scene properties. BuildProperties binds
 * the object, walks its class's prototype and arrangement, turns each member with a usable
 * definition in its comment into a Property record, and then derives the descriptor table from the
 * records. The object is bound without a count; AdoptScriptObject takes one, and
 * ReleaseScriptObject gives it back. Binding and releasing change the pointer and the ownership
 * flag together under m_lockObject, the lock under which ShareScriptObject takes its counted
 * reference.
 */
#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/script_error_report.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_object_classes.h"
#include "sorvath/classes/l_type_classes.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/stdlib/xml/l_xml_doc_parser.h"
#include "sorvath/stdlib/xml/l_xml_document.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_smart_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::S3DSceneCustomProperty, "Sorvath::S3DSceneCustomProperty", BSLObject)

namespace Sorvath {

namespace {

using Composer = MovenaGL::S3DSceneComposer;

struct KindRow {
  const char32_t *className;
  int32_t kind;
};

// Matched by exact full class name. The numbers must agree with the kind constants that
// ParsePropertyDefinition switches on. Boolean, integer and real have no row because they are
// recognised by primitive type, without a class.
constexpr KindRow kClassKinds[] = {
    {U"Matrix3d", 0},  {U"Matrix3", 1},  {U"Quaterniond", 2}, {U"Quaternion", 3},   {U"Vector3d", 4},
    {U"Vector3", 5},   {U"Matrix4d", 6}, {U"Matrix4", 7},     {U"Vector4d", 8},     {U"Vector4", 9},
    {U"Vector2d", 10}, {U"Vector2", 11}, {U"ARGB8", 12},      {U"String", 16},      {U"RuxalTez4.Image", 17},
    {U"RuxalTez4.AudioPlayer", 18},      {U"RuxalTez4.ModelBuffer", 19},            {U"RuxalTez4.ModelPose", 20},
    {U"RuxalTez4.SceneItem", 21},
};

// The access level is the low three bits of the modifier, compared as a number: 0x9 gives 1 and
// passes as public, 0xA gives 2 and does not.
constexpr uint32_t kAccessMask = 0x7;
constexpr uint32_t kAccessPublic = 1;

bool IsUnsignedKind(int32_t kind) {
  return kind == LType::typeUint8 || kind == LType::typeUint16 || kind == LType::typeUint32 ||
         kind == LType::typeUint64;
}

// A missing element reads as empty text, so callers need only one test for both cases.
LString TextOf(const std::shared_ptr<LXMLDocument> &element) {
  return element != nullptr ? element->GetTextElement(0) : LString();
}

}  // namespace

// A class counts as derived from itself. A null base matches nothing, so a base class that was not
// found does not let every class through.
bool IsSameOrDerivedClass(const LClass *cls, const LClass *base) {
  if (base == nullptr) return false;
  // Bounded: a malformed chain must not loop.
  for (int depth = 0; cls != nullptr && depth < 4096; ++depth, cls = cls->m_pSuperClass) {
    if (cls == base) return true;
  }
  return false;
}

S3DSceneCustomProperty::S3DSceneCustomProperty() = default;

S3DSceneCustomProperty::~S3DSceneCustomProperty() {
  // Goes first, so the wrapper loses its way back while this host's other members still exist.
  ReleaseScriptObject();
  m_properties.clear();
  m_descriptors.clear();
  m_pTask = LObjPtr();
}

void S3DSceneCustomProperty::ReleaseScriptObject() {
  // Without ownership there is no count to give back, and the pointer stays as it is.
  if (!m_bOwnsObject || m_pObject == nullptr) return;
  // Cut the script object's way back to this host first: its wrapper must neither reach nor
  // delete a host that is going.
  if (auto *native = dynamic_cast<LNativeObj *>(m_pObject)) {
    std::shared_ptr<Object> held = native->GetNativeObject();
    if (auto *reference = dynamic_cast<LReference *>(held.get())) {
      SSystem::SObject *target = reference->GetLockedTarget();
      // The holder's own class, not what it holds: a holder answers class questions for that.
      if (SSystem::SSmartObject::IsHolder(target)) {
        // Taking the wrapped object out leaves the holder with nothing to delete when it dies; a
        // plain reference only needs detaching.
        static_cast<SSystem::SSmartObject *>(target)->TakeWrappedObject();
      } else {
        reference->Detach();
      }
    }
  }
  LObject *object = nullptr;
  {
    LSpinLocker lock(m_lockObject);
    m_bOwnsObject = false;
    object = std::exchange(m_pObject, nullptr);
  }
  // Released outside the lock, because dropping the last count can destroy the object, and that
  // work must not run under a spin lock.
  LObject::ReleaseRef(&object);
}

LObjPtr S3DSceneCustomProperty::ShareScriptObject() {
  // Keeps ReleaseScriptObject from giving the object up between the null test and TryAddRef.
  LSpinLocker lock(m_lockObject);
  // Not owned, the object owns this host: it lives while the host does, but may be at its end.
  if (m_pObject == nullptr || !m_pObject->TryAddRef()) return LObjPtr();
  // TryAddRef has already taken the count that the returned pointer gives back.
  return LObjPtr::Adopt(m_pObject);
}

MovenaGL::S3DSceneComposer *S3DSceneCustomProperty::GetComposer() {
  Composer::Composition *composition = GetComposition();
  return composition != nullptr ? composition->GetComposer() : nullptr;
}

// The static cast holds because BuildProperties stores an LTaskObj here; before the first build
// there is no task.
LTaskObj *S3DSceneCustomProperty::GetTask() const { return static_cast<LTaskObj *>(m_pTask.Get()); }

// Grows by half, in multiples of 8. Capacity 8 with 9 needed gives 19 rounded down to 16. If that
// is still too small, the need itself decides: from 0 with 1 needed the first step gives 0, so the
// result is 8.
uint64_t S3DSceneCustomProperty::GrownCapacity(uint64_t capacity, uint64_t needed) {
  if (needed <= capacity) return capacity;
  uint64_t grown = (capacity + capacity / 2 + 7) & ~uint64_t{7};
  if (grown < needed) grown = (needed & ~uint64_t{7}) + 8;
  return grown;
}

void S3DSceneCustomProperty::AdoptScriptObject() {
  // A second call adds no count, so the single release stays in balance.
  if (m_bOwnsObject || m_pObject == nullptr) return;
  m_pObject->AddRef();
  m_bOwnsObject = true;
}

void S3DSceneCustomProperty::BuildProperties(LVirtualMachine &vm, LObject &object) {
  m_pVM = &vm;
  m_pTask = LObjPtr::Adopt(new LTaskObj(vm.m_pTaskClass));
  // An owned object of an earlier build is let go before the pointer is overwritten, or its count
  // would be lost. If object is that same one, the caller must hold a count of its own.
  ReleaseScriptObject();
  {
    LSpinLocker lock(m_lockObject);
    m_pObject = &object;
    m_bOwnsObject = false;
  }
  m_className = object.GetClass() != nullptr ? object.GetClass()->GetFullName() : LString();
  m_pImageClass = vm.GetClassPathAs(U"RuxalTez4.Image");
  m_pAudioPlayerClass = vm.GetClassPathAs(U"RuxalTez4.AudioPlayer");
  m_pModelBufferClass = vm.GetClassPathAs(U"RuxalTez4.ModelBuffer");
  m_pModelPoseClass = vm.GetClassPathAs(U"RuxalTez4.ModelPose");
  // Must be set before any member is parsed: ParsePropertyDefinition checks derived item classes
  // against it.
  m_pSceneItemClass = vm.GetClassPathAs(U"RuxalTez4.SceneItem");
  m_properties.clear();

  LClass *cls = object.GetClass();
  // For a pointer to a structure the members come from the structure; a pointer to anything else
  // keeps its own class.
  if (auto *pointer = dynamic_cast<LPointerClass *>(cls)) {
    const LType pointed = pointer->GetElementType();
    if (dynamic_cast<LStructureClass *>(pointed.m_pClass) != nullptr) cls = pointed.m_pClass;
  }
  auto append = [this](std::unique_ptr<Property> record) {
    m_properties.reserve(GrownCapacity(m_properties.capacity(), m_properties.size() + 1));
    m_properties.push_back(std::move(record));
  };
  if (cls != nullptr && cls->m_pPrototype) {
    LObject *prototype = cls->m_pPrototype.Get();
    const uint64_t count = prototype->GetElementCount();
    for (uint64_t i = 0; i < count; ++i) {
      LString name;
      prototype->GetElementNameAt(name, i);
      std::unique_ptr<Property> record = ParsePropertyDefinition(prototype->GetElementTypeAt(i), name);
      if (!record) continue;
      // The position in the prototype, not among the records: if only elements 2 and 5 are
      // properties, the two records hold 2 and 5.
      record->elementIndex = static_cast<int64_t>(i);
      append(std::move(record));
    }
  }
  if (cls != nullptr) {
    // These members follow the prototype's elements in the list and carry their layout, where
    // those carry an element index.
    for (const std::u32string &name : cls->m_arrange.GetOrderedNames()) {
      LArrangement::Desc desc;
      if (!cls->m_arrange.GetDescAs(name.c_str(), desc)) continue;
      std::unique_ptr<Property> record = ParsePropertyDefinition(desc.type, LString(name));
      if (!record) continue;
      record->layout = desc;
      append(std::move(record));
    }
  }
  // Descriptors borrow character pointers from the records, so they are built once the records are
  // complete. Growth of m_properties does not move a record, each being its own allocation, but
  // changing a record's key, caption or description would leave its descriptor stale.
  m_descriptors.clear();
  m_descriptors.reserve(m_properties.size());
  for (const std::unique_ptr<Property> &record : m_properties) {
    m_descriptors.push_back({reinterpret_cast<const wchar_t *>(record->key.c_str()),
                             static_cast<uint32_t>(record->parameterType), record->parameterFlags,
                             reinterpret_cast<const wchar_t *>(record->caption.c_str()),
                             reinterpret_cast<const wchar_t *>(record->description.c_str()), record->minimum,
                             record->maximum});
  }
}

std::unique_ptr<S3DSceneCustomProperty::Property> S3DSceneCustomProperty::ParsePropertyDefinition(
    const LType &type, const LString &name) {
  if ((type.m_accMod & kAccessMask) != kAccessPublic) return nullptr;
  LType::LComment *comment = type.m_pComment;
  if (comment == nullptr) return nullptr;
  // The parsed definition stays with the comment, so later builds that meet the same comment skip
  // the parse.
  if (!comment->m_pXML) {
    LXMLDocParser parser(*comment);
    LXMLDocument::Ptr document = parser.ParseDocument();
    // A comment that is no definition is read again next time: it costs a parse, not a fault.
    if (parser.errorCount != 0 || !document) return nullptr;
    comment->m_pXML = std::move(document);
  }
  const LXMLDocument &definition = *comment->m_pXML;
  // The name element is what makes a comment a property definition; if it is missing or has no
  // text, the member is left out.
  LXMLDocument::Ptr nameElement = definition.GetTagAs(LString(U"name"), 0);
  if (!nameElement) return nullptr;
  auto record = std::make_unique<Property>();
  record->caption = TextOf(nameElement);
  if (record->caption.IsEmpty()) return nullptr;
  record->definition = comment;
  record->memberType = type;
  record->key = name;

  const int32_t primitive = type.m_type;
  if (primitive == LType::typeBoolean) {
    record->kind = kindBoolean;
  } else if (primitive >= LType::typeInt8 && primitive <= LType::typeUint64) {
    record->kind = kindInteger;
  } else if (primitive == LType::typeFloat || primitive == LType::typeDouble) {
    record->kind = kindReal;
  } else {
    // A type without a class is treated as the machine's object class.
    LClass *cls = type.m_pClass != nullptr ? type.m_pClass : (m_pVM != nullptr ? m_pVM->m_pObjectClass : nullptr);
    if (cls == nullptr) return nullptr;
    const LString full = cls->GetFullName();
    for (const KindRow &row : kClassKinds) {
      if (full.Text() == row.className) {
        record->kind = row.kind;
        break;
      }
    }
    // Still negative means that no row matched. Only scene items are then accepted by descent; a
    // class derived from another class in the table is rejected.
    if (record->kind < 0 && IsSameOrDerivedClass(cls, m_pSceneItemClass)) record->kind = kindSceneItem;
    if (record->kind < 0) return nullptr;
  }

  const LString subType = TextOf(definition.GetTagAs(LString(U"sub_type"), 0));
  const LXMLDocument::Ptr range = definition.GetTagAs(LString(U"range"), 0);
  record->selector = definition.GetTagAs(LString(U"selector"), 0);
  // Needs a non-null selector, which both callers test first. Children other than enum tags are
  // skipped. An enum named Low with num 3 becomes the choice Low with number 3; a missing num
  // counts as 0.
  auto readChoices = [&](bool numbers) {
    record->parameterType = paramChoice;
    record->parameterFlags |= kChoicesFlag | kSelectorFlag;
    for (const LXMLDocument::Ptr &entry : record->selector->elements) {
      if (entry->type != LXMLDocument::typeTag || entry->tag.Text() != U"enum") continue;
      ChoiceEntry choice;
      choice.name = entry->GetAttrString(LString(U"name"), LString());
      if (numbers) {
        choice.num = entry->GetAttrInteger(LString(U"num"), 0, 10);
      } else {
        choice.str = entry->GetAttrString(LString(U"str"), LString());
      }
      record->choices.push_back(std::move(choice));
    }
  };
  switch (record->kind) {
    case kindMatrix3d:
    case kindMatrix3: record->parameterType = subType.Text() == U"rotation" ? paramRotation : paramMatrix; break;
    case kindQuaterniond:
    case kindQuaternion: record->parameterType = paramRotation; break;
    case kindVector3d:
    case kindVector3:
      // An unknown or missing sub_type falls back to a plain vector without a report.
      record->parameterType = subType.Text() == U"direction" ? paramDirection
                              : subType.Text() == U"zoom"    ? paramZoom
                              : subType.Text() == U"color"   ? paramColor
                                                             : paramVector;
      break;
    case kindMatrix4d:
    case kindMatrix4: record->parameterType = paramMatrix4; break;
    case kindVector4d:
    case kindVector4: record->parameterType = paramVector4; break;
    case kindVector2d:
    case kindVector2: record->parameterType = paramVector2; break;
    case kindARGB8: record->parameterType = paramColor; break;
    case kindBoolean: record->parameterType = paramBoolean; break;
    case kindInteger:
      // A selector takes precedence, and the unsigned flag is then not set.
      if (record->selector) {
        readChoices(true);
      } else {
        record->parameterType = paramInteger;
        if (IsUnsignedKind(primitive)) record->parameterFlags |= kUnsignedFlag;
      }
      break;
    case kindReal:
      record->parameterType = paramReal;
      if (range) {
        record->parameterFlags |= kRangeFlag;
        // A missing bound reads as 0.0, so a range that gives only a max of 5 runs from 0 to 5.
        record->minimum = range->GetAttrNumber(LString(U"min"), 0.0);
        record->maximum = range->GetAttrNumber(LString(U"max"), 0.0);
      }
      break;
    case kindString:
      if (record->selector) {
        readChoices(false);
      } else {
        record->parameterType = paramText;
      }
      break;
    default:
      // The remaining kinds, such as images and scene items, are choices whose list stays empty
      // here; without kSelectorFlag they can be told from choices read out of a selector.
      record->parameterType = paramChoice;
      record->parameterFlags |= kChoicesFlag;
      break;
  }
  // Other kinds drop a selector found in the definition, so a non-null selector means that its
  // choices were read.
  if (!record->selector || (record->kind != kindInteger && record->kind != kindString)) record->selector = nullptr;
  if (LXMLDocument::Ptr id = definition.GetTagAs(LString(U"id"), 0)) {
    // An id replaces the member's name as the key. An id element without text rejects the property
    // instead of falling back to that name.
    record->key = TextOf(id);
    if (record->key.IsEmpty()) return nullptr;
  }
  if (LXMLDocument::Ptr desc = definition.GetTagAs(LString(U"desc"), 0)) record->description = TextOf(desc);
  return record;
}

// A null exception reports nothing, so a call's exception can be passed on untested.
void S3DSceneCustomProperty::ReportScriptException(LObject *exception) {
  if (exception != nullptr) ReportToComposer(GetComposer(), exception);
}

}  // namespace Sorvath
