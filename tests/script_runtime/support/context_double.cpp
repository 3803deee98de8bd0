#include "tests/script_runtime/support/context_double.h"

#include <cstdlib>
#include <filesystem>

#include "base/bsl_file_object.h"
#include "base/e_wide_string.h"
#include "base/saved_object_text.h"
#include "script/runtime/buffers/bvs_buffer.h"
#include "script/runtime/containers/bvs_array.h"
#include "script/runtime/containers/bvs_hash.h"
#include "script/runtime/numbers/bvs_integer.h"
#include "script/runtime/numbers/bvs_real.h"
#include "script/runtime/pointers/bvs_pointer_reference.h"
#include "script/runtime/references/bvs_reference.h"
#include "script/runtime/setup/object_link_lock.h"
#include "script/runtime/setup/script_runtime.h"
#include "script/runtime/strings/bvs_string.h"
#include "script/vm/core/runtime.h"
#include "system/platform/system_paths.h"
#include "system/platform/system_start.h"

TestContainer::~TestContainer() { elements.DeleteAll(); }

BVSObject *TestContainer::GetElementAt(int32_t index) {
  return index >= 0 ? elements.GetAt(static_cast<uint32_t>(index)) : nullptr;
}

BVSObject *TestContainer::SetElementAt(int32_t index, BVSObject *value) {
  if (index < 0 || !elements.SetAt(static_cast<uint32_t>(index), value)) return nullptr;
  return value;
}

void TestContainer::LinkChildren() {
  for (uint32_t i = 0; i < elements.count; ++i) {
    if (elements.items[i] == nullptr) continue;
    elements.items[i]->LinkChildren();
    elements.items[i]->SetParent(this, static_cast<int32_t>(i));
  }
}

ContextDouble::ContextDouble(bool withDiscRoot) {
  char pattern[] = "/tmp/script_runtime_test_XXXXXX";
  root_ = mkdtemp(pattern);
  SSystem::SystemPaths paths;
  paths.storage_root = root_ + "/storage";
  paths.local_root = root_ + "/local";
  paths.game_root = root_ + "/game";
  if (withDiscRoot) paths.disc_root = root_ + "/disc";
  for (const std::string &folder : {paths.storage_root, paths.local_root, paths.game_root,
                                    root_ + "/disc"}) {
    std::filesystem::create_directories(folder);
  }
  ownsSystem_ = BVSMovena2::Runtime().startCount.load() == 0;
  if (ownsSystem_) SSystem::ConfigureSystemPaths(paths);
  BVSRuntime::InitializeScriptRuntime(nullptr, nullptr);
  BVSRuntime::EnableObjectLinkMutex(true);
  waitAbortEvent.kind = 0;
  stateEvent.kind = 0;
  stateEvent.manualReset = 0;
}

ContextDouble::~ContextDouble() {
  stack.elements.DeleteAll();
  globals.elements.DeleteAll();
  arguments.elements.DeleteAll();
  for (auto &[kind, pool] : pools_) {
    for (BVSObject *object : pool) delete object;
  }
  BVSRuntime::FinalizeScriptRuntime();
  if (ownsSystem_) SSystem::Finalize();
  std::filesystem::remove_all(root_);
}

BVSObject *ContextDouble::TakeTemporary(int32_t kind) {
  auto &pool = pools_[kind];
  if (pool.empty()) return nullptr;
  BVSObject *object = pool.back();
  pool.pop_back();
  return object;
}

void ContextDouble::ReleaseTemporary(BVSObject *object) {
  if (object == nullptr) return;
  object->Recycle(this);
  if (!BVSKind::IsPooled(object->GetKind()) || pools_[object->GetKind()].size() >= kPoolLimit) {
    object->NotifyReferences(this);
    delete object;
    return;
  }
  {
    BVSRuntime::ObjectLinkLock lock;
    object->BVSObject::DetachReferences(object);
  }
  pools_[object->GetKind()].push_back(object);
}

void ContextDouble::PushObject(BVSObject *object) { stack.elements.Add(object); }

BVSObject *ContextDouble::Pop() {
  if (stack.elements.count == 0) return nullptr;
  BVSObject *top = stack.elements.items[--stack.elements.count];
  stack.elements.items[stack.elements.count] = nullptr;
  return top;
}

