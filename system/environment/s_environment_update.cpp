// Before the game starts: the application update, the preparation of the game files (checking,
// downloading or copying them with progress) and the check of the device's memory and
// processor against what the game asks for.
#include <algorithm>
#include <memory>
#include <string>

#include "system/environment/configuration_values.h"
#include "system/environment/localized_text.h"
#include "system/environment/s_environment.h"
#include "system/file/archive_services.h"
#include "system/file/crc32_context.h"
#include "system/file/file_confinement.h"
#include "system/file/native_path_text.h"
#include "system/file/s_file.h"
#include "system/file/s_native_path.h"
#include "system/file/s_replacing_file.h"
#include "system/file/s_virtual_url_opener.h"
#include "system/platform/memory_status.h"
#include "system/platform/message_box.h"
#include "system/platform/open_url.h"
#include "system/platform/sleep.h"
#include "system/platform/trace.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"
#include "system/update/mgl_setup_file_manager.h"
#include "system/update/mgl_version_downloader.h"
#include "system/xml/s_xml_document.h"

namespace SSystem {

namespace {

constexpr uint64_t kReadFlags = 0x12;
constexpr uint64_t kCopyBlock = 65536;
// With the 100 ms pause after each failed try, saving the setup log can hold up one file by about
// 0.8 seconds.
constexpr int kSetupSaveAttempts = 8;

// Built-in question texts: an "en" segment, then the untagged Japanese one.
constexpr const wchar_t kConfirmUpdateApp[] =
    L"\x1b[en]Will you download following files;\n\n%(0)\0"
    L"以下の更新ファイルをダウンロードしますか？\n\n%(0)\0";
// %(0) is the number of files and %(1) their size in MB. Each language segment ends with its own
// \0 and the literal adds a final one, so the text cannot be handled as a plain string before
// SelectLocalizedText has picked a segment.
constexpr const wchar_t kConfirmDownload[] =
    L"\x1b[en]Should download %(0) files (%(1)MB)\0"
    L"%(0) 個のファイルをローカルストレージにダウンロードする必要があります (%(1)MB)\0";
constexpr const wchar_t kConfirmDownloadAndCopy[] =
    L"\x1b[en]Should download or copy %(0) files (%(1)MB)\0"
    L"%(0) 個のファイルをローカルストレージにダウンロード及びコピーする必要があります (%(1)MB)\0";
constexpr const wchar_t kConfirmInitCopy[] =
    L"\x1b[en]Should copy %(0) files (%(1)MB)\0"
    L"%(0) 個のファイルをローカルストレージにコピーする必要があります (%(1)MB)\0";
constexpr const wchar_t kConfirmRequiredMemory[] =
    L"\x1b[en]Not enough memory to launch.\n(recommends : %(0) MB)\nWill you launch?\0"
    L"メモリの空き容量が不足しています。\n（推奨空きメモリサイズ：%(0) MB）\n起動しますか？\0";
// Has an English segment only and no placeholders, so it is shown without replacements.
constexpr const wchar_t kConfirmJitFeatures[] =
    L"\x1b[en]Not recommended processor features.\n(Will not be enough performance to run)\n"
    L"Will you launch?\0";

// This text and those below are shown as they stand, without a lookup by id or language. In order
// they say: no file information from the internet, destination could not be created, writing
// failed, download failed, copy failed, checking files, downloading files.
constexpr const wchar_t kNoFileInformation[] = L"ファイル情報をインターネットから取得出来ませんでした";
constexpr const wchar_t kCannotCreateDestination[] = L"書き出し先ファイルを作成出来ませんでした";
constexpr const wchar_t kWriteFailed[] = L"ファイルの書き込みに失敗しました";
constexpr const wchar_t kDownloadFailed[] = L"ファイルのダウンロードが失敗しました";
constexpr const wchar_t kCopyFailed[] = L"ファイルのコピーが失敗しました";
constexpr const wchar_t kCheckingCaption[] = L"ファイルをチェックしています…";
constexpr const wchar_t kFetchingCaption[] = L"ファイルをダウンロードしています…";
// The open bracket is completed by FetchGameFiles with the position and the total, for example
// "3/12]".
constexpr const wchar_t kDownloadingPrefix[] = L"ファイルをダウンロードしています… [";
constexpr const wchar_t kCopyingPrefix[] = L"ファイルをコピーしています… [";

SString Decimal(int64_t value) { return SString(value, 0, 10); }
// The value is widened from unsigned, so a checksum of 0xFFFFFFFF stays 4294967295 and does not
// become -1.
SString Hexadecimal(uint32_t value) { return SString(static_cast<int64_t>(value), 8, 16); }

SString DisplayTextOf(const SEnvironment::GameFileEntry &entry) {
  return entry.displayName.GetLength() != 0 ? entry.displayName : FileNameOf(entry.localPath);
}

// The pointer belongs to `text`. Taking a non-const reference keeps temporaries out, which is why
// callers first copy a value into a named local that lives as long as the pointer is used.
const wchar_t *WideOrEmpty(SString &text) {
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// A game file is a download when its source lies under a URL root marked for downloads.
bool IsDownloadSource(const SString &sourcePath) {
  SString path(sourcePath);
  const wchar_t *rest = nullptr;
  const SVirtualURLOpener::RootEntry *root =
      GetVirtualURLOpener().FindRoot(WideOrEmpty(path), &rest, false);
  // A path under no known root counts as a copy. The answer selects the wording and the totals;
  // both kinds are read in the same way.
  return root != nullptr && (root->flags & 1) != 0;
}

// Opens through the current environment, else the virtual-URL opener, else a plain file; the
// last two keep to the host's folders. A write that the environment refuses while it does not
// accept writing everywhere goes no further.
SFileInterface *OpenThroughProcess(const wchar_t *path, uint64_t flags) {
  if (SEnvironmentInterface *environment = CurrentEnvironment.load()) {
    if (SFileInterface *file = environment->OpenFile(path, flags)) return file;
    // Without this stop, a refused write would fall through to the openers below and could land
    // outside the save directory.
    if ((flags & OpenWrite) != 0 && !environment->CanOpenAllFileForWriting()) return nullptr;
  }
  if (SFileInterface *file = GetVirtualURLOpener().OpenFile(path, flags)) return file;
  return OpenConfinedNativeFile(path, flags);
}

// A view of a file that leaves it to its owner: handed to a wrapper that deletes what it wraps.
class BorrowedFile : public SFileInterface {
 public:
  // Keeps a reference only, so the wrapped file must outlive this view.
  explicit BorrowedFile(SFileInterface &file) : file_(file) {}
  uint64_t Read(void *buffer, uint64_t count) override { return file_.Read(buffer, count); }
  uint64_t Write(const void *buffer, uint64_t count) override { return file_.Write(buffer, count); }
  // A duplicate would need an owner of its own, which a borrowed view cannot give.
  SFileInterface *Duplicate() override { return nullptr; }
  bool IsOpen() override { return file_.IsOpen(); }
  uint64_t GetLength() override { return file_.GetLength(); }
  uint64_t Seek(int64_t offset, int32_t origin) override { return file_.Seek(offset, origin); }
  uint64_t GetPosition() override { return file_.GetPosition(); }
  int32_t SetEndOfFile() override { return file_.SetEndOfFile(); }

 private:
  SFileInterface &file_;
};

// Keeps the "write everywhere" setting as it was on every way out of a fetch.
class WritingEverywhere {
 public:
  explicit WritingEverywhere(SEnvironment &environment)
      : environment_(environment), saved_(environment.CanOpenAllFileForWriting()) {
    environment_.AcceptAllFileForWriting(true);
  }
  ~WritingEverywhere() { environment_.AcceptAllFileForWriting(saved_); }
  WritingEverywhere(const WritingEverywhere &) = delete;
  WritingEverywhere &operator=(const WritingEverywhere &) = delete;

 private:
  SEnvironment &environment_;
  bool saved_;
};

// Reads a document of the save directory; false (the document untouched) when it cannot be opened.
bool ReadDocumentFrom(SFileOpener *opener, const wchar_t *path, SXMLDocument &document) {
  if (opener == nullptr) return false;
  SFileInterface *file = opener->OpenFile(path, kReadFlags);
  if (file == nullptr) return false;
  SParserErrorInterface ignoreEveryError;
  // Parse errors are swallowed, so a true result says that the file was opened, not that its
  // content was well formed.
  document.ReadDocument(file, &ignoreEveryError, 1);
  delete file;
  return true;
}

// Saves an element (a document: its children) where an opener puts the path; false (the file as
// it was) when it cannot be written whole.
bool WriteDocumentTo(SFileOpener *opener, const wchar_t *path, SXMLDocument &document) {
  return SReplacingFile::SaveThrough(opener, path, [&](SFileInterface *file) {
           return document.WriteDocument(file, 0, 1);
         }) == 0;
}

}  // namespace

// Takes the text configured under `textId`, or else the matching segment of the built-in one, and
// fills in the values. With "3" and "120", "Should download %(0) files (%(1)MB)" becomes "Should
// download 3 files (120MB)". When `first` is null the text is returned unchanged, and a "\n"
// written as two characters stays as it is.
SString SEnvironment::QuestionText(const wchar_t *textId, const wchar_t *builtIn, const SString *first,
                                   const SString *second) {
  SString text = GetText(textId, SelectLocalizedText(builtIn));
  if (first == nullptr) return text;
  // The table below holds bare pointers, so both copies must live until the replacement is done.
  SString firstCopy(*first);
  SString secondCopy = second != nullptr ? *second : SString(L"");
  // Sorted by key, as the replacement wants; "\n" written as two characters becomes a break.
  const SString::ReplaceEntry table[] = {
      {L"%(0)", WideOrEmpty(firstCopy)},
      {L"%(1)", WideOrEmpty(secondCopy)},
      {L"\\n", L"\n"},
  };
  return text.ReplaceStrings(table, 3);
}

// Returns 2 when the update command was started or a compulsory update was declined, and 0
// otherwise. A version list that cannot be loaded, or one without a suitable package, also gives
// 0, so being offline does not stop the start.
int32_t SEnvironment::CheckApplicationUpdate(SProgressiveUserInterface *progress) {
  if (!updateEnabled_) return 0;
  // The environment is itself a progress interface and serves as one when the caller has none.
  SProgressiveUserInterface *ui = progress != nullptr ? progress : this;
  MovenaGL::MGLVersionDownloader downloader;
  SString url(updateURL_);
  if (downloader.LoadVersionList(WideOrEmpty(url)) != 0) return 0;
  SPointerArray<SXMLDocument> packages;
  if (downloader.SelectPackages(packages, updateVersion_) == 0) return 0;

  if (!noConfirmUpdate_) {
    SString list(L"");
    for (uint32_t i = 0; i < packages.GetLength(); ++i) {
      MovenaGL::MGLVersionDownloader::PackageInfo info;
      // A package whose details cannot be read is left out of the displayed list, but does not
      // stop the update.
      if (downloader.ReadPackageInfo(info, packages[i]) != 0) continue;
      list += info.displayName;
      list += L" (";
      list += Decimal(static_cast<int64_t>(info.fileCount));
      list += L"files, ";
      // Whole kilobytes, rounded down: 1500000 bytes are shown as 1464KB.
      list += Decimal(static_cast<int64_t>(info.totalSize / 1024));
      list += L"KB)\n";
    }
    SString question = QuestionText(L"ID_CONFIRM_UPDATE_APP", kConfirmUpdateApp, &list, nullptr);
    SString caption(applicationName_);
    if (ui->MessageBox(WideOrEmpty(question), caption.GetWideCharArray(), kMessageBoxOkCancel) !=
        kMessageBoxIdOk) {
      return mustUpdate_ ? 2 : 0;
    }
  }

  // The command: a program (quoted, or the first word), then an optional URL to open with it.
  SStringParser parser(updateCommand_);
  SString program;
  // For the command "my updater.exe" page, with the quotes as written, the program is my
  // updater.exe and the rest is page. Without quotes the program would end at the first space.
  const wchar_t quote = parser.HasNextChars(L"\"'");
  if (quote != 0) {
    parser.ReadToChar(program, quote, SStringParser::ctrlNoEscInQuote | SStringParser::ctrlNoEscInDQuote);
  } else {
    parser.ReadWord(program);
  }
  parser.PassSpace();
  SString rest = parser.GetStringFrom(parser.GetPosition());
  int32_t result;
  // With something after the program, that rest is what gets opened and the program is the one to
  // open it with; otherwise the program itself is opened.
  if (!rest.IsEmpty()) {
    result = SSystem::OpenURL(WideOrEmpty(rest), 0, WideOrEmpty(program), nullptr, 0, nullptr);
  } else {
    result = SSystem::OpenURL(WideOrEmpty(program), 0, nullptr, nullptr, 0, nullptr);
  }
  return result == 0 ? 2 : 0;
}

// Checks the queued files, fetches the bad ones after asking, mounts the archives and saves the
// records. Returns 0 when done, 1 on failure or cancellation and 2 when the user declined. A
// return of 1 leaves early, with the queue kept and nothing mounted or saved; after a refusal the
// archives that can be opened are still mounted.
int32_t SEnvironment::PrepareGameFiles(bool withoutConfirmation, SProgressiveUserInterface *progress) {
  if (!HasGameFiles()) return 0;
  SProgressiveUserInterface *ui = progress != nullptr ? progress : this;
  // The result is ignored: with no such file yet, the records stay as they are and CheckGameFiles
  // adds what is missing.
  ReadDocumentFrom(GetDefaultOpener().get(), L"downloaded.xml", downloadedFiles_);

  PreparationSummary summary;
  ui->Create();
  int64_t count = CheckGameFiles(&summary, ui);
  ui->Close();
  if (count < 0) return 1;

  int32_t result = 0;
  // Each round asks, fetches and checks again, and the loop ends when no file is left to fetch.
  // The question is repeated with new totals if some files are still bad.
  while (count > 0) {
    if (!withoutConfirmation) {
      const wchar_t *id = L"ID_CONFIRM_DOWNLOAD";
      const wchar_t *builtIn = kConfirmDownload;
      if (summary.copyFiles != 0 && summary.downloadFiles != 0) {
        id = L"ID_CONFIRM_DOWNLOAD_AND_COPY";
        builtIn = kConfirmDownloadAndCopy;
      } else if (summary.copyFiles != 0) {
        id = L"ID_CONFIRM_INIT_COPY";
        builtIn = kConfirmInitCopy;
      }
      const SString files = Decimal(count);
      // The bytes are added before the shift, so two parts of 0.75 MB give 1 and not 0. A total of
      // 150000000 bytes is shown as 143.
      const SString megabytes = Decimal(static_cast<int64_t>((summary.downloadBytes + summary.copyBytes) >> 20));
      SString question = QuestionText(id, builtIn, &files, &megabytes);
      SString caption(applicationName_);
      if (ui->MessageBox(WideOrEmpty(question), caption.GetWideCharArray(), kMessageBoxOkCancel) !=
          kMessageBoxIdOk) {
        result = 2;
        break;
      }
    }
    ui->Create();
    if (FetchGameFiles(ui) != 0) {
      ui->Close();
      return 1;
    }
    summary = PreparationSummary();
    const int64_t before = count;
    // This check reads the fetched files back from storage, because FetchGameFiles leaves their
    // checksum check pending.
    count = CheckGameFiles(&summary, ui);
    ui->Close();
    if (count < 0) return 1;
    // Every fetched file was checked while it was written; files still wrong afterwards would
    // be fetched again and again.
    if (count >= before) return 1;
  }

  for (const auto &entry : gameFiles_) {
    if (!entry->isArchive) continue;
    SString localPath(entry->localPath);
    SString key(entry->key);
    // An archive that fails to open is skipped and the others are still mounted; OpenArchive has
    // already traced the failure.
    if (SFileOpener *archive = OpenArchive(WideOrEmpty(localPath), key.GetWideCharArray(), false, -1,
                                           entry->decrypt32)) {
      SString id(entry->id);
      AddOpener(archive, WideOrEmpty(id), nullptr);
    }
    // From here on only archives queued by LoadDynamicArchive are handled. They are written to the
    // dynamic document, unless one with the same id is there already.
    if (!entry->isDynamic || dynamicRoot_ == nullptr) continue;
    bool recorded = false;
    for (uint32_t i = 0; i < dynamicRoot_->GetChildCount() && !recorded; ++i) {
      const SXMLDocument *child = dynamicRoot_->GetChildAt(i);
      if (!IsXmlTag(child, L"archive")) continue;
      const SString *id = child->FindAttrText(L"id");
      recorded = id != nullptr && SameUnits(*id, entry->id);
    }
    // An existing record is left as it is, even if the entry now has other values.
    if (recorded) continue;
    SXMLDocument *record = dynamicRoot_->AddElement(L"archive");
    if (record == nullptr) continue;
    // The value is taken as a copy because WideOrEmpty needs a string it may modify. The attribute
    // names have to stay the same as those ReadArchives looks for.
    auto set = [record](const wchar_t *name, SString value) {
      record->SetAttrString(name, WideOrEmpty(value));
    };
    set(L"id", entry->id);
    set(L"path", entry->localPath);
    set(L"key", entry->key);
    set(L"display_name", entry->displayName);
    if (entry->updatable) record->SetAttrString(L"updatable", L"true");
    if (entry->decrypt32) record->SetAttrString(L"encrypt32", L"true");
    if (entry->fromDownload) {
      set(L"download", entry->download);
    } else if (SXMLDocument *file = record->AddElement(L"file")) {
      SString source(entry->sourcePath);
      file->SetAttrString(L"path", WideOrEmpty(source));
      // Written in hexadecimal because GetAttrHexInteger reads it back; the size below is stored
      // as a plain integer.
      SString crc = Hexadecimal(entry->crc);
      file->SetAttrString(L"crc", WideOrEmpty(crc));
      file->SetAttrInteger(L"size", entry->size);
    }
  }

  // One handle is held across both saves, so the opener stays alive even if another one is set
  // meanwhile.
  const SFileOpenerHandle own = GetDefaultOpener();
  WriteDocumentTo(own.get(), L"downloaded.xml", downloadedFiles_);
  // Frees the entries, which ends the life of the pointers that AddDownloadFile, AddCopyFile and
  // LoadDynamicArchive gave out.
  gameFiles_.clear();
  if (dynamicRoot_ != nullptr && dynamicEnvironmentPath_.GetLength() != 0 && own != nullptr) {
    SString path(dynamicEnvironmentPath_);
    if (!WriteDocumentTo(own.get(), WideOrEmpty(path), *dynamicRoot_)) {
      Trace("failed to save %s\n", PathToUTF8(path).c_str());
    }
  }
  return result;
}

// Finds the record of a local path or adds one. A new record has only its path, so CheckGameFiles
// finds no crc or size in it and orders a full check.
SXMLDocument *SEnvironment::ProvideDownloadedRecord(const SString &localPath) {
  SString path(localPath);
  if (SXMLDocument *record = FindDownloadedFile(WideOrEmpty(path))) return record;
  SXMLDocument *downloaded = downloadedFiles_.ProvideElement(SXMLDocument::xmlTag, L"downloaded");
  if (downloaded == nullptr) return nullptr;
  SXMLDocument *record = downloaded->AddElement(L"file");
  if (record != nullptr) record->SetAttrString(L"path", WideOrEmpty(path));
  return record;
}

// Returns the number of files to fetch, or -1 when the user cancels or the source of a download
// cannot be found out. `summary` is written only on success. Entries already verified are skipped,
// so a repeated check looks only at the rest.
int64_t SEnvironment::CheckGameFiles(PreparationSummary *summary, SProgressiveUserInterface *progress) {
  SProgressiveUserInterface *ui = progress != nullptr ? progress : this;
  ui->SetCaption(kCheckingCaption);
  ui->SetMessage(L"");
  ui->SetStatus(0, 1);
  PreparationSummary totals;
  int64_t count = 0;
  for (const auto &owned : gameFiles_) {
    GameFileEntry &entry = *owned;
    if (entry.verified) continue;
    SString display = DisplayTextOf(entry);
    ui->SetMessage(WideOrEmpty(display));

    if (entry.fromDownload && entry.sourcePath.IsEmpty()) {
      SString localPath(entry.localPath);
      // An updatable entry passes over the saved record and reads the description document again,
      // which is how a newer version is noticed. Other entries reuse the recorded source and need
      // no connection for it.
      if (!entry.updatable) {
        if (const SXMLDocument *record = FindDownloadedFile(WideOrEmpty(localPath))) {
          entry.sourcePath = record->GetAttrString(L"url", L"");
          entry.crc = static_cast<uint32_t>(record->GetAttrHexInteger(L"crc", 0));
          entry.size = record->GetAttrInteger(L"size", 0);
        }
      }
      if (entry.sourcePath.IsEmpty()) {
        SString download(entry.download);
        if (SFileInterface *file = OpenThroughProcess(WideOrEmpty(download), kReadFlags)) {
          SXMLDocument information;
          SParserErrorInterface ignoreEveryError;
          information.ReadDocument(file, &ignoreEveryError, 1);
          delete file;
          if (const SXMLDocument *described = information.FindElement(SXMLDocument::xmlTag, L"file")) {
            SString relative = described->GetAttrString(L"path", L"");
            // The described path is relative to the description document: "root\set\info.xml" with
            // the path "a.bin" gives "root\set\a.bin".
            entry.sourcePath =
                download.GetFileDirectoryPart(L'\\').CombinePath(WideOrEmpty(relative), L'\\');
            entry.crc = static_cast<uint32_t>(described->GetAttrHexInteger(L"crc", 0));
            entry.size = described->GetAttrInteger(L"size", 0);
          }
        }
      }
      if (entry.sourcePath.IsEmpty()) {
        SString caption(applicationName_);
        ui->MessageBox(kNoFileInformation, caption.GetWideCharArray(), kMessageBoxOk);
        // One entry without a source ends the whole check, because without the expected size and
        // checksum it could not be judged.
        return -1;
      }
    }

    if (SXMLDocument *record = ProvideDownloadedRecord(entry.localPath)) {
      const SString *crcText = record->FindAttrText(L"crc");
      const SString *sizeText = record->FindAttrText(L"size");
      // The attributes must be present as well as equal, since the default of 0 would otherwise
      // match an entry whose value is 0.
      const bool sameCrc = crcText != nullptr &&
                           static_cast<uint32_t>(record->GetAttrHexInteger(L"crc", 0)) == entry.crc;
      const bool sameSize = sizeText != nullptr && record->GetAttrInteger(L"size", 0) == entry.size;
      if (!sameCrc || !sameSize) {
        // The record is about to take the new values and would look right at the next comparison,
        // so the flag has to remember that the file itself has not been checked against them.
        entry.crcCheckPending = true;
        SString source(entry.sourcePath);
        record->SetAttrString(L"url", WideOrEmpty(source));
        SString crc = Hexadecimal(entry.crc);
        record->SetAttrString(L"crc", WideOrEmpty(crc));
        record->SetAttrInteger(L"size", entry.size);
      }
    }

    const bool mustFetch = VerifyGameFile(entry, false, ui);
    // Must come before the result is used: a cancelled check returns false, which would otherwise
    // count the file as good.
    if (ui->IsCanceled()) return -1;
    if (!mustFetch) continue;
    ++count;
    // A negative size adds nothing to the totals, but the file is still counted.
    const uint64_t bytes = entry.size > 0 ? static_cast<uint64_t>(entry.size) : 0;
    if (IsDownloadSource(entry.sourcePath)) {
      ++totals.downloadFiles;
      totals.downloadBytes += bytes;
    } else {
      ++totals.copyFiles;
      totals.copyBytes += bytes;
    }
  }
  if (summary != nullptr) *summary = totals;
  return count;
}

// Fetches the entries that the last check left unverified and stops at the first failure or
// cancellation with 1. Files finished before that stay in place. The entries are not marked
// verified here; the next CheckGameFiles does that.
int32_t SEnvironment::FetchGameFiles(SProgressiveUserInterface *progress) {
  SProgressiveUserInterface *ui = progress != nullptr ? progress : this;
  WritingEverywhere writing(*this);
  ui->SetCaption(kFetchingCaption);
  ui->SetMessage(L"");
  ui->SetStatus(0, 1);
  SString caption(applicationName_);
  const uint64_t total = gameFiles_.size();
  // Verified entries are skipped but still counted in the position, so the caption may start at
  // "5/12".
  for (uint64_t index = 0; index < total; ++index) {
    GameFileEntry &entry = *gameFiles_[index];
    if (entry.verified) continue;
    const bool download = IsDownloadSource(entry.sourcePath);
    const wchar_t *failure = download ? kDownloadFailed : kCopyFailed;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyBlock]);
    SString localPath(entry.localPath);
    SString sourcePath(entry.sourcePath);
    SString display = DisplayTextOf(entry);

