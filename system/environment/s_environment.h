// The application environment of a running game: its configuration document, the environment
// strings, the opener list (the engine's mount table) with the environment's own default
// opener (the save directory), the script-machine settings, and the game files that must be
// fetched before the game starts. Every file of the engine is opened through the current
// environment (SEnvironmentInterface).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "system/environment/s_environment_interface.h"
#include "system/object/s_array.h"
#include "system/platform/s_progressive_dialog.h"
#include "system/platform/s_progressive_user_interface.h"
#include "system/string/s_string.h"
#include "system/string/s_string_map.h"
#include "system/xml/s_xml_document.h"

namespace SSystem {

class SFileOpener;
class SOffsetFileOpener;
class SParserErrorInterface;

class SEnvironment : public SEnvironmentInterface, public SProgressiveUserInterface {
  BSL_DECLARE_RUNTIME_CLASS(SEnvironment)

 public:
  // One entry of the opener list; deleting it deletes its opener. Script threads mount,
  // disable and unmount while others open files: each walk of the list holds the entries it
  // walks, so an entry removed meanwhile (and its opener) lives until the walk ends.
  struct OpenerEntry {
    SString name;
    SString baseDirectory;
    std::atomic<bool> disabled{false};
    SFileOpener *opener = nullptr;
    ~OpenerEntry();
  };
  using OpenerList = std::vector<std::shared_ptr<OpenerEntry>>;

  // A file to download or copy before the game starts, or an archive loaded on demand.
  struct GameFileEntry {
    bool fromDownload = false;
    bool updatable = false;
    bool decrypt32 = false;
    bool crcCheckPending = false;
    bool verified = false;
    bool isArchive = false;
    bool isDynamic = false;
    SString id;
    SString download;
    SString sourcePath;
    SString localPath;
    SString key;  // never logged
    SString displayName;
    uint32_t crc = 0;
    int64_t size = 0;
    SString defaultDirectory;
  };

  SEnvironment();
  ~SEnvironment() override;
  SEnvironment(const SEnvironment &) = delete;
  SEnvironment &operator=(const SEnvironment &) = delete;

  // Back to the reset values: configuration, strings, openers, default opener, fragment
  // directory openers, settings and game-file lists; keeps the application name, the base
  // directory and the progress dialog.
  void ResetEnvironment();

  // Settings.
  bool GetEnvironmentString(SString &value, const wchar_t *valuePath) override;
  void GetApplicationName(SString &name) override;
  void SetApplicationName(const wchar_t *name) override;
  bool IsEnabledMovena2JITCompiler() override { return jitCompiler_; }
  void EnableMovena2JITCompiler(bool enable) override { jitCompiler_ = enable; }
  bool IsEnabledMovena2JITBoundary() override { return jitBoundary_; }
  void EnableMovena2JITBoundary(bool enable) override { jitBoundary_ = enable; }
  int64_t GetJITCompilerOption() override { return jitCompilerOption_; }
  uint64_t GetMaxHeapBlock() override { return maxHeapBlock_; }
  void SetMaxHeapBlock(uint64_t value) override { maxHeapBlock_ = value; }
  uint64_t GetHeapSize() override { return heapSize_; }
  void SetHeapSize(uint64_t bytes) override { heapSize_ = bytes; }
  uint64_t GetInitStackSize() override { return initStackSize_; }
  void SetInitStackSize(uint64_t bytes) override { initStackSize_ = bytes; }

  // File access. A write goes only to the environment's default opener unless writing
  // everywhere is accepted; rooted paths never reach the opener list.
  SFileInterface *OpenFile(const wchar_t *path, uint64_t flags) override;
  bool IsExisting(const wchar_t *path) override;
  int32_t GetFileStatus(const wchar_t *path, FileStatus &status) override;
  int32_t EnumerateFiles(SStringArray &files, const wchar_t *pattern) override;

  // The opener list.
  uint32_t GetOpenerCount() override;
  int64_t FindOpener(const wchar_t *name) override;
  SFileOpenerHandle GetOpenerAt(uint32_t index) override;
  bool GetOpenerName(SString &name, uint32_t index) override;
  void AddOpener(SFileOpener *opener, const wchar_t *name, const wchar_t *baseDirectory) override;
  void RemoveOpener(const wchar_t *name) override;
  void EnableOpener(const wchar_t *name, bool enable) override;
  int32_t GetWriteTargetPath(SString &fullPath, const wchar_t *path) override;
  bool CanOpenAllFileForWriting() override { return acceptAllFileForWriting_; }
  void AcceptAllFileForWriting(bool accept) override { acceptAllFileForWriting_ = accept; }
  SFileOpenerHandle GetDefaultOpener() override;
  bool SetDefaultOpener(SFileOpener *opener) override;
  SString &GetBaseDirectory() override { return baseDirectory_; }
  void SetBaseDirectory(const wchar_t *path) override;
  SString MakeFullPath(const wchar_t *name) override;
  void InitializeEnvironment() override {}

