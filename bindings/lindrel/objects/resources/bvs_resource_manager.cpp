/*
 * Loads a skin, turns its table entries into script elements and answers the script's method
 * calls. LoadSkin does the main work: LoadSkinFile opens a path and hands it the stream, and
 * Deserialize reloads from a saved path through LoadSkinFile. Elements, skin_ and skinPath_ belong
 * to one load, so a load clears all three first and a failed one leaves the manager empty. A
 * script call is first resolved to an index, then InvokeMemberFunction runs it and pushes an
 * integer status. CreateFormPage also needs a builder installed beforehand.
 */
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"

#include <SDL3/SDL_timer.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

#include "base/bsl_file_object.h"
#include "common/movenaglx/sprite/skin/mglx_skin_manager.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/strings/stored_text.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_resource_arguments.h"
#include "system/file/file_metrics.h"
#include "system/file/s_bsl_file_interface.h"
#include "system/platform/port_log.h"
#include "lindrel/runtime/objects/script_type_part.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSResourceManager, "BVSResourceManager", BVSGlobal)

const char BVSResourceManager::kUnknownMethod[] = "Unknown ResourceManager method";
const char BVSResourceManager::kInvalidMethodIndex[] = "Invalid ResourceManager method index";
const char BVSResourceManager::kFormPageNeedsSprite[] = "CreateFormPage requires a Sprite";
const char BVSResourceManager::kEmptyMemberName[] = "Empty ResourceManager member name";
const char BVSResourceManager::kStreamSkinNotSaved[] =
    "Cannot save a skin loaded from a stream without a reopenable source";

namespace {

// Shared by all managers in the process. While it is null, CreateFormPage pushes -1 instead of
// building a page.
std::atomic<BVSResourceManager::FormPageBuilder> g_formPageBuilder{nullptr};

const char *ManagerCode(int32_t code) { return BVSContext::ResultCode(code); }

// The skin manager with its resource table open for listing, in the skin's order.
class ScriptSkinManager : public MovenaGL::MGLSkinManager {
 public:
  uint32_t CountEntries() const { return resources_.GetCount(); }
  // The name as the game's text of its characters (the table keeps it as UTF-16); false for
  // an entry without a name.
  bool EntryName(uint32_t index, std::wstring &name) const {
    auto *entry = resources_.GetEntryAt(index);
    if (entry == nullptr || entry->name.IsNull()) return false;
    name = BVSRuntime::CharactersOfStoredText(entry->name);
    return true;
  }
  SSystem::SObject *EntryObject(uint32_t index) const {
    auto *entry = resources_.GetEntryAt(index);
    return entry != nullptr ? entry->object : nullptr;
  }
};

// The pushed integer is the script's result; the returned pointer only tells whether the call
// itself worked, so null here means the value was pushed.
const char *PushManagerInteger(BVSContextServices *context, int64_t value) {
  BVSInteger *integer = BVSInteger::Create(context, value, BVSInteger::kFull);
  if (integer == nullptr) return ManagerCode(1);
  context->PushObject(integer);
  return nullptr;
}

// A result code travels as a small number inside the pointer, so code -1 reaches the script as -1.
// A real message text has no such number and becomes 1, and null becomes 0.
int64_t ManagerStatus(const char *result) {
  if (result == nullptr) return 0;
  if (BVSContext::IsResultCode(result)) return reinterpret_cast<intptr_t>(result);
  return 1;
}

}  // namespace

void BVSResourceManager::InstallFormPageBuilder(FormPageBuilder builder) { g_formPageBuilder.store(builder); }

BVSResourceManager::BVSResourceManager() = default;

// Drops only the manager's share of the skin; resources and sprites that hold a share keep it
// alive.
BVSResourceManager::~BVSResourceManager() {
  skinPath_ = EWideString();
  skin_.reset();
}

const wchar_t *BVSResourceManager::GetTypeName() const { return L"ResourceManager"; }

BVSObject *BVSResourceManager::IsTypeOf(const wchar_t *name) {
  if (name == nullptr) return nullptr;
  return std::wcscmp(name, L"ResourceManager") == 0 || std::wcscmp(name, GetTypeName()) == 0 ? this : nullptr;
}