    SString directory = localPath.GetFileDirectoryPart(L'\\');
    CreateDirectoryPath(directory.GetWideCharArray());

    // The bytes go to a temporary beside the target, which replaces it only once they are
    // whole and checked: a failed or cancelled fetch keeps the copy the game had.
    auto staged = std::make_unique<SReplacingFile>(WideOrEmpty(localPath));
    // Declared after `staged` so that it is destroyed first on an early return: closing the writer
    // still puts data through the borrowed view into the staged file.
    std::unique_ptr<SFileInterface> encrypting;
    SFileInterface *destination = staged.get();
    std::unique_ptr<SFileInterface> source;
    const wchar_t *problem = nullptr;
    if (!staged->IsOpen()) {
      Trace("failed to create file '%s'\n", PathToUTF8(WideOrEmpty(localPath)).c_str());
      problem = kCannotCreateDestination;
    } else {
      source.reset(OpenThroughProcess(WideOrEmpty(sourcePath), kReadFlags));
      if (source == nullptr) problem = failure;
    }

    if (problem == nullptr) {
      SString title(download ? kDownloadingPrefix : kCopyingPrefix);
      title += Decimal(static_cast<int64_t>(index + 1));
      title += L"/";
      title += Decimal(static_cast<int64_t>(total));
      title += L"]";
      ui->SetCaption(WideOrEmpty(title));
      SString message = display + L"... ";
      ui->SetMessage(WideOrEmpty(message));
      if (entry.decrypt32) {
        const ArchiveServices services = GetArchiveServices();
        // The writer owns what it is given: a borrowing view, so the staged file stays ours to
        // commit after the writer has put its last block and header through.
        encrypting.reset(services.openEncrypt32Writer != nullptr
                             ? services.openEncrypt32Writer(new BorrowedFile(*staged), GetArchiveKey())
                             : nullptr);
        destination = encrypting.get();
        // Without an encrypting writer the fetch fails here, so the content is not stored in plain
        // form.
        if (destination == nullptr) problem = kWriteFailed;
      }
    }

