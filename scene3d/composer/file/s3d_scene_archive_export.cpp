// Saving a scene as one archive: the document as "__default.xmlprs" and every asset file under
// its path below the asset directory, one archive directory per path component.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/mgl_archive_file.h"
#include "system/file/s_replacing_file.h"
#include "scene3d/composer/file/s3d_scene_records.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/file/file_confinement.h"
#include "system/file/s_file.h"
#include "system/file/s_file_status.h"
#include "system/file/s_native_path.h"
#include "system/platform/local_time.h"
#include "system/string/text_encoding.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {
namespace {

using Directory = OLBIN::MGLArchiveFile::Directory;

constexpr uint64_t kSourceOpenFlags = 18;
constexpr uint64_t kArchiveWriteFlags = 0x85;
constexpr uint32_t kFileAttribute = 0x20;
constexpr uint64_t kCopyBlock = 65536;

// One file that lies directly in the archive directory being built. It is gathered when its entry
// is added, because its record leaves the export list at that moment and the contents are written
// later. The container is borrowed, not owned.
struct LevelFile {
  std::u16string name;
  S3DSceneComposer::ResourceContainer *container;
};

std::u16string Units(const SSystem::SString &text) {
  const char16_t *u = text.GetText();
  return std::u16string(u != nullptr ? u : u"", text.GetLength());
}

// The result is a copy, so it stays valid after the local text it was converted in is gone.
std::wstring WideOf(const std::u16string &units) {
  SSystem::SString text;
  text.AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// Folds ASCII capitals alone, 'A' (65) to 'a' (97); other letters must match exactly.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// An empty prefix matches any path, which is how the root level takes in the whole list. Other
// prefixes end in a backslash, so "tex\" matches "TEX\a.png" but not "texture\a.png".
bool StartsWithFolded(const std::u16string &path, const std::u16string &prefix) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (FoldAscii(path[i]) != FoldAscii(prefix[i])) return false;
  }
  return true;
}

// Fills the eight bytes from seconds up to the year, which takes two bytes, low one first: 2024 is
// 0x7E8 and is stored as E8 07.
void PutTime(uint8_t (&to)[8], const SSystem::DateTime &time) {
  to[0] = static_cast<uint8_t>(time.second);
  to[1] = static_cast<uint8_t>(time.minute);
  to[2] = static_cast<uint8_t>(time.hour);
  to[3] = static_cast<uint8_t>(time.dayOfWeek);
  to[4] = static_cast<uint8_t>(time.day);
  to[5] = static_cast<uint8_t>(time.month);
  to[6] = static_cast<uint8_t>(time.year & 0xFF);
  to[7] = static_cast<uint8_t>(time.year >> 8);
}

// The size stays zero from the initialisation; SourceRecord fills it in when the status of the
// source tells it.
OLBIN::MGLArchiveEntryRecord NowRecord(uint32_t attribute) {
  OLBIN::MGLArchiveEntryRecord record{};
  record.nAttribute = attribute;
  SSystem::DateTime now{};
  SSystem::CurrentLocalDate(&now);
  PutTime(record.dtFileTime, now);
  return record;
}

// Never null: a missing container or text gives an empty string, which SourceRecord detects by its
// first character.
const wchar_t *SourceOf(S3DSceneComposer::ResourceContainer *container) {
  const wchar_t *wide = container != nullptr ? container->source.GetWideCharArray() : nullptr;
  return wide != nullptr ? wide : L"";
}

// Size and time of the source as its status tells, refused like any read outside the roots.
OLBIN::MGLArchiveEntryRecord SourceRecord(S3DSceneComposer::ResourceContainer *container) {
  // Starts from a complete record with the present time and size zero, so the early return below
  // still yields a usable entry.
  OLBIN::MGLArchiveEntryRecord record = NowRecord(kFileAttribute);
  const wchar_t *source = SourceOf(container);
  SSystem::FileStatus status{};
  if (*source == 0 || !SSystem::IsNativeAccessAllowed(source, SSystem::NativeAccess::Read) ||
      SSystem::GetNativeFileStatus(source, status) != 0) {
    return record;
  }
  // The flags tell which status fields are filled. Size and time are taken separately, so one can
  // be missing while the other is used.
  if ((status.flags & SSystem::FileStatusSize) != 0) record.nBytes = status.size;
  if ((status.flags & SSystem::FileStatusLastWriteTime) != 0) PutTime(record.dtFileTime, status.lastWriteTime);
  return record;
}

