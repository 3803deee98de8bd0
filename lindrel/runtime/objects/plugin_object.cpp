#include "lindrel/runtime/objects/plugin_object.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/objects/context_services.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSPIObject, "BVSPIObject", BVSObject)
BSL_IMPLEMENT_RUNTIME_CLASS(BVSPIFileInterface, "BVSPIFileInterface", BSLFileObject)

namespace {

// File-table entries over a program file object; 0 without a file.
uint32_t FileRead(BVS_FILE *self, void *buffer, uint32_t length) {
  return self->file != nullptr ? static_cast<uint32_t>(self->file->Read(buffer, length)) : 0;
}
uint32_t FileWrite(BVS_FILE *self, const void *buffer, uint32_t length) {
  return self->file != nullptr ? static_cast<uint32_t>(self->file->Write(buffer, length)) : 0;
}
uint64_t FileLength(BVS_FILE *self) { return self->file != nullptr ? self->file->GetLength() : 0; }
uint64_t FileSeek(BVS_FILE *self, int64_t offset, int32_t origin) {
  return self->file != nullptr ? self->file->Seek(offset, origin) : 0;
}
uint64_t FilePosition(BVS_FILE *self) {
  return self->file != nullptr ? self->file->GetPosition() : 0;
}
int32_t FileSetEnd(BVS_FILE *self) { return self->file != nullptr ? self->file->SetEndOfFile() : 0; }
uint64_t FileReserved(BVS_FILE *) { return 0; }
void FileRelease(BVS_FILE *self) {
  if (self == nullptr) return;
  if (self->owned != 0) delete self->file;
  delete self;
}
// A table lent for one entry call lives on the caller's stack: letting go of it lets go of its
// file (deleted when the plug-in took it over) and leaves the table for the caller to finish.
void LentFileRelease(BVS_FILE *self) {
  if (self == nullptr) return;
  if (self->owned != 0) delete self->file;
  self->file = nullptr;
  self->owned = 0;
}

// Defaults of a plug-in object's new table.
// As a program object's: a plug-in that lets go of its object deletes it (the destructor clears
// the owner word first, so the Release it calls in turn finds nothing more to delete).
void DefaultRelease(BVS_OBJECT *self) { delete BVSPlugin::ObjectOf(self); }
void *DefaultQueryInterface(BVS_OBJECT *self, const wchar_t *id) {
  if (InterfaceIdEquals(id, "BVS_OBJECT")) return self;
  if (InterfaceIdEquals(id, "BVSObject")) return BVSPlugin::ObjectOf(self);
  return nullptr;
}
const wchar_t *DefaultTypeName(BVS_OBJECT *) { return nullptr; }
BVS_OBJECT *DefaultIsTypeOf(BVS_OBJECT *, const wchar_t *) { return nullptr; }
BVS_OBJECT *DefaultDuplicate(BVS_OBJECT *) { return nullptr; }
const char *DefaultAssign(BVS_OBJECT *, void *, BVS_OBJECT *) { return "定義されていない代入操作です。"; }
const char *DefaultUnary(BVS_OBJECT *, void *, uint32_t) { return "定義されていない単項演算子です。"; }
const char *DefaultBinary(BVS_OBJECT *, void *, uint32_t, BVS_OBJECT *) {
  return "定義されていない二項演算子です。";
}
const char *DefaultCompare(BVS_OBJECT *, void *, int32_t *, uint32_t, BVS_OBJECT *) {
  return "定義されていない比較演算子です。";
}
const char *DefaultElementIndex(BVS_OBJECT *, int32_t *, int32_t) { return "定義されていない要素参照です。"; }
const char *DefaultElementName(BVS_OBJECT *, int32_t *, const wchar_t *) {
  return "定義されていない要素参照です。";
}
BVS_OBJECT *DefaultGetElement(BVS_OBJECT *, int32_t) { return nullptr; }
BVS_OBJECT *DefaultSetElement(BVS_OBJECT *, int32_t, BVS_OBJECT *) { return nullptr; }
const char *DefaultResolveMember(BVS_OBJECT *, void *, int32_t *, const wchar_t *) {
  return "定義されていないメンバ関数の呼び出しです。";
}
const char *DefaultInvokeMember(BVS_OBJECT *, void *, int32_t, BVS_OBJECT **, uint32_t) {
  return "定義されていないメンバ関数の呼び出しです。";
}
void DefaultLinkChildren(BVS_OBJECT *) {}
void DefaultNotify(BVS_OBJECT *, void *) {}
const char *DefaultCommit(BVS_OBJECT *, void *) { return nullptr; }
const char *DefaultSave(BVS_OBJECT *, BVS_FILE *, void *) { return nullptr; }
const char *DefaultDump(BVS_OBJECT *, BVS_FILE *, uint32_t, void *) { return nullptr; }

}  // namespace

