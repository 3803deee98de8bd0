// The game script's File: one script value that opens one file at a time (a game file, a save
// file staged for atomic saving, or a memory file), stacks archives on it, moves text and
// binary values through it, and saves and loads objects and whole contexts as save files.
// Scripts make it by the type name "File" and call its 38 member functions by name.
#pragma once

#include <cstdint>

#include "base/e_obj_array.h"
#include "base/e_wide_string.h"
#include "lindrel/runtime/objects/bvs_object.h"

class BSLFileObject;
class BVSContext;
class BVSEnvironment;
class EMemoryFile;

class BVSFile : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSFile)

 public:
  // The open mode's flags.
  static constexpr uint32_t kOpenCreate = 1, kOpenRead = 2, kOpenWrite = 4;

  // Text encodings of ReadText and WriteText.
  enum Encoding : uint32_t { kShiftJIS = 0, kUTF8 = 1, kISO2022JP = 2, kEUCJP = 3, kUTF16 = 4 };
  static constexpr uint32_t kMemberCount = 38;

  // Messages that travel back as the status of a member call.
  static const char kNeedsPath[];         // "Android File.Open requires a file path"
  static const char kCannotStageSave[];   // "Cannot stage writable savedata file without ..."
  static const char kTruncatedUTF16[];    // "Truncated UTF-16 text input"
  static const char kInvalidTextTarget[];  // "Invalid File.ReadText target type"
  static const char kNotConnected[];       // "File.OpenURL is not connected to an Android network transport"

  BVSFile();
  ~BVSFile() override;

  // The status a member pushes for an operation's result: 0, its small code, or a non-zero value
  // of its own for each message (other messages share one).
  static int64_t StatusOf(const char *result);

  // Opens a file: a save-data path (with a context) as a staged save file, any other path through
  // the context or the process's openers. 0, 1 or a message.
  const char *OpenPath(const wchar_t *path, uint32_t flags, BVSContextServices *context);
  // A new empty memory file as the stream: 0, 1 (no memory) or 3 (too large).
  int32_t CreateMemoryFile(uint64_t capacity);
  // Closes every stream, committing save files that no other handle shares. True when a commit
  // failed.
  bool CloseAll();

  // Archives over the current stream (OpenArchive, CloseArchive, OpenArchiveFile, CloseArchiveFile).
  int32_t OpenArchive();
  int32_t CloseArchive();
  int32_t OpenArchiveEntry(const wchar_t *name, const wchar_t *key, bool streamOnly);
  int32_t CloseArchiveEntry();

  // Text and binary transfer (file_transfer.cpp).
  const char *ReadLine(BVSContextServices *context, BVSObject *target);
  uint64_t WriteLine(BVSObject *source);
  uint64_t ReadValue(BVSObject *target, int64_t length);
  uint64_t WriteValue(BVSObject *source, int64_t length);

  // Appends the names the save folder lists for the pattern to the array (FindFile, FindDirectory).
  int32_t FindEntries(BVSContextServices *context, BVSObject *array, const wchar_t *pattern, bool directories);
  // Renames inside the save folder, or deletes when the new path is empty (Rename).
  int32_t RenameEntry(BVSContextServices *context, const wchar_t *oldPath, const wchar_t *newPath);

  // Puts a new stream in place of the only one (a memory file replaced by a save image).
  void ReplaceOnlyStream(BSLFileObject *stream);
  // The path, emptied while a context that may hold this File is saved.
  void SetPath(const EWideString &path) { path_ = path; }

  BSLFileObject *GetCurrentStream() const { return current_; }
  uint32_t GetStreamCount() const { return streams_.GetLength(); }
  BSLFileObject *GetStreamAt(uint32_t index) const { return streams_.GetAt(index); }
  uint32_t GetOpenFlags() const { return openFlags_; }
  const EWideString &GetPath() const { return path_; }
  uint32_t GetEncoding() const { return encoding_; }
  void SetEncoding(uint32_t encoding) { encoding_ = encoding; }
  bool HasDownloadFailed() const { return downloadFailed_; }
  void SetDownloadFailed(bool failed) { downloadFailed_ = failed; }
  // At the end of the current stream, or without one.
  bool IsAtEnd();
  uint64_t GetStreamLength();
  uint64_t GetStreamPosition();
  uint64_t SeekStream(int64_t offset, int origin);

  // The execution context behind a value's context services, or null (tests, plug-ins).
  static BVSContext *ExecutionContextOf(BVSContextServices *context);
  // The script environment of the context's image, or null.
  static BVSEnvironment *ScriptEnvironmentOf(BVSContextServices *context);

  const wchar_t *GetTypeName() const override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code, BVSObject *operand) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *ToBoolean(int32_t *truth) override;
  const char *SizeOf(int64_t *size) override;
  const char *ToInteger(int64_t *value) override;
  const char *ToString(EWideString *text) override;
  void *LockMemory(int32_t byteOffset, int32_t byteLength, bool forWrite) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *DumpObject(EStreamBuffer *out, uint32_t level, BVSContextServices *context) override;
  // "BVS_FILE_INTERFACE": the table of the File's functions for native plug-ins (file_plugin_table.cpp).
  void *QueryInterface(const wchar_t *id) override;

  struct PluginTable;

 private:
  // Appends a stream the list owns and makes it current.
  void PushStream(BSLFileObject *stream);
  BSLFileObject *OpenWithoutContext(const wchar_t *path, uint32_t flags);

  BSLFileObject *current_ = nullptr;  // the last element of streams_, or null
  EWideString path_;
  uint32_t openFlags_ = 0;
  EObjArray<BSLFileObject> streams_;
  bool downloadFailed_ = false;
  uint32_t encoding_ = kShiftJIS;
  PluginTable *pluginTable_ = nullptr;  // made on the first request
};

// Makes the execution context build a BVSFile for the type name "File".
void InstallFileObjectFactory();