// Reporting leaves the export's result alone; a caller that counts the problem as a failure sets
// its own result as well.
void Report(S3DSceneComposer &composer, const wchar_t *format, const wchar_t *argument) {
  SSystem::SString message;
  message.Format(format, argument);
  const wchar_t *wide = message.GetWideCharArray();
  composer.ReportError(wide != nullptr ? wide : L"", nullptr, 0, nullptr);
}

// One pass sorts the records under the prefix. With an empty prefix, "a.png" becomes a file entry
// and moves to the level, while "tex\b.png" adds the directory entry "tex" and stays in the list
// for WriteArchiveSubdirectories.
void BuildArchiveDirectory(Directory &directory, std::vector<LevelFile> &level,
                           S3DSceneComposer::ExportFileList &list, const std::u16string &prefix) {
  for (uint64_t i = 0; i < list.GetFiles().size();) {
    const S3DSceneComposer::ExportFileList::File &file = list.GetFiles()[i];
    const std::u16string path = Units(file.path);
    if (!StartsWithFolded(path, prefix)) {
      ++i;
      continue;
    }
    const std::u16string rest = path.substr(prefix.size());
    const std::size_t slash = rest.find(u'\\');
    if (slash == std::u16string::npos) {
      const std::wstring name = WideOf(rest);
      if (directory.FindEntry(name.c_str()) == nullptr) {
        directory.AddEntry(name.c_str(), SourceRecord(file.container), nullptr);
      }
      // The container must be read before RemoveAt, since `file` refers into the vector that the
      // erase shifts. The index stays put because the next record has moved into this place.
      level.push_back(LevelFile{rest, file.container});
      list.RemoveAt(i);
      continue;
    }
    const std::wstring name = WideOf(rest.substr(0, slash));
    // Several files can share this component; the first one adds the directory and the rest find
    // it.
    if (directory.FindEntry(name.c_str()) == nullptr) {
      directory.AddEntry(name.c_str(), NowRecord(OLBIN::kArchiveAttributeDirectory), nullptr);
    }
    ++i;
  }
}

// 1 when an entry could not be written whole; a missing source is only reported.
uint32_t WriteArchiveFiles(S3DSceneComposer &composer, OLBIN::MGLArchiveFile &archive,
                           const std::vector<LevelFile> &level) {
  uint32_t result = 0;
  std::vector<uint8_t> block(kCopyBlock);
  for (const LevelFile &file : level) {
    const wchar_t *source = SourceOf(file.container);
    std::unique_ptr<SSystem::SFileInterface> input(SSystem::OpenConfinedNativeFile(source, kSourceOpenFlags));
    if (input == nullptr) {
      Report(composer, L"ファイルを開けません '%s'", source);
      continue;
    }
    const std::wstring name = WideOf(file.name);
    // A failed entry marks the result, but the remaining files are still tried.
    if (archive.BeginWriteEntry(name.c_str(), nullptr, true) != 0) {
      Report(composer, L"ファイルを書き込めません （ソース '%s'）", source);
      result = 1;
      continue;
    }
    // The length is taken before copying and compared afterwards, so a source that shrinks or
    // grows meanwhile counts as a failure. With full reads, 100000 bytes come as 65536, then
    // 34464, then 0, which ends the loop.
    const uint64_t expected = input->GetLength();
    uint64_t copied = 0;
    bool whole = true;
    for (;;) {
      const uint64_t got = input->Read(block.data(), kCopyBlock);
      if (got == 0) break;
      if (archive.Write(block.data(), got) != got) {
        whole = false;
        break;
      }
      copied += got;
      // A source that keeps growing (or never ends) is not copied past its length.
      if (copied > expected) break;
    }
    // EndWriteEntry stands first in the condition so that the entry is closed even after a short
    // write; placed after another operand it could be skipped.
    if (archive.EndWriteEntry() != 0 || !whole || copied != expected) {
      Report(composer, L"ファイルを書き込めません （ソース '%s'）", source);
      result = 1;
    }
  }
  return result;
}