namespace BVSPlugin {

BVSPluginBlock *CreateDefaultBlock(BVSObject *owner) {
  auto *block = static_cast<BVSPluginBlock *>(std::calloc(1, sizeof(BVSPluginBlock)));
  if (block == nullptr) return nullptr;
  block->owner = owner;
  BVS_OBJECT &t = block->table;
  t.Release = DefaultRelease;
  t.QueryInterface = DefaultQueryInterface;
  t.GetTypeName = DefaultTypeName;
  t.IsTypeOf = DefaultIsTypeOf;
  t.Duplicate = DefaultDuplicate;
  t.Assign = DefaultAssign;
  t.UnaryOperation = DefaultUnary;
  t.BinaryOperation = DefaultBinary;
  t.Compare = DefaultCompare;
  t.ResolveElementIndex = DefaultElementIndex;
  t.ResolveElementName = DefaultElementName;
  t.GetElementAt = DefaultGetElement;
  t.SetElementAt = DefaultSetElement;
  t.ResolveMemberFunction = DefaultResolveMember;
  t.InvokeMemberFunction = DefaultInvokeMember;
  t.LinkChildren = DefaultLinkChildren;
  t.NotifyReferences = DefaultNotify;
  t.CommitAllReference = DefaultCommit;
  t.Save = DefaultSave;
  t.Load = DefaultSave;
  t.DumpObject = DefaultDump;
  return block;
}

void FillFileTable(BVS_FILE &table, BSLFileObject *file, bool owned) {
  std::memset(&table, 0, sizeof table);
  table.Release = FileRelease;
  table.Read = FileRead;
  table.Write = FileWrite;
  table.GetLength = FileLength;
  table.Seek = FileSeek;
  table.GetPosition = FilePosition;
  table.SetEndOfFile = FileSetEnd;
  table.Reserved = FileReserved;
  table.file = file;
  table.owned = owned ? 1 : 0;
}

void FillLentFileTable(BVS_FILE &table, BSLFileObject *file) {
  FillFileTable(table, file, false);
  table.Release = LentFileRelease;
}

}  // namespace BVSPlugin

BVSPIObject::BVSPIObject() : BVSObject(BVSKind::kByName) {
  pluginInterface_ = BVSPlugin::CreateDefaultBlock(this);
}

BVSPIObject::~BVSPIObject() = default;  // the base clears the owner word, then calls Release

BVSPluginBlock *BVSPIObject::GetPluginInterface() {
  if (pluginInterface_ == nullptr) pluginInterface_ = BVSPlugin::CreateDefaultBlock(this);
  return pluginInterface_;
}

BVS_OBJECT *BVSPIObject::Table() {
  BVSPluginBlock *block = GetPluginInterface();
  return block != nullptr ? &block->table : nullptr;
}

void *BVSPIObject::ContextInterfaceFor(BVSContextServices *context) const {
  void *own = context != nullptr ? context->GetPluginContextInterface() : nullptr;
  return own != nullptr ? own : contextInterface_;
}

// Every call into the plug-in: a null table or entry, or anything thrown, gives `failed`.
#define BVS_PLUGIN_CALL(entry, failed, ...)                     \
  do {                                                          \
    BVS_OBJECT *table = Table();                                \
    if (table == nullptr || table->entry == nullptr) return failed; \
    try {                                                       \
      return table->entry(table, ##__VA_ARGS__);                \
    } catch (...) {                                             \
      return failed;                                            \
    }                                                           \
  } while (0)

const wchar_t *BVSPIObject::GetTypeName() const {
  auto *self = const_cast<BVSPIObject *>(this);
  BVS_OBJECT *table = self->Table();
  if (table == nullptr || table->GetTypeName == nullptr) return nullptr;
  try {
    return table->GetTypeName(table);
  } catch (...) {
    return nullptr;
  }
}

BVSObject *BVSPIObject::IsTypeOf(const wchar_t *name) {
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->IsTypeOf == nullptr) return nullptr;
  try {
    return BVSPlugin::ObjectOf(table->IsTypeOf(table, name));
  } catch (...) {
    return nullptr;
  }
}

