// The File's function table for native plug-ins ("BVS_FILE_INTERFACE"): 22 functions, each
// taking the table first; the word before the table holds the File. Objects and contexts cross
// as the plug-in interface's handles.
#include <cstring>
#include <new>

#include "base/bsl_file_object.h"
#include "base/e_string.h"
#include "base/text_encoding.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/files/save_files.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "system/platform/port_log.h"

// Plug-ins are given the address of functions, not of the struct, and owner sits just before it so
// that Self can find the File again. owner is a plain pointer, so a table is of use only while its
// File lives.
struct BVSFile::PluginTable {
  BVSFile *owner;
  void *functions[22];
};
// Self steps back exactly 8 bytes from the functions, so a field added between owner and them
// would break every call.
static_assert(offsetof(BVSFile::PluginTable, functions) == 8);

// The struct is defined in this source, and delete needs the full type, so the table is freed
// here.
void FreePluginTable(BVSFile::PluginTable *table) { delete table; }

namespace FilePlugin {

using Table = void *;

BVSFile *Self(Table table) { return reinterpret_cast<BVSFile::PluginTable *>(static_cast<char *>(table) - 8)->owner; }
// A null handle gives a null context. Open and the dump functions pass that on, while the loads
// and the saves of an object or context answer with result code 1.
BVSContextServices *Context(void *handle) { return handle != nullptr ? BVSPlugin::ContextOf(handle) : nullptr; }
BVSObject *Object(void *handle) {
  return FollowReferences(BVSPlugin::ObjectOf(static_cast<BVS_OBJECT *>(handle)));
}

const char *Open(Table t, const wchar_t *path, uint32_t flags, void *context) {
  return Self(t)->OpenPath(path, flags, Context(context));
}
// 1 tells of a save that could not be committed, as in the script's Close; 0 is success.
int32_t Close(Table t) { return Self(t)->CloseAll() ? 1 : 0; }
int32_t SetEncoding(Table t, const char *name) {
  Self(t)->SetEncoding(static_cast<uint32_t>(EncodingCodeFromName(name)));
  return 0;
}
const char *GetEncoding(Table t) {
  const uint32_t code = Self(t)->GetEncoding();
  // The plug-in gets null for UTF-16, where a script gets the empty text.
  return code == BVSFile::kUTF16 ? nullptr : EncodingNameFromCode(static_cast<int>(code));
}
uint64_t GetLength(Table t) { return Self(t)->GetStreamLength(); }
uint64_t GetPosition(Table t) { return Self(t)->GetStreamPosition(); }
uint64_t Seek(Table t, int64_t offset, uint32_t origin) { return Self(t)->SeekStream(offset, static_cast<int>(origin)); }
int32_t IsEnd(Table t) { return Self(t)->IsAtEnd() ? 1 : 0; }
int32_t SetEnd(Table t) {
  BVSFile *file = Self(t);
  BSLFileObject *stream = file->GetCurrentStream();
  return stream != nullptr && (file->GetOpenFlags() & 4) != 0 ? stream->SetEndOfFile() : 1;
}
// The result goes back as a pointer, not as StatusOf's number, so the plug-in sees ReadLine's own
// answer. The call has no context to pass on.
const char *ReadText(Table t, void *target) { return Self(t)->ReadLine(nullptr, Object(target)); }
uint64_t WriteText(Table t, void *source) { return Self(t)->WriteLine(Object(source)); }
uint64_t Read(Table t, void *target, int64_t length) { return Self(t)->ReadValue(Object(target), length); }
uint64_t Write(Table t, void *source, int64_t length) { return Self(t)->WriteValue(Object(source), length); }

// out is written only on success, so the plug-in must look at the result first: null means
// success, and even then *out is null if no object came back.
const char *Load(Table t, void **out, void *context, bool object) {
  BVSContextServices *services = Context(context);
  if (services == nullptr) return BVSContext::ResultCode(1);
  BVSObject *loaded = nullptr;
  const char *result = object ? SaveFiles::ReadSavedObject(Self(t), &loaded, services)
                              : SaveFiles::ReadSavedTitle(Self(t), &loaded, services);
  if (result == nullptr && out != nullptr) *out = loaded != nullptr ? BVSPlugin::InterfaceOf(loaded) : nullptr;
  return result;
}
const char *LoadTitle(Table t, void **out, void *context) { return Load(t, out, context, false); }
const char *LoadObject(Table t, void **out, void *context) { return Load(t, out, context, true); }
const char *LoadContext(Table t, void *context) {
  BVSContextServices *services = Context(context);
  return services != nullptr ? SaveFiles::RestoreSavedContext(Self(t), services, true) : BVSContext::ResultCode(1);
}
const char *SaveThumbnail(Table t, void *sprite, uint32_t width, uint32_t height) {
  BVSObject *object = Object(sprite);
  BVSObject *typed = object != nullptr ? object->IsTypeOf(L"Sprite") : nullptr;
  // Result code 3 answers both a missing object and one that is not a Sprite. What goes on to the
  // save is the pointer IsTypeOf returned, not the object it was asked of.
  if (typed == nullptr) return BVSContext::ResultCode(3);
  return SaveFiles::SaveThumbnail(Self(t), typed, width, height);
}
const char *SaveObject(Table t, void *object, void *title, void *context) {
  BVSContextServices *services = Context(context);
  if (services == nullptr) return BVSContext::ResultCode(1);
  return SaveFiles::WriteSave(Self(t), Object(object), Object(title), false, false, services);
}
const char *SaveContext(Table t, void *title, void *context) {
  BVSContextServices *services = Context(context);
  if (services == nullptr) return BVSContext::ResultCode(1);
  // The raw argument is fixed at true here; a script's call has it false unless its second
  // argument says otherwise.
  return SaveFiles::SaveContextLogged(Self(t), Object(title), true, services);
}
int32_t DumpObject(Table t, void *object, void *context) {
  return SaveFiles::DumpObjectInto(Self(t), Context(context), Object(object));
}
int32_t DumpContext(Table t, void *context) { return SaveFiles::DumpObjectInto(Self(t), Context(context), nullptr); }
// Makes a new table on each call and keeps no pointer to it. Null means there is no current stream
// or no memory.
BVS_FILE *StreamInterface(Table t) {
  BSLFileObject *stream = Self(t)->GetCurrentStream();
  if (stream == nullptr) return nullptr;
  auto *table = new (std::nothrow) BVS_FILE;
  if (table != nullptr) BVSPlugin::FillFileTable(*table, stream, false);
  return table;
}

template <typename F>
void *Entry(F function) {
  return reinterpret_cast<void *>(function);
}

}  // namespace FilePlugin