    if (problem == nullptr) {
      MovenaCL::CRC32Context crc;
      uint64_t done = 0;
      uint64_t shownKilobytes = 0;
      const int64_t sizeKilobytes = entry.size / 1024;
      for (;;) {
        const uint64_t got = source->Read(buffer.get(), kCopyBlock);
        if (got == 0) break;
        // A short write, as on a full disc, counts as a failure.
        if (destination->Write(buffer.get(), got) < got) {
          problem = kWriteFailed;
          break;
        }
        // Summed before encryption, because the expected checksum and size describe the plain
        // content.
        crc.UpdateCRC32(buffer.get(), got);
        done += got;
        ui->SetStatus(static_cast<int64_t>(done / 1024), sizeKilobytes);
        if (ui->IsCanceled()) return 1;  // the staged bytes go with `staged`; the target stays
        // The text is rebuilt only when another full kilobyte has arrived, while the cancel test
        // above runs for every block.
        if (done / 1024 > shownKilobytes) {
          shownKilobytes = done / 1024;
          SString message = display + L"... ";
          message += Decimal(static_cast<int64_t>(shownKilobytes));
          message += L"/";
          message += Decimal(sizeKilobytes);
          message += L"[kb]";
          ui->SetMessage(WideOrEmpty(message));
        }
      }
      if (problem == nullptr) {
        entry.crcCheckPending = true;
        // All three must hold. The count also catches a source that ended early, as a read of 0
        // bytes does not tell the end from an error.
        const bool good = entry.size >= 0 && done == static_cast<uint64_t>(entry.size) &&
                          crc.GetCRC32() == entry.crc;
        if (!good) problem = failure;
      }
    }
    source.reset();
    encrypting.reset();  // its last block and header go into the staged file
    // Must follow the reset of the writer; committing earlier would put a file without its last
    // block and header in place of the old one.
    if (problem == nullptr && !staged->Commit()) problem = kWriteFailed;
    // Done before the message box, so a failed fetch has dropped its temporary file while the user
    // is still reading.
    staged.reset();