BVSObject *BVSPIObject::Duplicate() {
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->Duplicate == nullptr) return nullptr;
  try {
    return BVSPlugin::ObjectOf(table->Duplicate(table));
  } catch (...) {
    return nullptr;
  }
}

const char *BVSPIObject::Assign(BVSContextServices *context, BVSObject *source) {
  BVS_PLUGIN_CALL(Assign, "代入操作中にプラグインでエラーが発生しました。", ContextInterfaceFor(context),
                  BVSPlugin::InterfaceOf(source));
}
const char *BVSPIObject::UnaryOperation(BVSContextServices *context, uint32_t code) {
  BVS_PLUGIN_CALL(UnaryOperation, "単項演算子実行中にプラグインでエラーが発生しました。",
                  ContextInterfaceFor(context), code);
}
const char *BVSPIObject::BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) {
  BVS_PLUGIN_CALL(BinaryOperation, "二項演算子実行中にプラグインでエラーが発生しました。",
                  ContextInterfaceFor(context), code, BVSPlugin::InterfaceOf(operand));
}
const char *BVSPIObject::Compare(BVSContextServices *context, int32_t *truth, uint32_t code,
                                 BVSObject *operand) {
  BVS_PLUGIN_CALL(Compare, "比較演算子実行中にプラグインでエラーが発生しました。",
                  ContextInterfaceFor(context), truth, code, BVSPlugin::InterfaceOf(operand));
}
const char *BVSPIObject::ResolveElementIndex(int32_t *elementIndex, int32_t subscript) {
  BVS_PLUGIN_CALL(ResolveElementIndex, "メンバ変数参照中にプラグインでエラーが発生しました。",
                  elementIndex, subscript);
}
const char *BVSPIObject::ResolveElementName(int32_t *elementIndex, const wchar_t *name) {
  BVS_PLUGIN_CALL(ResolveElementName, "メンバ変数参照中にプラグインでエラーが発生しました。",
                  elementIndex, name);
}

BVSObject *BVSPIObject::GetElementAt(int32_t elementIndex) {
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->GetElementAt == nullptr) return nullptr;
  try {
    return BVSPlugin::ObjectOf(table->GetElementAt(table, elementIndex));
  } catch (...) {
    return nullptr;
  }
}

BVSObject *BVSPIObject::SetElementAt(int32_t elementIndex, BVSObject *value) {
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->SetElementAt == nullptr) return nullptr;
  try {
    return BVSPlugin::ObjectOf(table->SetElementAt(table, elementIndex, BVSPlugin::InterfaceOf(value)));
  } catch (...) {
    return nullptr;
  }
}

const char *BVSPIObject::ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                               const wchar_t *name) {
  BVS_PLUGIN_CALL(ResolveMemberFunction, "メンバ関数照会中にプラグインでエラーが発生しました。",
                  ContextInterfaceFor(context), functionIndex, name);
}

const char *BVSPIObject::InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                              ObjectList &arguments) {
  const char *failed = "メンバ関数呼び出し中にプラグインでエラーが発生しました。";
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->InvokeMemberFunction == nullptr) return failed;
  try {
    std::vector<BVS_OBJECT *> interfaces(arguments.count);
    for (uint32_t i = 0; i < arguments.count; ++i) {
      interfaces[i] = BVSPlugin::InterfaceOf(arguments.items[i]);
    }
    return table->InvokeMemberFunction(table, ContextInterfaceFor(context), functionIndex, interfaces.data(),
                                       arguments.count);
  } catch (...) {
    return failed;
  }
}

void BVSPIObject::LinkChildren() {
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->LinkChildren == nullptr) return;
  try {
    table->LinkChildren(table);
  } catch (...) {
  }
}

