// How the context creates script values: by kind code or built-in type name, by system class
// name, from a class of the image, from a type object, and as structures.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>

#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/containers/bvs_hash.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/context/context_text.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/pointers/bvs_pointer_reference.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_buffer_structure.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/threads/bvs_thread.h"
#include "lindrel/runtime/threads/bvs_thread_event.h"
#include "vm/environment/environment_vm.h"

namespace {

// Compares with the ASCII letters folded to upper case, other code points as they are.
int CompareFolded(const wchar_t *a, const wchar_t *b) {
  // The end of a string counts as the lowest character, so a prefix sorts first: "Int" against
  // "Int16" differs at the fourth character, 0 against '1', and gives -1. "int8" and "Int8" are
  // equal.
  for (;; ++a, ++b) {
    auto fold = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
    const wchar_t x = fold(*a), y = fold(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Binary search, so it works only on rows sorted by CompareFolded; a row put in the wrong place
// may not be found. Row is deduced, so the same code serves the constant type table and the system
// classes, whose factories can change.
template <class Row, size_t N>
Row *FindFolded(Row (&rows)[N], const wchar_t *name) {
  if (name == nullptr) return nullptr;
  Row *found = std::lower_bound(
      std::begin(rows), std::end(rows), name,
      [](const Row &row, const wchar_t *n) { return CompareFolded(row.name, n) < 0; });
  // lower_bound gives the first row that isn't smaller, which needn't be a match: "Float" among
  // the built-in types lands on "Hash" and is refused here.
  return found != std::end(rows) && CompareFolded(found->name, name) == 0 ? found : nullptr;
}

// The range matters only for integer kinds, where CreateObject passes it to BVSInteger::Create.
// The other rows carry -1, which isn't used.
struct BuiltInType {
  const wchar_t *name;
  uint32_t kind;
  int64_t range;
};

// Sorted by folded name.
const BuiltInType kBuiltInTypes[] = {
    {L"Array", BVSKind::kArray, -1},
    {L"Boolean", BVSKind::kInteger, BVSInteger::kBoolean},
    {L"Hash", BVSKind::kHash, -1},
    {L"Int", BVSKind::kInteger, BVSInteger::kFull},
    {L"Int16", BVSKind::kInteger, BVSInteger::kInt16},
    {L"Int32", BVSKind::kInteger, BVSInteger::kInt32},
    {L"Int64", BVSKind::kInteger, BVSInteger::kFull},
    {L"Int8", BVSKind::kInteger, BVSInteger::kInt8},
    {L"Integer", BVSKind::kInteger, BVSInteger::kFull},
    {L"Object", BVSKind::kReference, -1},
    {L"Pointer", BVSKind::kPointer, -1},
    {L"PointerReference", BVSKind::kPointerReference, -1},
    {L"Real", BVSKind::kReal, -1},
    {L"Reference", BVSKind::kReference, -1},
    {L"String", BVSKind::kString, -1},
    {L"Uint16", BVSKind::kInteger, BVSInteger::kUInt16},
    {L"Uint32", BVSKind::kInteger, BVSInteger::kUInt32},
    // Not among the integer type codes: the compiler creates uint64 variables by this name so
    // that they keep their 63-bit range.
    {L"Uint64", BVSKind::kInteger, BVSInteger::kUInt64},
    {L"Uint8", BVSKind::kInteger, BVSInteger::kUInt8},
};

// Range words of the narrow integer type codes 10 to 16.
const int64_t kNarrowRanges[] = {BVSInteger::kBoolean, BVSInteger::kInt8,   BVSInteger::kUInt8,
                                 BVSInteger::kInt16,   BVSInteger::kUInt16, BVSInteger::kInt32,
                                 BVSInteger::kUInt32};

// One factory serves many rows, so the name tells it which object to make. CreateSystemObject
// passes the row's own spelling, whatever letter case the script used.
BVSObject *CreatePlatform(BVSContext &context, const wchar_t *name) {
  return BVSRuntime::CreatePlatformObject(&context, name);
}
BVSObject *CreateBuffer(BVSContext &, const wchar_t *) { return new (std::nothrow) BVSBuffer(); }
BVSObject *CreateThread(BVSContext &context, const wchar_t *) {
  return new (std::nothrow) BVSThread(&context);
}
BVSObject *CreateGlobal(BVSContext &, const wchar_t *) { return new (std::nothrow) BVSGlobal(); }
BVSObject *CreateThreadEvent(BVSContext &, const wchar_t *) {
  return new (std::nothrow) BVSThreadEvent();
}
BVSObject *CreateThreadMutex(BVSContext &, const wchar_t *) {
  return new (std::nothrow) BVSThreadMutex();
}

// The factory is atomic because a subsystem may install it while another thread is creating
// objects. The names stay fixed, which keeps the sort order valid.
struct SystemClass {
  const wchar_t *name;
  std::atomic<BVSContext::SystemObjectFactory> factory;
};

// Sorted by folded name. Rows without a factory are filled in by the subsystems that build
// those objects.
SystemClass g_systemClasses[] = {
    {L"Buffer", &CreateBuffer},
    {L"File", nullptr},
    {L"Global", &CreateGlobal},
    {L"InputFilter", &CreatePlatform},
    {L"MessageSprite", &CreatePlatform},
    {L"ModelJoint", &CreatePlatform},
    {L"MovieSprite", &CreatePlatform},
    {L"ParticleModel", &CreatePlatform},
    {L"ParticleSprite", &CreatePlatform},
    {L"PolygonModel", &CreatePlatform},
    {L"RenderSprite", &CreatePlatform},
    {L"Resource", nullptr},
    {L"ResourceManager", &CreatePlatform},
    {L"Setup", &CreatePlatform},
    {L"Sprite", nullptr},
    {L"SuperSprite", &CreatePlatform},
    {L"Thread", &CreateThread},
    {L"ThreadEvent", &CreateThreadEvent},
    {L"ThreadMutex", &CreateThreadMutex},
    {L"ToneFilter", &CreatePlatform},
    {L"Window", &CreatePlatform},
};

// Asked last by CreateSystemObject, for a name that no other source has turned into an object.
std::atomic<BVSContext::SystemObjectFactory> g_windowFactory{nullptr};

// Nesting of type objects (a class with a member of its own class never ends).
constexpr uint32_t kMaxCreationDepth = 256;

}  // namespace

// The failure that CreateObjectFromType gives when 256 creations are already open inside one
// another.
const char BVSContext::kTypeNestingTooDeep[] = "型情報の入れ子が深すぎます。";

// Sets the factory of a row that already exists and gives false for other names; it can't add a
// class. A later call replaces an earlier factory, built-in ones included, and null leaves the
// class without one.
bool BVSContext::InstallSystemObjectFactory(const wchar_t *name, SystemObjectFactory factory) {
  SystemClass *row = FindFolded(g_systemClasses, name);
  if (row == nullptr) return false;
  row->factory.store(factory);
  return true;
}

void BVSContext::InstallWindowObjectFactory(SystemObjectFactory factory) {
  g_windowFactory.store(factory);
}

// Tries the kind code first, then system objects and the image's classes, then a function that
// looks like a constructor. The constructor is never run here: its address goes to the caller, as
// CreateFromStructureType shows. Null means that nothing matched or memory ran out.
BVSObject *BVSContext::CreateObject(uint32_t kind, const wchar_t *typeName, int32_t *constructor) {
  // Set before anything else, so each return without a constructor leaves -1.
  if (constructor != nullptr) *constructor = -1;
  int64_t range = -1;
  // Kind 0 means "by name". "Boolean" becomes kInteger with the kBoolean range and goes on through
  // the switch. As this comes first, a built-in name wins over an image class of the same name.
  if (kind == 0) {
    const BuiltInType *type = FindFolded(kBuiltInTypes, typeName);
    if (type != nullptr) {
      kind = type->kind;
      range = type->range;
    }
  }
  switch (kind) {
    case BVSKind::kReference:
      return NewTemporary(BVSKind::kReference);
    case BVSKind::kArray:
      return new (std::nothrow) BVSArray();
    case BVSKind::kHash:
      return new (std::nothrow) BVSHash();
    case BVSKind::kInteger:
    case 7:
      // The range is still -1 when the caller gave a code instead of a name.
      return BVSInteger::Create(this, 0, range);
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
      // The order of kNarrowRanges is bound to these codes: kind 13 takes index 3, kInt16.
      return BVSInteger::Create(this, 0, kNarrowRanges[kind - 10]);
    case BVSKind::kReal:
    case BVSReal::kFloat:
    case BVSReal::kDouble:
      return BVSReal::Create(this, 0.0);
    case BVSKind::kString:
      return NewTemporary(BVSKind::kString);
    case BVSKind::kPointer: {
      auto *pointer = static_cast<BVSPointer *>(NewTemporary(BVSKind::kPointer));
      // The offset is set here instead of counting on what NewTemporary returns.
      if (pointer != nullptr) pointer->SetByteOffset(0);
      return pointer;
    }
    case BVSKind::kPointerReference: {
      auto *pointer = static_cast<BVSPointerReference *>(NewTemporary(kind));
      if (pointer != nullptr) {
        pointer->SetByteOffset(0);
        pointer->SetElementType(0);
      }
      return pointer;
    }
    default:
      break;
  }
  if (BVSObject *object = CreateSystemObject(typeName)) return object;
  if (image == nullptr || typeName == nullptr) return nullptr;
  // A constructor is a function named after its type twice, so type Foo needs a function Foo::Foo
  // in the image.
  const std::wstring constructorName = std::wstring(typeName) + L"::" + typeName;
  const FunctionEntry *entry = image->FindFunction(constructorName.c_str());
  if (entry == nullptr) return nullptr;
  // This structure is built from the type name alone, without class information or members made
  // from it.
  auto *structure = new (std::nothrow) BVSStructure(FindNamedString(typeName));
  if (structure != nullptr && constructor != nullptr) {
    *constructor = static_cast<int32_t>(entry->entry.address);
  }
  return structure;
}

// An enumeration's object is one of its first parent's type: with Int32 as that parent, an integer
// with the kInt32 range. A parent that is an enumeration too leads back here through CreateObject,
// one step up. Without a usable parent the result is a plain reference.
BVSObject *BVSContext::CreateEnumerationObject(BVSClassInfo *info) {
  if (info->ParentClasses.GetLength() != 0) {
    const BVSClassInfo::ParentClass *parent = info->ParentClasses.GetAt(0);
    if (parent != nullptr && parent->Class != nullptr) {
      return CreateObject(0, parent->Class->FullName.GetText(), nullptr);
    }
  }
  return NewTemporary(BVSKind::kReference);
}

// The sources are asked in a fixed order: the system class table, the image's classes, the
// extended creator, plug-in modules and the window factory. A match in the first two is final even
// when it yields null; the later ones pass the name on until one of them makes an object.
BVSObject *BVSContext::CreateSystemObject(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  if (SystemClass *row = FindFolded(g_systemClasses, name)) {
    const SystemObjectFactory factory = row->factory.load();
    // A row still without a factory ends the search, so "File" gives null until its factory is
    // installed, even if a plug-in module could make one.
    return factory != nullptr ? factory(*this, row->name) : nullptr;
  }
  if (image != nullptr) {
    if (BVSClassInfo *info = image->FindClassInfo(name)) {
      // Enumerations are sorted out before native classes and structures, since their object takes
      // its form from the parent and not from the class itself.
      if ((info->Flags & BVSClassInfo::kEnumeration) != 0) return CreateEnumerationObject(info);
      if (info->IsNativeClass()) return BVSRuntime::CreatePlatformObject(this, name);
      return CreateStructureObject(info);
    }
  }
  using ExtendedObjectCreator = BVSObject *(*)(BVSContext * context, const wchar_t *name);
  // Looked up once for the whole process, on the first call that gets this far. A null result is
  // remembered as well, so a function registered later isn't noticed.
  static const auto extended =
      reinterpret_cast<ExtendedObjectCreator>(FindProgramFunction(L"bvs_CreateExtendedObject"));
  if (extended != nullptr) {
    if (BVSObject *object = extended(this, name)) return object;
  }
  if (BVSObject *object = CreatePluginModuleObject(name)) return object;
  const SystemObjectFactory windows = g_windowFactory.load();
  return windows != nullptr ? windows(*this, name) : nullptr;
}

// Modules are asked in the order the environment lists them, and the first one to give a usable
// object wins.
BVSObject *BVSContext::CreatePluginModuleObject(const wchar_t *name) {
  BVSMovena2::EnvironmentVM *environment = image != nullptr ? image->GetEnvironmentVM() : nullptr;
  if (environment == nullptr) return nullptr;
  for (const BVSMovena2::PluginModuleEntry &module : environment->GetPluginModules()) {
    if (module.description == nullptr || module.description->createObject == nullptr) continue;
    // Asking for the handle builds the context's callback table if this is its first use, so the
    // module can call back into the context while it creates the object.
    void *native = module.description->createObject(
        reinterpret_cast<void **>(GetPluginContextHandle()), name);
    if (native == nullptr) continue;
    // A handle with no object behind it counts as no answer, and the next module is asked.
    if (BVSObject *owner = BVSPlugin::ObjectOf(static_cast<BVS_OBJECT *>(native))) return owner;
  }
  return nullptr;
}

// For callers that already hold the class record. Enumerations and script classes are made from it
// directly; a native class goes back through CreateObject by its full name.
BVSObject *BVSContext::CreateClassObject(BVSClassInfo *info) {
  if (info == nullptr) return nullptr;
  if ((info->Flags & BVSClassInfo::kEnumeration) != 0) return CreateEnumerationObject(info);
  if (info->IsNativeClass()) return CreateObject(0, info->FullName.GetText(), nullptr);
  return CreateStructureObject(info);
}

// Takes the cheapest way that fits: a kept structure with its integer members still in place, then
// a spare one whose members are made again, then a new one. Naked classes branch off before that,
// as their data is a block of bytes instead of member objects. Null for native classes, for
// classes flagged kNoStructure and on failure.
BVSObject *BVSContext::CreateStructureObject(BVSClassInfo *info) {
  if (info == nullptr || info->IsNativeClass() || (info->Flags & BVSClassInfo::kNoStructure) != 0) {
    return nullptr;
  }
  if (info->IsNaked()) return CreateNakedStructure(info);
  if (BVSObject *kept = TakeKeptStructure(info)) return kept;
  // False accepts any spare of this class, including those TakeKeptStructure has just turned down,
  // because InitializeStructure fills in the members next.
  BVSStructure *structure = TakeSpareStructure(info, false);
  if (structure == nullptr) structure = new (std::nothrow) BVSStructure(info);
  if (structure == nullptr) return nullptr;
  if (InitializeStructure(structure, info) != 0) {
    // Members made before the failure are in the structure's list, so the half-filled structure is
    // dropped as a whole.
    delete structure;
    return nullptr;
  }
  return structure;
}

// Out of line: the usual take, of the one kept last, saves no registers for the search.
[[gnu::noinline]] BVSStructure *BVSContext::TakeSpareStructure(const BVSClassInfo *info, bool integerMembers) {
  // Searches from the one kept last. The test comes before the decrement, so the unsigned index
  // stops at 0 without wrapping and an empty list makes no pass.
  for (uint32_t i = spareStructureCount_; i-- > 0;) {
    BVSStructure *structure = spareStructures_[i];
    if (structure->GetClassInfo() != info || (integerMembers && !structure->KeptIntegerMembers())) continue;
    // Closes the gap and keeps the order: taking B from [A, B, C] moves C to slot 1, clears slot 2
    // and leaves a count of 2.
    for (uint32_t j = i + 1; j < spareStructureCount_; ++j) spareStructures_[j - 1] = spareStructures_[j];
    spareStructures_[--spareStructureCount_] = nullptr;
    return structure;
  }
  return nullptr;
}

// Returns a structure whose integer members only need resetting, which spares InitializeStructure.
// Null isn't an error; it sends CreateStructureObject on to its slower ways.
BVSObject *BVSContext::TakeKeptStructure(const BVSClassInfo *info) {
  if (spareStructureCount_ == 0) return nullptr;
  // Mostly the one kept last: a body's object declared first is let go last.
  BVSStructure *structure = spareStructures_[spareStructureCount_ - 1];
  if (structure->GetClassInfo() == info) {
    // KeptIntegerMembers, told in line; one of the class without them is made again by
    // CreateStructureObject (a body's objects of one class are all kept alike).
    const uint32_t members = structure->GetCount();
    // A differing count means that the members weren't kept. A class with no members is turned
    // down too. The structure stays in the list, where the next step of CreateStructureObject can
    // take it.
    if (members == 0 || members != info->MemberTypes.GetLength()) return nullptr;
    spareStructures_[--spareStructureCount_] = nullptr;
  } else if ((structure = TakeSpareStructure(info, true)) == nullptr) {
    return nullptr;
  }
  // InitializeStructure is skipped on this path, so the type name is set here, and the members
  // from the earlier use are reset instead of made anew.
  structure->SetTypeName(info->FullName.GetText());
  structure->ResetIntegerMembers();
  return structure;
}

// True means that the context now owns the structure. False means that all kKeptStructures slots
// are full: the structure is untouched and still the caller's to delete.
bool BVSContext::KeepSpareStructure(BVSStructure *structure, bool integerMembers) {
  if (spareStructureCount_ == kKeptStructures) return false;
  structure->EmptyCheckedForReuse(this, integerMembers);
  spareStructures_[spareStructureCount_++] = structure;
  return true;
}

// Deletes the spares from the last to the first and leaves each slot null and the count at 0, so
// calling it again does nothing.
void BVSContext::DropSpareStructure() {
  while (spareStructureCount_ != 0) {
    delete spareStructures_[--spareStructureCount_];
    spareStructures_[spareStructureCount_] = nullptr;
  }
}

// Gives 0 on success and 1 on any failure. After a failure the structure may be partly filled, and
// both callers delete it. Member i is made from entry i of MemberTypes, so the order of the
// elements follows the class.
int32_t BVSContext::InitializeStructure(BVSStructure *structure, BVSClassInfo *info) {
  structure->SetClassInfo(info);
  structure->SetTypeName(info->FullName.GetText());
  const uint32_t count = info->MemberTypes.GetLength();
  ObjectList &elements = structure->Elements();
  if (!elements.Reserve(count)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    const BVSTypeInfo *type = info->MemberTypes.GetAt(i);
    if (type == nullptr || type->TypeObject == nullptr) return 1;
    BVSObject *member = nullptr;
    // Both tests are needed: CreateObjectFromType can return null, meaning no failure text, and
    // still leave the member null when memory runs out. The text itself is dropped, as only 1 is
    // passed on.
    if (CreateObjectFromType(&member, type->TypeObject) != nullptr || member == nullptr) return 1;
    if (!elements.SetAt(i, member)) {
      // The list didn't take the member, so it is still owned here.
      delete member;
      return 1;
    }
  }
  return 0;
}

// Guards the recursion. A class A with a member of class A comes back here through
// InitializeStructure again and again, and the call that finds 256 already open is refused. The
// outer levels then fail in turn, and the script sees the class creation failure instead of the
// nesting text.
const char *BVSContext::CreateObjectFromType(BVSObject **out, BVSObject *type) {
  *out = nullptr;
  if (type == nullptr) return kVoidObject;
  if (creationDepth_ >= kMaxCreationDepth) return kTypeNestingTooDeep;
  // Nothing returns between the two changes of the depth, so it is back at its old value after a
  // failure as well.
  ++creationDepth_;
  const char *result = CreateFromTypeObject(out, type);
  --creationDepth_;
  return result;
}

// Gives a container its own element template, made fresh from the type's one and not shared with
// it. A container type without an element type is valid and simply gets no template.
template <class Container>
const char *BVSContext::CreateElementType(Container &container, BVSObject *elementType) {
  if (elementType == nullptr) return nullptr;
  BVSObject *element = nullptr;
  if (const char *failure = CreateObjectFromType(&element, elementType)) return failure;
  container.SetTemplate(element);
  return nullptr;
}

// The type object serves as a pattern for a new object of its kind. A null result with a null *out
// means that memory ran out; kinds outside this switch, such as kPointerReference, give
// kInvalidTypeInfo.
const char *BVSContext::CreateFromTypeObject(BVSObject **out, BVSObject *type) {
  switch (type->GetKind()) {
    case BVSKind::kByName:
      return CreateFromStructureType(out, type);
    case BVSKind::kReference:
      *out = new (std::nothrow) BVSReference();
      return nullptr;
    case BVSKind::kArray: {
      auto *source = static_cast<BVSArray *>(type);
      // Held by a unique_ptr so that a failure while making the element template frees the array
      // too.
      std::unique_ptr<BVSArray> array(new (std::nothrow) BVSArray());
      if (array == nullptr) return nullptr;
      if (const char *failure = CreateElementType(*array, source->GetTemplate())) return failure;
      array->SetDeclaredSize(source->GetDeclaredSize());
      // Besides its template and declared size, an array takes over elements of the type object.
      // The hash below takes only the template.
      array->AppendArray(source, 0, -1);
      *out = array.release();
      return nullptr;
    }
    case BVSKind::kHash: {
      std::unique_ptr<BVSHash> hash(new (std::nothrow) BVSHash());
      if (hash == nullptr) return nullptr;
      const char *failure = CreateElementType(*hash, static_cast<BVSHash *>(type)->GetTemplate());
      if (failure != nullptr) return failure;
      *out = hash.release();
      return nullptr;
    }
    case BVSKind::kInteger: {
      // From the pool, as every other Integer: a class object's members, made on each pass of
      // a loop that declares the object, go back there when it goes.
      // (A new one as before when the pool is empty, refused past the script heap's limit.)
      auto *source = static_cast<BVSInteger *>(type);
      auto *integer = static_cast<BVSInteger *>(NewTemporary(BVSKind::kInteger));
      // The type's value becomes the starting value and its mask the range. If no integer was to
      // be had, *out is null and the caller sees that.
      if (integer != nullptr) integer->Set(source->GetValue(), source->GetMask());
      *out = integer;
      return nullptr;
    }
    case BVSKind::kReal:
      *out = new (std::nothrow) BVSReal(static_cast<BVSReal *>(type)->GetValue(), BVSReal::kPlain);
      return nullptr;
    case BVSKind::kString:
      *out = new (std::nothrow) BVSString(static_cast<BVSString *>(type)->GetText());
      return nullptr;
    // Nothing is copied from the type's pointer, unlike the numbers and strings above.
    case BVSKind::kPointer:
      *out = new (std::nothrow) BVSPointer();
      return nullptr;
    default:
      return kInvalidTypeInfo;
  }
}

// Script classes are made from their class record. Everything else is looked up by name, and only
// on that path is a constructor run.
const char *BVSContext::CreateFromStructureType(BVSObject **out, BVSObject *type) {
  const wchar_t *typeName = type->GetTypeName();
  BVSClassInfo *info = type->GetClassInfo();
  // Used only as a test that the type object really is a structure; it isn't read afterwards.
  auto *structure = static_cast<BVSStructure *>(type->DynamicCast(&BVSStructure::kClassRecord));
  if (structure != nullptr && info != nullptr && !info->IsNativeClass()) {
    *out = CreateClassObject(info);
    if (*out != nullptr) return nullptr;
    return SetErrorText((BVSContextText::ToUtf8(typeName) + kClassCreationFailed).c_str());
  }
  int32_t constructor = -1;
  BVSObject *object = CreateObject(0, typeName, &constructor);
  if (object == nullptr) {
    return SetErrorText((BVSContextText::ToUtf8(typeName) + kObjectCreationFailed).c_str());
  }
  *out = object;
  // -1 is CreateObject's sign for no constructor, so the object is ready as it is.
  if (constructor == -1) return nullptr;
  auto *self = new (std::nothrow) BVSReference();
  if (self == nullptr) return nullptr;
  // The constructor reaches the new object through this reference, its only argument.
  self->SetReference(object, nullptr);
  ObjectList constructorArguments;
  constructorArguments.Add(self);
  const char *result = CallFunction(static_cast<uint32_t>(constructor), constructorArguments);
  // The reference was made here and is deleted here, while BVSPIContextTable::CallFunction clears
  // its list without deleting because those objects belong to the plug-in.
  constructorArguments.DeleteAll();
  return result;
}

// An unknown class gives a structure that has just the name and no members. A known one is always
// built new: unlike CreateStructureObject, this neither takes spares nor treats naked classes
// apart.
BVSStructure *BVSContext::CreateStructureOrEmpty(const wchar_t *name) {
  BVSClassInfo *info = image != nullptr ? image->FindClassInfo(name) : nullptr;
  if (info == nullptr) return new (std::nothrow) BVSStructure(name);
  if (info->IsNativeClass() || (info->Flags & BVSClassInfo::kNoStructure) != 0) return nullptr;
  auto *structure = new (std::nothrow) BVSStructure(info);
  if (structure == nullptr) return nullptr;
  if (InitializeStructure(structure, info) != 0) {
    delete structure;
    return nullptr;
  }
  return structure;
}

// A naked instance is a byte buffer that starts as a copy of InstanceSize bytes of the image's
// code, taken from InitialImageAddress.
BVSObject *BVSContext::CreateNakedStructure(BVSClassInfo *info) {
  // Must come before the cast, which would turn a negative size into a huge one.
  if (info->InstanceSize < 0) return nullptr;
  const auto size = static_cast<uint32_t>(info->InstanceSize);
  const uint32_t start = info->InitialImageAddress;
  // Written as a subtraction because start + size could overflow. With a code length of 1000 and a
  // start of 900, a size of 100 just fits and 101 is refused.
  if (image == nullptr || start > image->GetCodeLength() || image->GetCodeLength() - start < size) {
    return nullptr;
  }
  auto *structure = new (std::nothrow) BVSBufferStructure(info);
  if (structure == nullptr) return nullptr;
  if (structure->Resize(size, 0) != 0) {
    delete structure;
    return nullptr;
  }
  // With a size of 0 there is nothing to copy, and the buffer's data pointer isn't passed to
  // memcpy.
  if (size != 0) std::memcpy(structure->GetData(), image->GetCodeStart() + start, size);
  return structure;
}

BVSStructureInterface *BVSContext::CreateStructure(BVSClassInfo *info) {
  return StructureInterfaceOf(CreateStructureObject(info));
}

// If the image knows the name, its class alone decides, and a failure there isn't replaced by a
// dynamic structure. The dynamic one is for unknown names and for a context without an image.
BVSStructureInterface *BVSContext::CreateStructureByName(const wchar_t *name) {
  if (image != nullptr) {
    if (BVSClassInfo *info = image->FindClassInfo(name)) return CreateStructure(info);
  }
  return StructureInterfaceOf(new (std::nothrow) BVSStructure(name));
}