    if (problem != nullptr) {
      ui->MessageBox(problem, caption.GetWideCharArray(), kMessageBoxOk);
      return 1;
    }

    SString setupPath;
    // When a log file is configured, the fetched path is entered in it. A log that cannot be
    // loaded or saved is passed over and the fetch still counts as successful.
    if (GetEnvironmentString(setupPath, L"lindrel\\install\\log_file")) {
      MovenaGL::MGLSetupFileManager setup;
      if (setup.LoadSetupFile(WideOrEmpty(setupPath)) == 0) {
        setup.GetFileElement(WideOrEmpty(localPath), true);
        for (int attempt = 0; attempt < kSetupSaveAttempts; ++attempt) {
          if (setup.SaveSetupFile(WideOrEmpty(setupPath)) == 0) break;
          Sleep(100);
        }
      }
    }
  }
  return 0;
}

// Queues a registered dynamic archive in gameFiles_; checking, fetching and mounting are left to
// the next PrepareGameFiles. An id that is already mounted returns its opener index at once.
int64_t SEnvironment::LoadDynamicArchive(const wchar_t *id) {
  const int64_t mounted = FindOpener(id);
  if (mounted >= 0) return mounted;
  SString wanted;
  wanted.AssignWide(id != nullptr ? id : L"");
  GameFileEntry *found = nullptr;
  for (const auto &entry : dynamicArchives_) {
    // The second test makes a null or empty id match an entry that has no id either.
    if (SameUnits(entry->id, wanted) || (entry->id.IsEmpty() && wanted.IsEmpty())) {
      found = entry.get();
      break;
    }
  }
  if (found == nullptr || dynamicRoot_ == nullptr) return static_cast<int64_t>(dynamicArchives_.size());
  SString displayName(found->displayName);
  SString localPath(found->localPath);
  SString key(found->key);
  // The queue gets a new entry built from the registered one, which stays in dynamicArchives_ and
  // survives the clearing of gameFiles_.
  GameFileEntry *queued;
  if (found->fromDownload) {
    SString download(found->download);
    queued = AddDownloadFile(id, displayName.GetWideCharArray(), localPath.GetWideCharArray(),
                             download.GetWideCharArray(), key.GetWideCharArray(), found->updatable,
                             found->decrypt32);
  } else {
    SString source(found->sourcePath);
    queued = AddCopyFile(id, displayName.GetWideCharArray(), localPath.GetWideCharArray(),
                         source.GetWideCharArray(), key.GetWideCharArray(), found->crc, found->size,
                         found->decrypt32);
  }
  if (queued == nullptr) return 0;
  // Neither Add method sets this mark; without it PrepareGameFiles would mount the archive but not
  // write it to the dynamic document.
  queued->isDynamic = true;
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(queued));
}