void *BVSFile::QueryInterface(const wchar_t *id) {
  if (!InterfaceIdEquals(id, "BVS_FILE_INTERFACE")) return BVSObject::QueryInterface(id);
  // The table is built on the first request and kept, so later requests get the same pointer. The
  // slot order is the interface: plug-ins call by position, and an entry moved here would make
  // them run another function with the wrong arguments.
  if (pluginTable_ == nullptr) {
    pluginTable_ = new (std::nothrow) PluginTable{
        this,
        {FilePlugin::Entry(FilePlugin::Open), FilePlugin::Entry(FilePlugin::Close), FilePlugin::Entry(FilePlugin::SetEncoding), FilePlugin::Entry(FilePlugin::GetEncoding), FilePlugin::Entry(FilePlugin::GetLength), FilePlugin::Entry(FilePlugin::GetPosition),
         FilePlugin::Entry(FilePlugin::Seek), FilePlugin::Entry(FilePlugin::IsEnd), FilePlugin::Entry(FilePlugin::SetEnd), FilePlugin::Entry(FilePlugin::ReadText), FilePlugin::Entry(FilePlugin::WriteText), FilePlugin::Entry(FilePlugin::Read), FilePlugin::Entry(FilePlugin::Write),
         FilePlugin::Entry(FilePlugin::LoadTitle), FilePlugin::Entry(FilePlugin::LoadObject), FilePlugin::Entry(FilePlugin::LoadContext), FilePlugin::Entry(FilePlugin::SaveThumbnail), FilePlugin::Entry(FilePlugin::SaveObject),
         FilePlugin::Entry(FilePlugin::SaveContext), FilePlugin::Entry(FilePlugin::DumpObject), FilePlugin::Entry(FilePlugin::DumpContext), FilePlugin::Entry(FilePlugin::StreamInterface)}};
    if (pluginTable_ == nullptr) return nullptr;
  }
  return pluginTable_->functions;
}