// The copy starts empty: skin, path and elements are not carried over. Null when memory runs out.
BVSObject *BVSResourceManager::Duplicate() { return new (std::nothrow) BVSResourceManager(); }

void BVSResourceManager::ClearSkin() {
  DeleteContents();
  skin_.reset();
  skinPath_ = EWideString();
}

// Elements are added one by one while skin_ is still null, and each failure after the first
// ClearSkin either happens before an element exists or clears again, so no half-filled manager
// remains.
const char *BVSResourceManager::LoadSkin(BSLFileObject *stream) {
  kestrin::platform::sdl::ReportStartupIO("skin_begin", nullptr);
  const uint64_t started = SDL_GetTicksNS();
  ClearSkin();
  // Loading works on a duplicate, so the caller's stream object stays the caller's; LoadSkinFile
  // deletes its own after the call.
  BSLFileObject *copy = stream != nullptr ? stream->Duplicate() : nullptr;
  if (copy == nullptr) return ManagerCode(1);
  SBSLFileInterface source(copy, true);
  auto skin = std::make_shared<ScriptSkinManager>();
  if (skin->LoadSkin(&source, true) != 0) return ManagerCode(1);
  // Each resource gets this untyped share, which lets it keep the skin alive without knowing its
  // type.
  const std::shared_ptr<void> owner = skin;
  for (uint32_t i = 0; i < skin->CountEntries(); ++i) {
    std::wstring characters;
    // An entry without a name is still added, with a null name, so it keeps its place in the
    // skin's order.
    const wchar_t *name = skin->EntryName(i, characters) ? characters.c_str() : nullptr;
    auto resource = std::make_unique<BVSResource>();
    if (resource->AttachSkinResource(skin->EntryObject(i), owner) != nullptr) {
      kestrin::platform::sdl::LogMessage(4, "LegacyLindrel", "Unsupported skin resource: %ls",
                                         name != nullptr ? name : L"");
      resource.reset();
      ClearSkin();
      return ManagerCode(-1);
    }
    // The list takes the resource over only when AddElement succeeds. Until release() below, the
    // unique_ptr still owns it and deletes it on the failure path.
    if (!AddElement(name, resource.get())) {
      ClearSkin();
      return ManagerCode(1);
    }
    resource.release();
  }
  // Both counts are read before the move, which leaves the local skin pointer null.
  const size_t resources = skin->CountEntries();
  const size_t forms = skin->GetPageCount();
  skin_ = std::move(skin);
  kestrin::platform::sdl::LogMessage(2, "KestrinVantle",
                                     "Legacy skin loaded: resources=%zu forms=%zu decode_attach_ms=%.1f", resources,
                                     forms, static_cast<double>(SDL_GetTicksNS() - started) / 1e6);
  kestrin::platform::sdl::ReportStartupIO("skin_end", nullptr);
  return nullptr;
}

// A path that cannot be opened also empties the manager, so the elements of an earlier skin do not
// outlive a failed change of skin.
const char *BVSResourceManager::LoadSkinFile(const wchar_t *path, BVSContextServices *context) {
  BVSContext *execution = BVSFile::ExecutionContextOf(context);
  kestrin::platform::sdl::ReportStartupIO("skin_open_begin", path);
  std::unique_ptr<BSLFileObject> file(execution != nullptr && path != nullptr ? execution->OpenFile(path, 18)
                                                                                : nullptr);
  kestrin::platform::sdl::ReportStartupIO("skin_open_end", path);
  if (file == nullptr) {
    ClearSkin();
    return ManagerCode(1);
  }
  // Taken before LoadSkin because that call clears skinPath_, and the caller may have passed the
  // text of that very member.
  const EWideString name(path);
  const char *result = LoadSkin(file.get());
  // LoadSkin leaves the path empty, so it is set only here, after success. A skin loaded straight
  // from a stream therefore has no path, which Serialize relies on.
  if (result == nullptr) skinPath_ = name;
  return result;
}