void BVSPIObject::NotifyReferences(BVSContextServices *context) {
  BVSObject::NotifyReferences(context);
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->NotifyReferences == nullptr) return;
  try {
    table->NotifyReferences(table, ContextInterfaceFor(context));
  } catch (...) {
  }
}

const char *BVSPIObject::ResolveLoadedReferences(BVSContextServices *context) {
  BVS_PLUGIN_CALL(CommitAllReference,
                  "CommitAllReference 関数呼び出し中にプラグインでエラーが発生しました。",
                  ContextInterfaceFor(context));
}

namespace {
// Calls a Save or Load entry with a file table on the stack; the file is deleted afterwards
// when the plug-in took it over.
const char *WithFileTable(BVS_OBJECT *table,
                          const char *(*entry)(BVS_OBJECT *, BVS_FILE *, void *),
                          BSLFileObject *file, void *context, const char *failed) {
  if (table == nullptr || entry == nullptr) return failed;
  BVS_FILE files;
  BVSPlugin::FillLentFileTable(files, file);
  const char *message = nullptr;
  try {
    message = entry(table, &files, context);
  } catch (...) {
    message = failed;
  }
  if (files.owned != 0) delete file;
  return message;
}
}  // namespace

const char *BVSPIObject::Serialize(BSLFileObject *file, BVSContextServices *context) {
  BVS_OBJECT *table = Table();
  return WithFileTable(table, table != nullptr ? table->Save : nullptr, file, ContextInterfaceFor(context),
                       "Save 関数呼び出し中にプラグインでエラーが発生しました。");
}

const char *BVSPIObject::Deserialize(BSLFileObject *file, BVSContextServices *context) {
  BVS_OBJECT *table = Table();
  return WithFileTable(table, table != nullptr ? table->Load : nullptr, file, ContextInterfaceFor(context),
                       "Load 関数呼び出し中にプラグインでエラーが発生しました。");
}

const char *BVSPIObject::DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) {
  const char *failed = "DumpObject 関数呼び出し中にプラグインでエラーが発生しました。";
  BVS_OBJECT *table = Table();
  if (table == nullptr || table->DumpObject == nullptr) return failed;
  EMemoryFile memory;
  if (memory.SetBufferLength(1024) != 0) return failed;
  BVS_FILE files;
  BVSPlugin::FillLentFileTable(files, &memory);
  const char *message = nullptr;
  try {
    message = table->DumpObject(table, &files, level, ContextInterfaceFor(context));
  } catch (...) {
    return failed;
  }
  if (memory.GetLength() != 0) out->Write(memory.GetData(), static_cast<uint32_t>(memory.GetLength()));
  return message;
}

BVSPIFileInterface::BVSPIFileInterface(BVS_FILE *table) : table_(table) { openFlags_ = 6; }
BVSPIFileInterface::~BVSPIFileInterface() = default;
BSLFileObject *BVSPIFileInterface::Duplicate() { return new (std::nothrow) BVSPIFileInterface(table_); }
std::uint64_t BVSPIFileInterface::Read(void *buffer, std::uint64_t count) {
  if (table_ == nullptr || table_->Read == nullptr || count > UINT32_MAX) return 0;
  return table_->Read(table_, buffer, static_cast<uint32_t>(count));
}
std::uint64_t BVSPIFileInterface::Write(const void *data, std::uint64_t count) {
  if (table_ == nullptr || table_->Write == nullptr || count > UINT32_MAX) return 0;
  return table_->Write(table_, data, static_cast<uint32_t>(count));
}
std::uint64_t BVSPIFileInterface::GetLength() {
  return table_ != nullptr && table_->GetLength != nullptr ? table_->GetLength(table_) : 0;
}
std::uint64_t BVSPIFileInterface::Seek(std::int64_t offset, int origin) {
  return table_ != nullptr && table_->Seek != nullptr ? table_->Seek(table_, offset, origin) : 0;
}
std::uint64_t BVSPIFileInterface::GetPosition() {
  return table_ != nullptr && table_->GetPosition != nullptr ? table_->GetPosition(table_) : 0;
}
int BVSPIFileInterface::SetEndOfFile() {
  return table_ != nullptr && table_->SetEndOfFile != nullptr ? table_->SetEndOfFile(table_) : 1;
}
