/*
 * Keeps poses sorted by id, looks them up here, then in the parent, then in the linked libraries,
 * and stores them as a chunk file or as XML. The entries own their poses, while the parent and the
 * links are references that can be empty and are tested before use. The binary search depends on
 * AddPoseAs keeping the order. Libraries may link to each other in a circle, so each recursive
 * walk carries a list of what it has visited. In the chunk file, ids and pose records are matched
 * by position alone.
 */
#include "scene3d/model/s3d_model_pose_library.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "media/s_chunk_file.h"
#include "scene3d/model/s3d_model_string_table.h"
#include "system/file/s_file_interface.h"
#include "system/file/s_replacing_file.h"
#include "system/string/s_string_array.h"
#include "system/string/wide_name_order.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DModelPoseLibrary, "MovenaGL::S3DModelPoseLibrary", SSystem::SObject)

namespace {

constexpr uint64_t kLibraryOpenForReading = 18;
constexpr uint64_t kLibraryOpenForWriting = 133;
constexpr const char *kLibraryDescription = "RuxalTez4 pose library file";
// Linked libraries a search descends through at most.
constexpr size_t kMaxSearchDepth = 256;

const wchar_t *IdText(const SSystem::SString &text) {
  return text.IsEmpty() ? L"" : const_cast<SSystem::SString &>(text).GetWideCharArray();
}

}  // namespace

// The copy gets poses of its own but links to the same libraries as the source. The parent and the
// name are not taken over here. Appending in the source's order keeps the entries sorted without a
// search.
S3DModelPoseLibrary::S3DModelPoseLibrary(const S3DModelPoseLibrary &source) : SSystem::SObject() {
  for (const Entry *from : source.entries_) {
    auto *entry = new Entry;
    entry->id = from->id;
    entry->pose = from->pose != nullptr ? new S3DModelPose(*from->pose) : nullptr;
    entries_.push_back(entry);
  }
  for (const auto &reference : source.references_) {
    references_.push_back(std::make_unique<SSystem::SSmartReference<S3DModelPoseLibrary>>(reference->Get()));
  }
}

S3DModelPoseLibrary::~S3DModelPoseLibrary() {
  references_.clear();
  parent.Detach();
  RemovePoseRange(0, GetPoseCount());
}