// The base lookup returns null when it finds the name. Otherwise an empty resource is added under
// that name and the lookup is repeated to fill in the index; later lookups find the added element
// and do not log again.
const char *BVSResourceManager::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  if (BVSGlobal::ResolveElementName(elementIndex, name) == nullptr) return nullptr;
  if (name == nullptr || name[0] == 0) return kEmptyMemberName;
  kestrin::platform::sdl::LogMessage(3, "KestrinVantle", "The skin has no resource %ls; the game gets an empty resource",
                                     name);
  auto *empty = new (std::nothrow) BVSResource();
  if (empty == nullptr || !AddElement(name, empty)) {
    delete empty;
    return kOutOfRange;
  }
  return BVSGlobal::ResolveElementName(elementIndex, name);
}

const char *BVSResourceManager::ResolveMemberFunction(BVSContextServices *, int32_t *functionIndex,
                                                      const wchar_t *name) {
  // The order must match the Method enum, since the position found here is the index that
  // InvokeMemberFunction switches on.
  static const wchar_t *const kNames[] = {L"LoadResource", L"DeleteContents", L"CreateFormPage"};
  for (int32_t i = 0; name != nullptr && i < 3; ++i) {
    if (std::wcscmp(kNames[i], name) == 0) {
      *functionIndex = i;
      return nullptr;
    }
  }
  return kUnknownMethod;
}

const char *BVSResourceManager::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                                     ObjectList &arguments) {
  // The counts include slot 0, as the script's own arguments start at index 1: LoadResource has
  // one, so it wants 2, and CreateFormPage has two, so it wants 3.
  const uint32_t wanted = functionIndex == kLoadResource ? 2 : functionIndex == kDeleteContents ? 1 : 3;
  if (arguments.count != wanted) return BVSMessage::kArgumentCount;
  if (functionIndex < 0 || functionIndex > kCreateFormPage) return kInvalidMethodIndex;
  switch (functionIndex) {
    case kLoadResource: {
      auto *file = AsScriptNative<BVSFile>(arguments.GetAt(1), L"File");
      // A File object with an open stream is loaded from that stream; any other argument is read
      // as a path string.
      if (file != nullptr && file->GetCurrentStream() != nullptr) {
        return PushManagerInteger(context, ManagerStatus(LoadSkin(file->GetCurrentStream())));
      }
      EWideString path;
      if (const char *failure = context->GetStringArgument(path, arguments, 1, nullptr)) return failure;
      return PushManagerInteger(context, ManagerStatus(LoadSkinFile(path.GetText() != nullptr ? path.GetText() : L"",
                                                                    context)));
    }
    case kDeleteContents:
      ClearSkin();
      return PushManagerInteger(context, 0);
    default: {
      // An instance of a script class derived from Sprite stands for its Sprite part.
      BVSObject *sprite = BVSSpriteObjects::AsScriptSprite(arguments.GetAt(1));
      if (sprite == nullptr) return kFormPageNeedsSprite;
      EWideString form;
      if (const char *failure = context->GetStringArgument(form, arguments, 2, nullptr)) return failure;
      const FormPageBuilder builder = g_formPageBuilder.load();
      if (builder == nullptr) return PushManagerInteger(context, -1);
      return PushManagerInteger(
          context, builder(sprite, skin_, form.GetText() != nullptr ? form.GetText() : L"", this));
    }
  }
}

const char *BVSResourceManager::Serialize(BSLFileObject *file, BVSContextServices *) {
  // Reloading goes by path alone, so a skin without one is refused. With no skin at all, the empty
  // path is written and Deserialize reads it as an empty manager.
  if (skin_ != nullptr && skinPath_.GetLength() == 0) return kStreamSkinNotSaved;
  return file->WriteWideString(skinPath_) ? nullptr : ManagerCode(1);
}

const char *BVSResourceManager::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  EWideString path;
  // A failed read returns before anything is cleared, so the current skin stays.
  if (!file->ReadWideString(path)) return ManagerCode(1);
  if (path.GetLength() != 0) return LoadSkinFile(path.GetText(), context);
  ClearSkin();
  return nullptr;
}