// Returns 1 when the user chooses not to start after a warning, otherwise 0. A requirement left at
// 0 is not checked.
int32_t SEnvironment::CheckSystemRequirements() {
  SString caption(applicationName_);
  if (requiredMemory_ != 0) {
    MemoryStatus status{};
    GetMemoryStatus(&status);
    // Physical memory is used when no virtual figure is reported. If both are 0 the amount is
    // unknown and no question is asked.
    const uint64_t free = status.availVirtual != 0 ? status.availVirtual : status.availPhysical;
    // Compared in whole megabytes: 3000000000 free bytes are 2861, so a requirement of 3000 brings
    // up the question.
    if (free != 0 && static_cast<int64_t>(free >> 20) < requiredMemory_) {
      const SString required = Decimal(requiredMemory_);
      SString question = QuestionText(L"ID_CONFIRM_REQ_MEMORY", kConfirmRequiredMemory, &required, nullptr);
      // The namespace is spelled out because the class has a MessageBox of its own, which an
      // unqualified call would find first.
      if (SSystem::MessageBox(WideOrEmpty(question), caption.GetWideCharArray(), kMessageBoxOkCancel) !=
          kMessageBoxIdOk) {
        return 1;
      }
    }
  }
  if (requiredCpuFeatures_ != 0) {
    SString question = QuestionText(L"ID_CONFIRM_REQ_JIT_FEATURES", kConfirmJitFeatures, nullptr, nullptr);
    if (SSystem::MessageBox(WideOrEmpty(question), caption.GetWideCharArray(), kMessageBoxOkCancel) !=
        kMessageBoxIdOk) {
      return 1;
    }
  }
  return 0;
}

}  // namespace SSystem