// Takes the first record left under the prefix, handles its whole next directory, then searches
// again. With prefix "tex\", the path "tex\wood\a.png" gives the name "wood" and the sub-prefix
// "tex\wood\".
uint32_t WriteArchiveSubdirectories(S3DSceneComposer &composer, OLBIN::MGLArchiveFile &archive,
                                    S3DSceneComposer::ExportFileList &list, const std::u16string &prefix,
                                    uint32_t depth) {
  uint32_t result = 0;
  for (uint64_t i = 0; i < list.GetFiles().size();) {
    const std::u16string path = Units(list.GetFiles()[i].path);
    if (!StartsWithFolded(path, prefix)) {
      ++i;
      continue;
    }
    const std::u16string rest = path.substr(prefix.size());
    const std::size_t slash = rest.find(u'\\');
    if (slash == std::u16string::npos) {  // cannot remain after this level was built
      list.RemoveAt(i);
      continue;
    }
    const std::u16string subPrefix = prefix + rest.substr(0, slash + 1);
    const std::wstring name = WideOf(rest.substr(0, slash));
    Directory directory;
    std::vector<LevelFile> level;
    // The entries must be complete before DescendDirectory, which is handed this directory. The
    // call also removes the directory's own files from the list, leaving the deeper ones for the
    // recursion.
    BuildArchiveDirectory(directory, level, list, subPrefix);
    // Paths come from the scene: their depth is bounded like every other nesting.
    if (depth >= S3DSceneComposer::kMaxImportDepth ||
        archive.DescendDirectory(name.c_str(), &directory) != 0) {
      Report(composer, L"ディレクトリへの書き出しに失敗しました '%s'", WideOf(subPrefix).c_str());
      result = 1;
      // Its deeper records are not written either.
      for (uint64_t j = 0; j < list.GetFiles().size();) {
        if (StartsWithFolded(Units(list.GetFiles()[j].path), subPrefix)) {
          list.RemoveAt(j);
        } else {
          ++j;
        }
      }
      i = 0;
      continue;
    }
    result |= WriteArchiveFiles(composer, archive, level);
    result |= WriteArchiveSubdirectories(composer, archive, list, subPrefix, depth + 1);
    // Pairs with the successful DescendDirectory above; the failing branch has nothing to ascend
    // from.
    if (archive.AscendDirectory() != 0) result = 1;
    i = 0;  // the list lost this directory's records
  }
  return result;
}

}  // namespace

// The scene is turned into XML first because that fills the export list, and the root directory
// has to be built from that list before the archive is opened.
uint32_t S3DSceneComposer::SaveArchiveStream(SSystem::SFileInterface *file) {
  if (file == nullptr) return 1;
  SSystem::SXMLDocument element;
  ExportFileList exports;
  const uint32_t written = WriteSceneXML(element, nullptr, &exports);
  if (written != 0) return written;
  Directory root;
  // The size is still unknown here, as the document is serialised only once the archive is open.
  root.AddEntry(kArchiveSceneEntry, NowRecord(kFileAttribute), nullptr);
  std::vector<LevelFile> level;
  BuildArchiveDirectory(root, level, exports, std::u16string());
  OLBIN::MGLArchiveFile archive;
  if (archive.Open(file, false, kArchiveWriteFlags, &root) != 0) return 1;
  if (archive.BeginWriteEntry(kArchiveSceneEntry, nullptr, true) != 0) {
    archive.Close();
    return 1;
  }
  // The archive itself is the output stream, so the XML goes straight into the open entry. From
  // here on failures are collected in the result and the later steps still run, up to Close.
  uint32_t result = element.WriteDocument(&archive, 0, SSystem::kEncodingUTF8) != 0 ? 1 : 0;
  if (archive.EndWriteEntry() != 0) result = 1;
  result |= WriteArchiveFiles(*this, archive, level);
  result |= WriteArchiveSubdirectories(*this, archive, exports, std::u16string(), 0);
  if (archive.Close() != 0) result = 1;
  return result;
}

// Commit is reached only when the stream was saved with result 0. An asset whose source cannot be
// opened is merely reported, so it does not prevent the commit.
uint32_t S3DSceneComposer::SaveArchiveFile(const wchar_t *path) {
  if (path == nullptr) return 1;
  SSystem::SReplacingFile file(SSystem::SReplacingFile::ResolveTarget(path));
  if (!file.IsOpen()) return 1;
  const uint32_t result = SaveArchiveStream(&file);
  if (result != 0) return result;
  return file.Commit() ? 0 : 1;
}

}  // namespace MovenaGL