size_t ContextDouble::PoolSize(int32_t kind) const {
  auto it = pools_.find(kind);
  return it == pools_.end() ? 0 : it->second.size();
}

const char *ContextDouble::GetStringArgument(EWideString &out, const ObjectList &list,
                                             uint32_t number, const wchar_t *defaultText) {
  BVSObject *object = number < list.count ? FollowReferences(list.items[number]) : nullptr;
  if (object == nullptr) {
    out = defaultText != nullptr ? defaultText : L"";
    return nullptr;
  }
  if (object->ToString(&out) != nullptr) {
    return "文字列型引数に不正な型のオブジェクトが渡されました。";
  }
  return nullptr;
}

BVSObject *ContextDouble::CreateObject(const wchar_t *) { return nullptr; }

const char *ContextDouble::WriteObject(BSLFileObject *file, BVSObject *object) {
  if (object != nullptr) object->LinkChildren();
  const uint8_t kind = object != nullptr ? static_cast<uint8_t>(object->GetKind()) : 255;
  if (file->Write(&kind, 1) != 1) return "オブジェクトの保存に失敗しました。";
  if (object == nullptr) return nullptr;
  if (kind == 0 && !file->WriteWideString(EWideString(object->GetTypeName()))) {
    return "Object type name write failed";
  }
  return object->Serialize(file, this);
}

const char *ContextDouble::ReadObject(BSLFileObject *file, BVSObject **place) {
  *place = nullptr;
  uint8_t kind = 0;
  if (file->Read(&kind, 1) != 1) return "オブジェクトの読み込みに失敗しました。";
  BVSObject *object = nullptr;
  switch (kind) {
    case 255: return nullptr;
    case BVSKind::kReference: object = new BVSReference(); break;
    case BVSKind::kArray: object = new BVSArray(); break;
    case BVSKind::kHash: object = new BVSHash(); break;
    case BVSKind::kPointer: object = new BVSPointer(); break;
    case BVSKind::kBuffer: object = new BVSBuffer(); break;
    case BVSKind::kPointerReference: object = new BVSPointerReference(); break;
    case BVSKind::kInteger: object = new BVSInteger(); break;
    case BVSKind::kReal: object = new BVSReal(); break;
    case BVSKind::kString: object = new BVSString(); break;
    case BVSKind::kByName: {
      SavedObjectReader reader{file, 0};
      EWideString name = reader.ReadText();
      if (reader.error != 0) return "Object type name read failed";
      object = CreateObject(name.GetText());
      if (object == nullptr) return "オブジェクトを生成できませんでした。";
      break;
    }
    default: return "オブジェクトの型が不正です。";
  }
  if (const char *message = object->Deserialize(file, this)) {
    delete object;
    return message;
  }
  *place = object;
  return nullptr;
}

const wchar_t *ContextDouble::FindNamedString(const wchar_t *text) {
  auto &slot = named_[text != nullptr ? text : L""];
  if (!slot) slot = std::make_unique<std::wstring>(text != nullptr ? text : L"");
  return slot->c_str();
}

bool ContextDouble::ReadNakedStringZ(EWideString &, BVSObject *, uint32_t) { return false; }
bool ContextDouble::ReadNakedString(EWideString &, BVSObject *, uint32_t, uint32_t) {
  return false;
}
const char *ContextDouble::CallNativeByName(const wchar_t *, BVSObject *, uint32_t) {
  return "関数が見つかりません。";
}

BVSObject *ContextDouble::GetStorageRoot(int32_t storageClass) {
  switch (storageClass) {
    case 1: return &stack;
    case 3: return &globals;
    case 6: return &arguments;
    default: return nullptr;
  }
}

BVSMovena2::Object *ContextDouble::GetHeapEntry(int32_t storageClass, uint32_t index) {
  return storageClass == 7 && index < heap.size() ? heap[index] : nullptr;
}

int32_t ContextDouble::ObjectStackIndex(const BVSObject *object) {
  for (uint32_t i = 0; i < stack.elements.count; ++i) {
    if (stack.elements.items[i] == object) return static_cast<int32_t>(i);
  }
  return -1;
}

BVSContextServices::StopFields ContextDouble::GetStopFields() {
  return {&abortFlag, &processor, &waitAbortEvent, &stateEvent};
}