  // Configuration: reads the document from the file (errors go to `errors`), then the
  // sections; returns the read's result (0 success).
  virtual int32_t LoadConfiguration(SFileInterface *file, SParserErrorInterface *errors);
  virtual void ReadConfiguration(const SXMLDocument &document);
  virtual void ReadSaveDirectory(const SXMLDocument &section);
  virtual void ReadFragmentFiles(const SXMLDocument &section);
  // A new opener of a directory (owned by the caller), or null.
  virtual SFileOpener *CreateFileOpener(const wchar_t *directory, bool withFragments, int64_t cacheLimit);
  virtual void ReadArchives(const SXMLDocument &section);
  // A new archive over the file at the path (owned by the caller) that opens its entries, or
  // null; traces "failed to open archive %s\n" or "open archive %s : %f [ms]\n".
  virtual SFileOpener *OpenArchive(const wchar_t *path, const wchar_t *key, bool fragment,
                                   int64_t fragmentCacheCount, bool decrypt32);
  virtual void ReadDisplay(const SXMLDocument &section);
  virtual void ReadVMSettings(const SXMLDocument &section);
  virtual void ReadUpdate(const SXMLDocument &section);
  virtual void ReadRequirement(const SXMLDocument &section);
  // Every other child of the root: sections of other tags, which derived environments read
  // here, and the text and comments between sections (tell them apart by the node type).
  virtual void ReadOtherSection(const SXMLDocument &section);
  // Replaces the references $(name) in place; an inserted value is not expanded again.
  virtual void ExpandEnvironmentStrings(SString &string);
  virtual int64_t SetEnvironmentString(const wchar_t *name, const wchar_t *value);
  // The text of "script\text\<id>", else "lindrel\text\<id>", else the default.
  virtual SString GetText(const wchar_t *textId, const wchar_t *defaultText);

  // Game files.
  virtual bool HasGameFiles() { return !gameFiles_.empty(); }
  virtual GameFileEntry *AddDownloadFile(const wchar_t *id, const wchar_t *displayName,
                                         const wchar_t *localPath, const wchar_t *download,
                                         const wchar_t *key, bool updatable, bool decrypt32);
  virtual GameFileEntry *AddCopyFile(const wchar_t *id, const wchar_t *displayName,
                                     const wchar_t *localPath, const wchar_t *sourcePath,
                                     const wchar_t *key, uint32_t crc, int64_t size, bool decrypt32);
  // True when the entry's local file must be prepared (missing, wrong length, no matching
  // record of a download in quick mode, wrong CRC-32 in full mode).
  bool VerifyGameFile(GameFileEntry &entry, bool quick, SProgressiveUserInterface *progress);
  // The "file" record of "downloaded.xml" whose "path" is exactly the path, or null.
  SXMLDocument *FindDownloadedFile(const wchar_t *path) const;

  // Progress and questions go to the environment's progress dialog.
  void Create() override { progressDialog_.Create(); }
  void Close() override { progressDialog_.Close(); }
  void SetCaption(const wchar_t *caption) override { progressDialog_.SetCaption(caption); }
  void SetMessage(const wchar_t *message) override { progressDialog_.SetMessage(message); }
  void SetStatus(int64_t position, int64_t total) override { progressDialog_.SetStatus(position, total); }
  // The dialog of this platform has no window and so no user who could cancel: it answers
  // "cancelled" so that nobody waits on it, but work reported here must go on.
  bool IsCanceled() override { return false; }
  int32_t MessageBox(const wchar_t *message, const wchar_t *caption, uint32_t type) override {
    return progressDialog_.MessageBox(message, caption, type);
  }

  // Application update, game-file preparation and requirement check. Questions and progress go
  // to the given interface, else to the environment's own.
  struct PreparationSummary {
    uint64_t downloadFiles = 0;
    uint64_t copyFiles = 0;
    uint64_t downloadBytes = 0;
    uint64_t copyBytes = 0;
  };
  // 0: go on; 2: end the application (an update was started, or a required one declined).
  virtual int32_t CheckApplicationUpdate(SProgressiveUserInterface *progress);
  // 0: the game files are ready; 1: a check or fetch failed or was cancelled; 2: declined.
  virtual int32_t PrepareGameFiles(bool withoutConfirmation, SProgressiveUserInterface *progress);
  // 0: launch; 1: the user chose not to.
  virtual int32_t CheckSystemRequirements();
  // The opener index when the archive is mounted; a non-zero handle when it was queued for
  // the next preparation (0 when refused); the number of dynamic archives when it is unknown.
  virtual int64_t LoadDynamicArchive(const wchar_t *id);
  // The number of game files to fetch, or -1 (no file information, or cancelled).
  int64_t CheckGameFiles(PreparationSummary *summary, SProgressiveUserInterface *progress);
  // 0 when every file was fetched; 1 on failure or cancel. Writes only where the file layer
  // lets writes go (the host's writable folders), whatever acceptAllFileForWriting says.
  int32_t FetchGameFiles(SProgressiveUserInterface *progress);