// Without a match, met is false and the result is the place where the key would go: for a, c, e
// and the key d, the range narrows to [2, 3), then to [2, 2), and the answer is 2. Callers must
// check met before using the index.
size_t S3DModelPoseLibrary::SearchId(const wchar_t *key, bool &met) const {
  met = false;
  size_t lo = 0, hi = entries_.size();  // the entries still in question are [lo, hi)
  while (lo < hi) {
    // Rounds down to the lower of two candidates, so of two equal ids alone in the table the first
    // is met; of three, the middle one is.
    const size_t mid = lo + (hi - 1 - lo) / 2;
    const int order = SSystem::CompareStoredName(entries_[mid]->id, key);
    if (order == 0) {
      met = true;
      return mid;
    }
    if (order > 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// Takes ownership of the pose, which may be null, and files a null id under the empty name. The
// returned index holds only until the table next changes.
uint32_t S3DModelPoseLibrary::AddPoseAs(const wchar_t *id, S3DModelPose *pose) {
  const wchar_t *key = id != nullptr ? id : L"";
  // Before every entry of an equal id, however many there are: the newest stands first.
  const auto first = std::partition_point(entries_.begin(), entries_.end(), [key](const Entry *entry) {
    return SSystem::CompareStoredName(entry->id, key) < 0;
  });
  const size_t at = static_cast<size_t>(first - entries_.begin());
  auto *entry = new Entry;
  entry->id.AssignWide(key);
  entry->pose = pose;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), entry);
  return static_cast<uint32_t>(at);
}

// Removes and deletes a single entry; others with the same id stay.
bool S3DModelPoseLibrary::RemovePoseAs(const wchar_t *id) {
  const wchar_t *key = id != nullptr ? id : L"";
  bool met = false;
  const size_t at = SearchId(key, met);
  if (!met) return false;
  RemovePoseRange(static_cast<uint32_t>(at), 1);
  return true;
}

void S3DModelPoseLibrary::RemovePoseRange(uint32_t index, uint32_t count) {
  if (index >= entries_.size()) return;
  // Clipping against what remains avoids index + count overflowing: with 10 entries, index 8 and
  // the largest count remove 2.
  const uint32_t n = std::min<uint32_t>(count, GetPoseCount() - index);
  // The entries leave the table before they are deleted, so it never holds a pointer to a freed
  // one.
  std::vector<Entry *> removed(entries_.begin() + index, entries_.begin() + index + n);
  entries_.erase(entries_.begin() + index, entries_.begin() + index + n);
  for (Entry *entry : removed) {
    delete entry->pose;
    delete entry;
  }
}

S3DModelPose *S3DModelPoseLibrary::GetPoseAs(const wchar_t *id, bool localOnly) const {
  Asked asked;
  return FindPose(id, localOnly, asked);
}

S3DModelPose *S3DModelPoseLibrary::FindPose(const wchar_t *id, bool localOnly, Asked &asked) const {
  const std::wstring key(id != nullptr ? id : L"");
  // Visits are remembered as library and key together, because a stripped prefix changes the key
  // and the same library may rightly be asked again for another one.
  for (const auto &[library, seen] : asked) {
    if (library == this && seen == key) return nullptr;
  }
  // Pairs stay in the list when a call returns, so the limit covers all those visited in one
  // search, not just the current chain.
  if (asked.size() >= kMaxSearchDepth) return nullptr;
  asked.emplace_back(this, key);
  bool met = false;
  const size_t at = SearchId(key.c_str(), met);
  // An id filed without a pose does not end the search; the parent and links are still asked.
  if (met && entries_[at]->pose != nullptr) return entries_[at]->pose;
  if (localOnly) return nullptr;
  if (S3DModelPoseLibrary *up = parent.Get()) {
    // The parent gets the key whole, prefix included, and searches its own parent and links in
    // turn.
    if (S3DModelPose *found = up->FindPose(key.c_str(), false, asked)) return found;
  }
  // A null id is not looked for in this library's links, whereas an empty one is.
  if (id == nullptr) return nullptr;
  // Only the first mark splits: "walk#start#2" asks the links named "walk" for "start#2". Without
  // a mark, or with nothing before it, every link that is not empty may be asked, and the first
  // hit in link order wins.
  const size_t mark = key.find(L'#');
  const std::wstring prefix = mark == std::wstring::npos ? std::wstring() : key.substr(0, mark);
  const std::wstring rest = mark == std::wstring::npos ? key : key.substr(mark + 1);
  for (const auto &reference : references_) {
    S3DModelPoseLibrary *library = reference->Get();
    if (library == nullptr) continue;
    if (!prefix.empty() && SSystem::CompareStoredName(library->name, prefix.c_str()) != 0) continue;
    if (S3DModelPose *found = library->FindPose(rest.c_str(), false, asked)) return found;
  }
  return nullptr;
}

const wchar_t *S3DModelPoseLibrary::GetPoseIdentityOf(const S3DModelPose *pose, bool localOnly) const {
  std::vector<const S3DModelPoseLibrary *> asked;
  return FindIdentity(pose, localOnly, asked);
}

// Compares pointers, not contents, over all entries, since the order by id is no help here. What
// comes back is the bare id, without the name of the library it was found in. The pose sought
// stays the same throughout, so one visit to each library is enough.
const wchar_t *S3DModelPoseLibrary::FindIdentity(const S3DModelPose *pose, bool localOnly,
                                                 std::vector<const S3DModelPoseLibrary *> &asked) const {
  if (std::find(asked.begin(), asked.end(), this) != asked.end()) return nullptr;
  asked.push_back(this);
  for (const Entry *entry : entries_) {
    if (entry->pose == pose) return IdText(entry->id);
  }
  if (localOnly) return nullptr;
  if (S3DModelPoseLibrary *up = parent.Get()) {
    if (const wchar_t *found = up->FindIdentity(pose, false, asked)) return found;
  }
  for (const auto &reference : references_) {
    S3DModelPoseLibrary *library = reference->Get();
    if (library == nullptr) continue;
    if (const wchar_t *found = library->FindIdentity(pose, false, asked)) return found;
  }
  return nullptr;
}

// Compares what each link points to now, so a null library matches the first emptied link.
int64_t S3DModelPoseLibrary::IndexOfReference(const S3DModelPoseLibrary *library) const {
  for (size_t i = 0; i < references_.size(); ++i) {
    if (references_[i]->Get() == library) return static_cast<int64_t>(i);
  }
  return -1;
}

// A library already linked gives its existing index rather than a second link. Indices shift down
// when an earlier link is detached.
int64_t S3DModelPoseLibrary::AddReferenceLibrary(S3DModelPoseLibrary *library) {
  const int64_t found = IndexOfReference(library);
  if (found >= 0) return found;
  references_.push_back(std::make_unique<SSystem::SSmartReference<S3DModelPoseLibrary>>(library));
  return static_cast<int64_t>(references_.size() - 1);
}

// Null means either an index past the end or a link whose library is gone.
S3DModelPoseLibrary *S3DModelPoseLibrary::GetReferenceLibraryAt(uint32_t index) const {
  return index < references_.size() ? references_[index]->Get() : nullptr;
}

void S3DModelPoseLibrary::DetachReferenceLibraryOf(S3DModelPoseLibrary *library) {
  const int64_t found = IndexOfReference(library);
  if (found >= 0) DetachReferenceLibraryAt(static_cast<uint32_t>(found));
}

void S3DModelPoseLibrary::DetachReferenceLibraryAt(uint32_t index) {
  if (index >= references_.size()) return;
  // Moved out first, so the reference is destroyed only after the list is consistent again.
  std::unique_ptr<SSystem::SSmartReference<S3DModelPoseLibrary>> reference = std::move(references_[index]);
  references_.erase(references_.begin() + index);
}

void S3DModelPoseLibrary::ResetPoseBindings(bool recursive) {
  std::vector<S3DModelPoseLibrary *> order{this};
  // The list grows while it is walked, hence the loop by index: parents and links are appended
  // once each, and a circle ends when nothing new turns up.
  for (size_t i = 0; i < order.size(); ++i) {
    S3DModelPoseLibrary *library = order[i];
    for (Entry *entry : library->entries_) {
      S3DModelPose *pose = entry->pose;
      if (pose == nullptr) continue;
      // Held to the end of this pass of the loop, so the binding and the selectors' materials are
      // cleared under one lock.
      SSystem::SCriticalSection::ScopedLock lock(&pose->GetLock());
      pose->ResetBinding();
      for (uint32_t k = 0; k < pose->materialSelectorTable.GetCount(); ++k) {
        pose->materialSelectorTable.GetAt(k)->value.materials.clear();
      }
    }
    if (!recursive) break;
    // May hold null for a missing parent or an emptied link; the loop below filters those out.
    std::vector<S3DModelPoseLibrary *> linked{library->parent.Get()};
    for (const auto &reference : library->references_) linked.push_back(reference->Get());
    for (S3DModelPoseLibrary *next : linked) {
      if (next != nullptr && std::find(order.begin(), order.end(), next) == order.end()) order.push_back(next);
    }
  }
}

// Every failure leaves the present poses in place, since ReadLibrary replaces them only once it
// has read to the end.
int32_t S3DModelPoseLibrary::LoadLibrary(const wchar_t *path) {
  std::unique_ptr<SSystem::SFileInterface> stream(SSystem::OpenFile(path, kLibraryOpenForReading));
  if (stream == nullptr) return 1;
  SSystem::SChunkFile file;
  if (file.Open(stream.get(), false, kLibraryOpenForReading, nullptr) != 0) return 1;
  if (file.GetFileHeader().fileID != kFileID) return 1;
  const int32_t result = ReadLibrary(file);
  file.Close();
  return result;
}

namespace {

// Whether the record just entered claims more bytes than the file has: the file was cut.
bool RecordRunsPastFile(SSystem::SChunkFile &file) {
  const SSystem::SChunkFile::ChunkEntry *chunk = file.GetCurrentChunk();
  SSystem::SFileInterface *under = file.GetFile();
  if (chunk == nullptr || under == nullptr) return true;
  const uint64_t end = under->GetLength();
  // The first test guards the subtraction in the second. With data starting at 100, a length of 50
  // and a file of 140 bytes, 50 exceeds the 40 left and the record counts as cut.
  return chunk->dataStart > end || chunk->length > end - chunk->dataStart;
}

}  // namespace

// Expects the id table first and the pose records after it. Records of other kinds are skipped,
// though they too must fit in the file.
int32_t S3DModelPoseLibrary::ReadLibrary(SSystem::SChunkFile &file) {
  if (file.DescendChunk("strings ") != 0) return 1;
  if (RecordRunsPastFile(file)) return 1;
  SSystem::SStringArray ids;
  ReadStringTable(ids, file);
  file.AscendChunk();
  // Read whole before the table changes: a cut file keeps the table as it was.
  std::vector<std::pair<uint32_t, std::unique_ptr<S3DModelPose>>> read;
  uint32_t next = 0;
  for (;;) {
    // Taken before the attempt, because a failed descent may already have moved the position.
    const uint64_t before = file.GetFile() != nullptr ? file.GetFile()->GetPosition() : 0;
    if (file.DescendChunk(nullptr) != 0) {
      // A library file of its own ends where its last record ends; a few bytes more are a
      // record header cut short (inside a model file the records go on after it).
      if (file.GetDepth() == 1 && file.GetFile() != nullptr && before < file.GetFile()->GetLength()) return 1;
      break;
    }
    if (RecordRunsPastFile(file)) return 1;
    // Pose records past the ids are dropped; each one consumes its id, read or not.
    if (SSystem::SChunkFile::IsChunkID(file.GetCurrentChunk()->id, "pose    ") && next < ids.GetLength()) {
      // With ids a, b, c and an unreadable second record, the poses kept are 0 and 2, so the third
      // still becomes c instead of sliding to b.
      const uint32_t index = next++;
      auto pose = std::make_unique<S3DModelPose>();
      if (pose->ReadRecords(file) == 0) read.emplace_back(index, std::move(pose));
    }
    file.AscendChunk();
  }
  // Nothing past this point reports failure, so the old poses can go.
  RemovePoseRange(0, GetPoseCount());
  for (auto &[index, pose] : read) {
    SSystem::SString *id = ids[index];
    // The table takes over the pose here. As AddPoseAs puts the newest first, equal ids in the
    // file end up in reverse order.
    AddPoseAs(id != nullptr ? IdText(*id) : L"", pose.release());
  }
  return 0;
}

int32_t S3DModelPoseLibrary::SaveLibrary(const wchar_t *path) {
  // The file routes confine the path ("accept_other_dir" never widens it); the library is
  // written beside it and renamed over it, so a failed save keeps the previous copy.
  return SSystem::SReplacingFile::Save(path, [this](SSystem::SFileInterface *file) { return WriteLibrary(file); });
}

int32_t S3DModelPoseLibrary::WriteLibrary(SSystem::SFileInterface *stream) {
  SSystem::SChunkFile file;
  SSystem::SChunkFile::FileHeader header;
  SSystem::SChunkFile::MakeFileHeader(header, kFileID, kLibraryDescription);
  if (stream == nullptr || file.Open(stream, false, kLibraryOpenForWriting, &header) != 0) return 1;
  const int32_t result = WriteLibraryRecords(file);
  const int32_t closed = file.Close();
  // The file is closed even after a failed write, and the write's own error takes precedence over
  // the one from closing.
  return result != 0 ? result : closed;
}

int32_t S3DModelPoseLibrary::WriteLibraryRecords(SSystem::SChunkFile &file) {
  SSystem::SStringArray ids;
  for (const Entry *entry : entries_) {
    // Must skip the same entries as the loop below, as ids and records pair up by position. With a
    // pose for a and c but none for b, the table holds a, c and two records follow; writing b's id
    // would hand it c's pose.
    if (entry->pose != nullptr) ids.AddCopy(entry->id);
  }
  if (file.DescendChunk("strings ") != 0) return 1;
  WriteStringTable(file, ids);
  file.AscendChunk();
  for (const Entry *entry : entries_) {
    if (entry->pose == nullptr) continue;
    if (file.DescendChunk("pose    ") != 0) return 1;
    entry->pose->WriteRecords(file);
    file.AscendChunk();
  }
  return 0;
}

// The present poses are kept if the document cannot be read or has no library element. Once that
// element is found they are replaced, and the result is 0.
int32_t S3DModelPoseLibrary::LoadLibraryXML(const wchar_t *path) {
  SSystem::SXMLDocument document;
  if (document.ReadFile(path, &document, 1) != 0) return 1;
  const SSystem::SXMLDocument *library = document.FindElement(SSystem::SXMLDocument::xmlTag, L"library");
  if (library == nullptr) return 1;
  ReadLibraryXML(*library);
  return 0;
}

void S3DModelPoseLibrary::ReadLibraryXML(const SSystem::SXMLDocument &element) {
  // Cleared before any child is read, so unlike ReadLibrary there is no going back to the old
  // poses.
  RemovePoseRange(0, GetPoseCount());
  // One key budget for the whole library: many poses of large tracks are refused past it.
  uint64_t keyBytesLeft = S3DModelPose::kMaxXMLKeyBytes;
  for (uint32_t i = 0; i < element.GetChildCount(); ++i) {
    const SSystem::SXMLDocument *child = element.GetChildAt(i);
    // A pose without an id attribute is skipped, while one whose id is empty is filed under the
    // empty name.
    if (!SSystem::IsXmlTag(child, L"pose") || child->FindAttrText(L"id") == nullptr) continue;
    auto *pose = new S3DModelPose;
    pose->ReadXML(*child, &keyBytesLeft);
    SSystem::SString id = child->GetAttrString(L"id");
    AddPoseAs(IdText(id), pose);
  }
}

// Appends to whatever the element already holds. Entries without a pose are left out, so they do
// not come back on loading.
void S3DModelPoseLibrary::SaveLibraryXML(SSystem::SXMLDocument &element) const {
  for (const Entry *entry : entries_) {
    if (entry->pose == nullptr) continue;
    SSystem::SXMLDocument *child = element.AddElement(L"pose");
    if (child == nullptr) return;
    child->SetAttrString(L"id", IdText(entry->id));
    entry->pose->WriteXML(*child);
  }
}

}  // namespace MovenaGL