  // What the configuration set, for the script machine and the update and requirement checks.
  int64_t GetRequiredMemory() const { return requiredMemory_; }
  uint32_t GetRequiredCpuFeatures() const { return requiredCpuFeatures_; }
  bool IsUpdateEnabled() const { return updateEnabled_; }
  bool IsAutoCheckUpdate() const { return autoCheckUpdate_; }
  bool IsNoConfirmUpdate() const { return noConfirmUpdate_; }
  bool IsMustUpdate() const { return mustUpdate_; }
  int64_t GetUpdateVersion() const { return updateVersion_; }
  const SString &GetUpdateURL() const { return updateURL_; }
  const SString &GetUpdateCommand() const { return updateCommand_; }
  const SString &GetDynamicEnvironmentPath() const { return dynamicEnvironmentPath_; }
  // The configuration document as read (comments and every node kept), and the documents the
  // game-file preparation keeps: "downloaded.xml" and the dynamic environment document, whose
  // root element is set once a configuration names one.
  SXMLDocument &GetConfiguration() { return configuration_; }
  const SXMLDocument &GetConfiguration() const { return configuration_; }
  const SXMLDocument &GetDownloadedFiles() const { return downloadedFiles_; }
  const SXMLDocument *GetDynamicRoot() const { return dynamicRoot_; }
  const std::vector<std::unique_ptr<GameFileEntry>> &GetGameFiles() const { return gameFiles_; }
  const std::vector<std::unique_ptr<GameFileEntry>> &GetDynamicArchives() const { return dynamicArchives_; }
  const SStringMap &GetEnvironmentStrings() const { return environmentStrings_; }

 protected:
  // A new archive entry with the fields both kinds share; null when the id is taken.
  std::unique_ptr<GameFileEntry> NewGameFileEntry(const wchar_t *id, const wchar_t *displayName,
                                                  const wchar_t *localPath, const wchar_t *key, bool decrypt32);
  // A question: the configured text of the id, else the built-in one in the current language,
  // with %(0) and %(1) replaced (when `first` is given) and "\n" made a line break.
  SString QuestionText(const wchar_t *textId, const wchar_t *builtIn, const SString *first,
                       const SString *second);
  // The record of the local file in "downloaded.xml", added when missing.
  SXMLDocument *ProvideDownloadedRecord(const SString &localPath);

  SXMLDocument configuration_;
  SStringMap environmentStrings_;
  // The list as it is now, for one walk (see OpenerEntry).
  OpenerList SnapshotOpeners();
  int64_t FindOpenerLocked(const wchar_t *name) const;

  std::mutex openersMutex_;
  OpenerList openers_;  // under openersMutex_
  // Shared like the list's entries: a script may set another folder while a file call of
  // another thread is inside the old opener. Every use holds a copy taken under the lock.
  std::mutex defaultOpenerMutex_;
  SFileOpenerHandle defaultOpener_;  // under defaultOpenerMutex_
  int32_t hasDefaultOpener_ = 0;
  std::vector<std::unique_ptr<SOffsetFileOpener>> fragmentDirectoryOpeners_;
  SString applicationName_;
  SString baseDirectory_;
  bool jitCompiler_ = false;
  bool jitBoundary_ = true;
  bool acceptAllFileForWriting_ = false;
  int64_t jitCompilerOption_ = -1;
  uint64_t maxHeapBlock_ = 8192;
  uint64_t heapSize_ = 0xFF00;
  uint64_t initStackSize_ = 4096;
  int64_t requiredMemory_ = 0;
  uint32_t requiredCpuFeatures_ = 0;
  bool updateEnabled_ = false;
  bool autoCheckUpdate_ = false;
  bool noConfirmUpdate_ = false;
  bool mustUpdate_ = false;
  int64_t updateVersion_ = 0;
  SString updateURL_;
  SString updateCommand_;
  SProgressiveDialog progressDialog_;
  SXMLDocument downloadedFiles_;
  std::vector<std::unique_ptr<GameFileEntry>> gameFiles_;
  SString dynamicEnvironmentPath_;
  SXMLDocument dynamicConfiguration_;
  SXMLDocument *dynamicRoot_ = nullptr;  // an element of dynamicConfiguration_
  std::vector<std::unique_ptr<GameFileEntry>> dynamicArchives_;
};

// Creates every directory along a path that may begin with a URL root; results are not
// looked at. Native directories are made only inside the host's folders.
void CreateDirectoryPath(const wchar_t *path);

}  // namespace SSystem
