// The operations every instancing item shares on its record: base matrix, instance text and
// block, static edits, the frame's collection, pick map, culling and sorting, and the draw
// through the multi-renderers.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <utility>

#include "common/movenagl/render/buffer/s3d_vertex_buffer_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/base64.h"

namespace MovenaGL {

namespace {

using Record = S3DItemInstancingSerializer;
using Interface = S3DInstancingItemInterface;

// The position in the array is the mode number stored in the record, so the order must match the
// sort constants. The setters compare the whole text, letter by letter, so these spellings are
// part of the accepted input.
const wchar_t *const kSortingModes[3] = {L"no_sorting", L"only_transparenct", L"all_items"};
const wchar_t *const kCullingModes[3] = {L"no_culling", L"by_z", L"by_frustum"};

// Three rows of four floats, the layout of an instance matrix; the fourth column, where an
// instance keeps its translation, is zero.
constexpr float kIdentity12[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The 3x3 part of `m` (rows of stride 4) replaced by part · B.
void ApplyBase(S3DInstanceMatrix &out, const float *part, const float base[12]) {
  // The fourth column of `out` is not written, so an instance keeps its translation m[3], m[7],
  // m[11]. `part` must not be the same memory as `out`, because each row is still being read while
  // its products are stored.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.m[i * 4 + j] = part[i * 4] * base[j] + part[i * 4 + 1] * base[4 + j] + part[i * 4 + 2] * base[8 + j];
}

// The four collected lists are parallel: slot k of each describes the same instance. The chain
// stops at the first list that cannot grow, so after a failure the lengths may differ until
// CollectedTruncate or a later resize levels them.
bool CollectedResize(Record &record, uint64_t n) {
  if (n > UINT32_MAX) return false;
  const auto count = static_cast<uint32_t>(n);
  return record.collectedMatrices.SetLength(count) && record.collectedColours.SetLength(count) &&
         record.collectedOwners.SetLength(count) && record.collectedSources.SetLength(count);
}

// Sets counts only and so cannot fail, which makes it usable as the way back after a failed
// resize.
void CollectedTruncate(Record &record, uint32_t count) {
  record.collectedMatrices.count = count;
  record.collectedColours.count = count;
  record.collectedOwners.count = count;
  record.collectedSources.count = count;
}

// Closes the gaps in place and keeps the order: A, null, B becomes A, B with a count of 2. It
// deletes nothing; the caller has already destroyed what a null slot once held.
void DropNullAnchors(Record &record) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < record.referenceAnchors.count; ++i)
    if (record.referenceAnchors.items[i] != nullptr) record.referenceAnchors.items[kept++] = record.referenceAnchors.items[i];
  record.referenceAnchors.count = kept;
}

// A null or disabled controller answers null just like one of another class, so the loops below
// skip all three with a single test.
template <class T>
T *ControllerAs(S3DSceneComposer::Controller *controller) {
  return controller != nullptr && !controller->IsDisabled() ? BSLCast<T>(controller) : nullptr;
}

}  // namespace

// Sets the text, base and modes only. The base matrix is written directly instead of through
// UpdateBaseMatrix, so the instance tables are neither cleared nor recalculated here.
void Interface::InitInstancing(Record &record) {
  record.instancesText.SetNull();
  const double rotation[4] = {1, 0, 0, 0};
  std::memcpy(record.baseRotation, rotation, sizeof rotation);
  for (double &z : record.baseZoom) z = 1;
  std::memcpy(record.baseMatrix, kIdentity12, sizeof kIdentity12);
  std::memcpy(record.facingMatrix, kIdentity12, sizeof kIdentity12);
  record.cameraFacing = false;
  record.staticsLeadCollected = false;
  record.sortingMode = Record::sortNone;
  record.cullingMode = Record::cullNone;
  record.nearLimit = 0.0f;
  record.farLimit = 10000.0f;
  record.firstPassCount = 0;
}

// Must run after a change of baseRotation or baseZoom, since the other methods read only the
// finished baseMatrix for statics and appended runs.
void Interface::UpdateBaseMatrix(Record &record) {
  double r[9];
  S3DQuaternionToMatrix(r, record.baseRotation);
  for (int i = 0; i < 3; ++i) {
    // The zoom scales columns, so a mesh is zoomed along its own axes first and rotated
    // afterwards. With no rotation and a zoom of 2, 1, 1 only the first column doubles.
    for (int j = 0; j < 3; ++j) record.baseMatrix[i * 4 + j] = static_cast<float>(r[i * 3 + j] * record.baseZoom[j]);
    record.baseMatrix[i * 4 + 3] = 0.0f;
  }
  // The two tables can differ in length, so the shorter one bounds the loop.
  const uint32_t n = record.staticLocalParts.count < record.staticMatrices.count ? record.staticLocalParts.count
                                                                                 : record.staticMatrices.count;
  // Each matrix is rebuilt from its local part, not from its previous value. Otherwise going from
  // zoom 2 to zoom 3 would give 6 instead of 3.
  for (uint32_t i = 0; i < n; ++i) ApplyBase(record.staticMatrices.items[i], record.staticLocalParts.items[i].m, record.baseMatrix);
}

void Interface::SetSortingMode(Record &record, const wchar_t *text) {
  if (text == nullptr) return;
  for (int32_t i = 0; i < 3; ++i)
    if (std::wcscmp(text, kSortingModes[i]) == 0) record.sortingMode = i;
}

void Interface::SetCullingMode(Record &record, const wchar_t *text) {
  if (text == nullptr) return;
  for (int32_t i = 0; i < 3; ++i)
    if (std::wcscmp(text, kCullingModes[i]) == 0) record.cullingMode = i;
}

// A mode outside 0 to 2 gives null, so the caller has to be ready for a missing name. The returned
// text is static and must not be freed.
const wchar_t *Interface::GetSortingModeName(int32_t mode) {
  return mode >= 0 && mode < 3 ? kSortingModes[mode] : nullptr;
}

const wchar_t *Interface::GetCullingModeName(int32_t mode) {
  return mode >= 0 && mode < 3 ? kCullingModes[mode] : nullptr;
}

// The text is stored first because DecodeInstancesText reads it from the record, not from the
// argument.
void Interface::SetInstancesText(Record &record, const wchar_t *text) {
  record.instancesText.AssignWide(text);
  DecodeInstancesText(record);
}

void Interface::DecodeInstancesText(Record &record) {
  // The tables are emptied before the text is looked at, so each early return below, for a null
  // text, bad Base64 or too few bytes, leaves no static instances from the previous text.
  record.staticLocalParts.count = 0;
  record.staticMatrices.count = 0;
  record.staticColours.count = 0;
  const wchar_t *text = record.instancesText.GetWideCharArray();
  if (text == nullptr) return;
  SSystem::SByteArray bytes;
  if (SSystem::DecodeBase64(bytes, text, -1) != 0) return;
  // A text block holds at least one record.
  if (bytes.count < sizeof(S3DInstanceBlockHeader) + sizeof(S3DInstanceRecord)) return;
  // The answer can be ignored: if the block is refused, the tables simply stay empty.
  LoadInstancesBlock(record, bytes.items, bytes.count);
}

namespace {

// The block's records, copied out (they need not be aligned); false when the tag is not 256 or
// the bytes do not cover the records.
bool CopyBlockRecords(const uint8_t *bytes, uint64_t size, SSystem::SArray<S3DInstanceRecord> &records,
                      uint64_t *taken = nullptr) {
  // The size is checked before the header is read, and the header is copied out because the byte
  // pointer may have any alignment.
  if (bytes == nullptr || size < sizeof(S3DInstanceBlockHeader)) return false;
  S3DInstanceBlockHeader header;
  std::memcpy(&header, bytes, sizeof header);
  if (header.tag != kInstanceBlockTag) return false;
  // In 64 bits: a huge count cannot wrap past the check.
  const uint64_t needed = sizeof header + uint64_t{sizeof(S3DInstanceRecord)} * header.count;
  // Only too few bytes are refused; extra bytes after the last record are accepted and ignored.
  if (size < needed) return false;
  if (!records.SetLength(header.count)) return false;
  // An empty block is valid here and gives zero records. The copy is then skipped, as an empty
  // array may have no storage to copy into.
  if (header.count != 0) std::memcpy(records.items, bytes + sizeof header, sizeof(S3DInstanceRecord) * header.count);
  if (taken != nullptr) *taken = needed;
  return true;
}

}  // namespace

// The records are copied out completely before the tables are touched, so a block with a wrong tag
// or too few bytes changes nothing. If the tables cannot take the new length, ResizeInstanceTables
// empties them instead.
bool Interface::LoadInstancesBlock(Record &record, const uint8_t *bytes, uint64_t size) {
  SSystem::SArray<S3DInstanceRecord> records;
  if (!CopyBlockRecords(bytes, size, records)) return false;
  return ResizeInstanceTables(record, records.items, records.count);
}

bool Interface::SetInstancesBlock(Record &record, const uint8_t *bytes, uint64_t size, uint64_t *taken) {
  SSystem::SArray<S3DInstanceRecord> records;
  uint64_t needed = 0;
  if (!CopyBlockRecords(bytes, size, records, &needed)) return false;
  // The text follows only a block the tables took, so the two never disagree.
  if (!ResizeInstanceTables(record, records.items, records.count)) return false;
  // Encoded from the records as given: they hold each instance before the base rotation and zoom.
  EncodeInstancesText(record.instancesText, records.items, records.count);
  // Written only after success. A caller reading from a longer stream can move on by this amount
  // to reach the data after the block.
  if (taken != nullptr) *taken = needed;
  return true;
}

uint32_t Interface::GetInstancesBlock(const Record &record, void *buffer, uint32_t size) {
  const uint32_t count = record.staticMatrices.count;
  // Calculated in 64 bits so that a large count is seen as too big and answered with 0, not
  // wrapped to a small size.
  const uint64_t total = sizeof(S3DInstanceBlockHeader) + uint64_t{sizeof(S3DInstanceRecord)} * count;
  if (total > UINT32_MAX) return 0;
  if (buffer == nullptr || size == 0) return static_cast<uint32_t>(total);
  // The third field counts the bytes after the first 16, so a caller that fetched just those 16
  // can add 16 to it and get the size to ask for next.
  const S3DInstanceBlockHeader header{kInstanceBlockTag, 0, static_cast<uint32_t>(total - 16), 0, count};
  if (size == 16) {
    std::memcpy(buffer, &header, 16);
    return 16;
  }
  if (size != total) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  std::memcpy(out, &header, sizeof header);
  for (uint32_t i = 0; i < count; ++i) {
    // The entry starts from the table's matrix to pick up the translation; the 3x3 part is
    // replaced below by the local part, which lacks the base. An instance without a local part
    // keeps the 3x3 part of its matrix, and one without a colour gets the default.
    S3DInstanceRecord entry{record.staticMatrices.items[i],
                            i < record.staticColours.count ? record.staticColours.items[i] : kInstanceDefaultColour};
    if (i < record.staticLocalParts.count) {
      const float *local = record.staticLocalParts.items[i].m;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) entry.matrix.m[r * 4 + c] = local[r * 4 + c];
    }
    // Copied as bytes because the caller's buffer, and a record placed right after the header,
    // need not be aligned for floats.
    std::memcpy(out + sizeof header + uint64_t{sizeof entry} * i, &entry, sizeof entry);
  }
  return size;
}

// `target` is assigned only at the very end, so a block that is too large or cannot be allocated
// leaves the old text in place. A count of 0 still writes a header; DecodeInstancesText rejects
// such a short block, which again gives empty tables.
void Interface::EncodeInstancesText(SSystem::SString &target, const S3DInstanceRecord *records, uint32_t count) {
  const uint64_t size = sizeof(S3DInstanceBlockHeader) + uint64_t{sizeof(S3DInstanceRecord)} * count;
  if (size > UINT32_MAX) return;
  SSystem::SByteArray block;
  if (!block.SetLength(static_cast<uint32_t>(size))) return;
  // The 4 stands for the count at the end of the header, which belongs to the bytes after the
  // first 16. The field must follow the same rule as in GetInstancesBlock.
  const S3DInstanceBlockHeader header{kInstanceBlockTag, 0, static_cast<uint32_t>(4 + sizeof(S3DInstanceRecord) * count),
                                      0, count};
  std::memcpy(block.items, &header, sizeof header);
  if (count != 0) std::memcpy(block.items + sizeof header, records, sizeof(S3DInstanceRecord) * count);
  target.EncodeBase64(block.items, block.count);
}

bool Interface::ResizeInstanceTables(Record &record, const S3DInstanceRecord *records, uint32_t count) {
  if (!record.staticLocalParts.SetLength(count) || !record.staticMatrices.SetLength(count) ||
      !record.staticColours.SetLength(count)) {
    // All three tables are emptied together, so a partial resize never leaves a matrix without its
    // local part or colour.
    record.staticLocalParts.count = record.staticMatrices.count = record.staticColours.count = 0;
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    S3DInstanceLocalPart &local = record.staticLocalParts.items[i];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) local.m[r * 4 + c] = records[i].matrix.m[r * 4 + c];
      local.m[r * 4 + 3] = 0.0f;
    }
    // The whole matrix is copied first for its translation, then ApplyBase overwrites the 3x3 part
    // with local part times base. The local part is kept apart so UpdateBaseMatrix can repeat this
    // product later.
    record.staticMatrices.items[i] = records[i].matrix;
    ApplyBase(record.staticMatrices.items[i], local.m, record.baseMatrix);
    record.staticColours.items[i] = records[i].colour;
  }
  return true;
}

void Interface::StoreStaticInstancesText(Record &record) {
  const uint32_t n = record.staticMatrices.count;
  if (!record.staticLocalParts.SetLength(n)) return;
  SSystem::SArray<S3DInstanceRecord> records;
  // Without room for the records the method ends here, and the stored text stays as it was.
  if (!records.SetLength(n)) return;
  for (uint32_t i = 0; i < n; ++i) {
    S3DInstanceLocalPart &local = record.staticLocalParts.items[i];
    const S3DInstanceMatrix &m = record.staticMatrices.items[i];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) local.m[r * 4 + c] = m.m[r * 4 + c];
      local.m[r * 4 + 3] = 0.0f;
    }
    records.items[i].matrix = m;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) records.items[i].matrix.m[r * 4 + c] = local.m[r * 4 + c];
    records.items[i].colour = i < record.staticColours.count ? record.staticColours.items[i] : kInstanceDefaultColour;
  }
  EncodeInstancesText(record.instancesText, records.items, n);
}

bool Interface::InsertStaticInstanceAt(Record &record, uint64_t index, const S3DInstanceMatrix &matrix,
                                       const Color3D &colour, ItemSerializer *owner) {
  // An index past the end appends: with 3 instances, index 10 becomes position 3. The colour table
  // is clamped separately, as it may be shorter than the matrix table.
  const uint32_t at = index < record.staticMatrices.count ? static_cast<uint32_t>(index) : record.staticMatrices.count;
  const uint32_t colourAt = at < record.staticColours.count ? at : record.staticColours.count;
  if (!record.staticMatrices.InsertAt(at, matrix)) return false;
  if (!record.staticColours.InsertAt(colourAt, colour)) {
    // Takes the matrix back out when the colour finds no room, so a false answer means neither
    // table has changed.
    record.staticMatrices.RemoveBetween(at, 1);
    return false;
  }
  // The local part moves with its matrix, so a later base change or write keeps each instance
  // paired with its own part; the inserted matrix is taken as already in world form.
  S3DInstanceLocalPart local{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) local.m[r * 4 + c] = matrix.m[r * 4 + c];
  const uint32_t localAt = at < record.staticLocalParts.count ? at : record.staticLocalParts.count;
  record.staticLocalParts.InsertAt(localAt, local);
  // The index is limited before the cast because a huge one would turn negative; UINT64_MAX would
  // become -1, the mark for an entry that names no instance.
  const auto i = static_cast<int64_t>(index > INT64_MAX ? INT64_MAX : index);
  // Existing entries move up before the new one is added, otherwise the new one would be raised
  // too. For a map 0, 1, 2 and an insert at 1, the loop gives 0, 2, 3 and the insertion below 0,
  // 1, 2, 3.
  for (uint32_t k = 0; k < record.pickIndexMap.count; ++k) {
    int64_t &entry = record.pickIndexMap.items[k];
    if (entry != -1 && entry >= i) ++entry;
  }
  for (uint32_t k = 0; k < record.referenceAnchors.count; ++k) {
    Record::RefIndex *anchor = record.referenceAnchors.items[k];
    if (anchor != nullptr && anchor->GetIndex() >= i) anchor->SetIndex(anchor->GetIndex() + 1);
  }
  DropNullAnchors(record);
  const uint32_t pickAt = index < record.pickIndexMap.count ? static_cast<uint32_t>(index) : record.pickIndexMap.count;
  record.pickIndexMap.InsertAt(pickAt, i);
  // Controllers are told last, when tables, pick map and anchors already include the instance.
  // They receive the index as the caller gave it, not the clamped position.
  if (owner != nullptr) {
    for (uint64_t c = 0, n = owner->GetControllerCount(); c < n; ++c) {
      if (auto *potential = ControllerAs<S3DPotentialInstancingInterface>(owner->GetControllerAt(static_cast<int64_t>(c))))
        potential->OnStaticInstanceInserted(record, index, matrix, colour);
    }
  }
  return true;
}

// Works on the pick map and the anchors alone, so it can run before the tables are changed. A hit
// becomes -1 and keeps its slot, since the position in the map has a meaning of its own: 0, 1, 2,
// 3 without instance 1 becomes 0, -1, 1, 2.
bool Interface::ForgetPickedInstance(Record &record, uint64_t index) {
  const auto i = static_cast<int64_t>(index > INT64_MAX ? INT64_MAX : index);
  bool named = false;
  for (uint32_t k = 0; k < record.pickIndexMap.count; ++k) {
    int64_t &entry = record.pickIndexMap.items[k];
    // Skipped so that the mark for "no instance" is never counted down or matched.
    if (entry == -1) continue;
    if (entry > i) {
      --entry;
    } else if (entry == i) {
      entry = -1;
      named = true;
    }
  }
  for (uint32_t k = 0; k < record.referenceAnchors.count; ++k) {
    // A reference to the slot itself, so that setting it to null after the delete reaches the
    // list. The record owns its anchors; DropNullAnchors then removes the empty slots.
    Record::RefIndex *&anchor = record.referenceAnchors.items[k];
    if (anchor == nullptr) continue;
    if (anchor->GetIndex() > i) {
      anchor->SetIndex(anchor->GetIndex() - 1);
    } else if (anchor->GetIndex() == i) {
      delete anchor;
      anchor = nullptr;
    }
  }
  DropNullAnchors(record);
  return named;
}

bool Interface::RemoveStaticInstanceAt(Record &record, uint64_t index, ItemSerializer *owner) {
  const bool named = ForgetPickedInstance(record, index);
  // Each table checks its own length, because the colours and local parts may be shorter than the
  // matrices. Removing from all of them at the same index keeps the later instances paired.
  if (index < record.staticMatrices.count) record.staticMatrices.RemoveBetween(static_cast<uint32_t>(index), 1);
  if (index < record.staticColours.count) record.staticColours.RemoveBetween(static_cast<uint32_t>(index), 1);
  if (index < record.staticLocalParts.count) record.staticLocalParts.RemoveBetween(static_cast<uint32_t>(index), 1);
  // Controllers hear of the removal after it is done, so `index` already names the following
  // instance in the record they are given.
  if (owner != nullptr) {
    for (uint64_t c = 0, n = owner->GetControllerCount(); c < n; ++c) {
      if (auto *potential = ControllerAs<S3DPotentialInstancingInterface>(owner->GetControllerAt(static_cast<int64_t>(c))))
        potential->OnStaticInstanceRemoved(record, index);
    }
  }
  return named;
}

bool Interface::AppendInstances(Record &record, const S3DInstanceMatrix *matrices, const Color3D *colours,
                                uint64_t count, ItemSerializer *owner) {
  // An empty run succeeds, while a null array with a count above 0 is an error. The array must not
  // lie in the record's own collected list, because the resize below may move that list.
  if (count == 0 || matrices == nullptr) return count == 0;
  const uint32_t start = record.collectedMatrices.count;
  if (!CollectedResize(record, uint64_t{start} + count)) {
    CollectedTruncate(record, start);
    return false;
  }
  for (uint64_t k = 0; k < count; ++k) {
    S3DInstanceMatrix &m = record.collectedMatrices.items[start + k];
    // The full copy brings the translation; ApplyBase then writes the 3x3 part, reading from the
    // source so that it does not read its own output.
    m = matrices[k];
    ApplyBase(m, matrices[k].m, record.baseMatrix);
    record.collectedColours.items[start + k] = colours != nullptr ? colours[k] : kInstanceDefaultColour;
    record.collectedOwners.items[start + k] = owner;
    // The source index counts within this run, not within the whole list. Two entries added after
    // five collected ones land in slots 5 and 6 with sources 0 and 1, so owner and source together
    // lead back to the entry.
    record.collectedSources.items[start + k] = k;
  }
  return true;
}

// Unlike AppendInstances, this takes the matrices as finished and does not apply the base, since a
// list handed over by CollectInstances already contains it. A non-empty list needs a valid matrix
// array; colours may be null.
bool Interface::SetCollectedInstances(Record &record, const S3DInstanceMatrix *matrices, const Color3D *colours,
                                      uint64_t count) {
  if (count > UINT32_MAX) return false;
  // The source may be the collected arrays themselves, which a resize may move.
  SSystem::SArray<S3DInstanceMatrix> matrixCopy;
  SSystem::SArray<Color3D> colourCopy;
  const auto n = static_cast<uint32_t>(count);
  if (n != 0 && (!matrixCopy.SetLength(n) || !colourCopy.SetLength(n))) return false;
  for (uint32_t k = 0; k < n; ++k) {
    matrixCopy.items[k] = matrices[k];
    colourCopy.items[k] = colours != nullptr ? colours[k] : kInstanceDefaultColour;
  }
  if (n != record.collectedMatrices.count && !CollectedResize(record, n)) return false;
  if (n != 0) {
    std::memcpy(record.collectedMatrices.items, matrixCopy.items, sizeof(S3DInstanceMatrix) * n);
    std::memcpy(record.collectedColours.items, colourCopy.items, sizeof(Color3D) * n);
  }
  return true;
}

// Walks the controllers in order. Entry controllers append their own instances; potential
// controllers see the whole list so far, with the statics in front, and may replace it. A
// replacement stays `pending` as pointers, so several potential controllers in a row pass it on
// without a copy each time. A controller offering both interfaces is handled as an entry
// controller.
void Interface::CollectInstances(Record &record, ItemSerializer *item) {
  record.staticsLeadCollected = false;
  bool pending = false;
  const S3DInstanceMatrix *pendingMatrices = nullptr;
  const Color3D *pendingColours = nullptr;
  uint64_t pendingCount = 0;
  if (item != nullptr) {
    for (uint64_t c = 0, n = item->GetControllerCount(); c < n; ++c) {
      S3DSceneComposer::Controller *controller = item->GetControllerAt(static_cast<int64_t>(c));
      if (auto *entry = ControllerAs<S3DInstancingEntryInterface>(controller)) {
        // The pending list has to be written back before the append, otherwise the new entries
        // would follow the list from before the replacement, and the pointers might dangle once
        // the resize moves the storage.
        if (pending) {
          SetCollectedInstances(record, pendingMatrices, pendingColours, pendingCount);
          pending = false;
        }
        const S3DInstanceMatrix *matrices = nullptr;
        const Color3D *colours = nullptr;
        const uint64_t count = entry->GetInstanceEntries(&matrices, &colours);
        AppendInstances(record, matrices, colours, count, item);
      } else if (auto *potential = ControllerAs<S3DPotentialInstancingInterface>(controller)) {
        // Done once per collection, for the first potential controller. With 3 statics and 2
        // collected entries, the entries move from slots 0 and 1 to 3 and 4, and the statics fill
        // 0 to 2.
        if (!record.staticsLeadCollected) {
          const uint32_t statics = record.staticMatrices.count;
          const uint32_t had = record.collectedMatrices.count;
          const bool resized = CollectedResize(record, uint64_t{had} + statics);
          // Empty lists may have no storage, and memmove takes no null pointer even for nothing.
          if (resized && statics != 0 && had != 0) {
            // The old and new ranges overlap when more entries were collected than there are
            // statics, hence memmove and not memcpy.
            std::memmove(record.collectedMatrices.items + statics, record.collectedMatrices.items,
                         sizeof(S3DInstanceMatrix) * had);
            std::memmove(record.collectedColours.items + statics, record.collectedColours.items, sizeof(Color3D) * had);
            std::memmove(record.collectedOwners.items + statics, record.collectedOwners.items,
                         sizeof(ItemSerializer *) * had);
            std::memmove(record.collectedSources.items + statics, record.collectedSources.items, sizeof(uint64_t) * had);
          }
          if (resized) {
            for (uint32_t k = 0; k < statics; ++k) {
              // Copied as they are, because static matrices already include the base.
              record.collectedMatrices.items[k] = record.staticMatrices.items[k];
              record.collectedColours.items[k] =
                  k < record.staticColours.count ? record.staticColours.items[k] : kInstanceDefaultColour;
              record.collectedOwners.items[k] = item;
              record.collectedSources.items[k] = k;
            }
            // From here the statics are part of the collected list; ResetPickIndexMap and
            // CullAndSortInstances read this flag so as not to count or draw them twice.
            record.staticsLeadCollected = true;
          }
        }
        if (!pending) {
          pendingMatrices = record.collectedMatrices.items;
          pendingColours = record.collectedColours.items;
          pendingCount = record.collectedMatrices.count;
          pending = true;
        }
        uint64_t token = 0;
        // When the controller has no replacement, the pointers and the count stay as they are and
        // the next controller sees the same list.
        if (potential->ProcessPotentialInstances(pendingMatrices, pendingColours, pendingCount, &token)) {
          pendingCount = potential->TakePotentialInstances(&pendingMatrices, &pendingColours, token);
        }
      }
    }
  }
  if (pending) SetCollectedInstances(record, pendingMatrices, pendingColours, pendingCount);
}

// Starts with each entry naming itself. The length is the same either way: 3 separate statics plus
// 2 collected give 5 entries, and so does a collected list of 5 that already contains the 3
// statics.
void Interface::ResetPickIndexMap(Record &record) {
  uint64_t n = record.collectedMatrices.count;
  if (!record.staticsLeadCollected) n += record.staticMatrices.count;
  if (n > UINT32_MAX || !record.pickIndexMap.SetLength(static_cast<uint32_t>(n))) return;
  for (uint32_t k = 0; k < record.pickIndexMap.count; ++k) record.pickIndexMap.items[k] = k;
}

void Interface::BuildFrustumPlanes(Record &, Frustum &frustum, double marginX, double marginY) {
  // The normals point out of the view, so a positive product with a view position means outside.
  // With halfHeight 300, d 600 and no margin the top plane is (0, -600, -300): at depth 100 the
  // edge lies at y = -50, where the product is 0. A margin moves each edge outward by margin times
  // d on the screen.
  const double d = frustum.k1 * frustum.distance;
  const double width = std::round(2 * frustum.halfWidth), height = std::round(2 * frustum.halfHeight);
  const double cx = frustum.halfWidth, cy = frustum.halfHeight;
  const double planes[4][3] = {{0, -d, -cy - marginY * d},
                               {0, d, -(height - cy + marginY * d)},
                               {-d, 0, (-cx - marginX * d) * frustum.k2},
                               {d, 0, -(width - cx + marginX * d) * frustum.k2}};
  for (int p = 0; p < 4; ++p) {
    // Unit length turns the product into a real distance that IsInstanceCulled can compare with
    // the radius. A zero vector is left alone to avoid dividing by zero.
    const double length = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] + planes[p][2] * planes[p][2]);
    for (int k = 0; k < 3; ++k) frustum.planes[p][k] = length > 0 ? planes[p][k] / length : planes[p][k];
  }
}

bool Interface::IsInstanceCulled(const Record &record, const Frustum &frustum, const double view[3], float radius) {
  const double r = radius;
  // The radius widens the range at both ends: with limits 0 and 10000 and a radius of 5, centres
  // from -5 to 10005 stay.
  if (view[2] < record.nearLimit - r || view[2] > record.farLimit + r) return true;
  if (record.cullingMode != Record::cullByFrustum) return false;
  if (frustum.distance != 0) {
    // One plane is enough to reject an instance, but only if its whole sphere lies beyond it.
    for (const auto &plane : frustum.planes)
      if (plane[0] * view[0] + plane[1] * view[1] + plane[2] * view[2] > r) return true;
    return false;
  }
  const double width = std::round(2 * frustum.halfWidth), height = std::round(2 * frustum.halfHeight);
  const double sx = frustum.k2 != 0 ? frustum.k1 / frustum.k2 : 0.0;
  // In a parallel projection the screen position does not depend on depth. With halfWidth 400,
  // scale 2 and radius 3, a centre at x = -210 falls on -20 and reaches to -14, still left of the
  // screen, so it is culled.
  const double x = frustum.halfWidth + view[0] * sx, y = frustum.halfHeight + view[1] * frustum.k1;
  const double rx = r * sx, ry = r * frustum.k1;
  return x + rx < 0 || x - rx > width || y + ry < 0 || y - ry > height;
}

void Interface::CullAndSortInstances(Record &record, S3DScene *scene, const double matrix[9], const double position[3],
                                     float radius, float facingAngle) {
  const bool withStatics = !record.staticsLeadCollected;
  const uint64_t statics = withStatics ? record.staticMatrices.count : 0;
  const uint64_t candidates = statics + record.collectedMatrices.count;
  // Emptied before anything can fail, so an early return shows no instances, not those of the
  // previous frame. The reservation covers each candidate, which is why the Add calls below go
  // unchecked.
  record.visibleMatrices.count = 0;
  record.visibleColours.count = 0;
  record.sortKeys.count = 0;
  if (candidates > UINT32_MAX || !record.visibleMatrices.Reserve(candidates) || !record.visibleColours.Reserve(candidates) ||
      !record.sortKeys.Reserve(candidates))
    return;
  // Counts the candidates before culling, so it can exceed the number of visible instances.
  // Sorting only the transparent ones replaces it with the number of opaque ones.
  record.firstPassCount = candidates;

  Frustum frustum;
  double v[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0, 0, 0};
  if (scene != nullptr) {
    S3DScene::ProjectionScreen screen{};
    scene->GetCurrentProjectionScreen(&screen);
    frustum.halfWidth = screen.centerX;
    frustum.halfHeight = screen.centerY;
    frustum.distance = screen.focalDistance;
    frustum.k1 = screen.depthScale;
    frustum.k2 = screen.horizontalAspect;
    std::memcpy(v, scene->viewMatrix_, sizeof v);
    std::memcpy(t, scene->viewEye_, sizeof t);
  }
  double a[9], p[3];
  // View and item transform are combined once, so each instance needs just one SceneApply and one
  // addition to get its view position.
  SceneMultiply(a, v, matrix);
  SceneApply(p, v, position);
  for (int k = 0; k < 3; ++k) p[k] -= t[k];
  if (record.cullingMode == Record::cullByFrustum) {
    const double margin = std::sin(static_cast<double>(facingAngle));
    BuildFrustumPlanes(record, frustum, margin, margin);
  }

  float facing[9] = {};
  if (record.cameraFacing) {
    double r[9];
    // Uses the rotation without the zoom on purpose: the scale read from each instance further
    // down already contains the base zoom, which would otherwise count twice.
    S3DQuaternionToMatrix(r, record.baseRotation);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0;
        for (int k = 0; k < 3; ++k) s += record.facingMatrix[i * 4 + k] * r[k * 3 + j];
        facing[i * 3 + j] = static_cast<float>(s);
      }
  }

  for (uint64_t c = 0; c < candidates; ++c) {
    const bool isStatic = c < statics;
    const auto at = static_cast<uint32_t>(isStatic ? c : c - statics);
    // A copy, so that turning the instance to the camera changes the visible list and leaves the
    // source tables as they are.
    S3DInstanceMatrix m = isStatic ? record.staticMatrices.items[at] : record.collectedMatrices.items[at];
    const Color3D colour = isStatic ? (at < record.staticColours.count ? record.staticColours.items[at] : kInstanceDefaultColour)
                                    : record.collectedColours.items[at];
    const double translation[3] = {m.m[3], m.m[7], m.m[11]};
    double view[3];
    SceneApply(view, a, translation);
    for (int k = 0; k < 3; ++k) view[k] += p[k];
    if (IsInstanceCulled(record, frustum, view, radius)) continue;
    if (record.cameraFacing) {
      float scale[3];
      for (int j = 0; j < 3; ++j)
        scale[j] = std::sqrt(m.m[j] * m.m[j] + m.m[4 + j] * m.m[4 + j] + m.m[8 + j] * m.m[8 + j]);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i * 4 + j] = facing[i * 3 + j] * scale[j];
    }
    const uint32_t visible = record.visibleMatrices.count;
    record.visibleMatrices.Add(m);
    record.visibleColours.Add(colour);
    // The key remembers the position in the visible lists, so sorting can move small keys and
    // leave the matrices for one final pass.
    record.sortKeys.Add(Record::SortKey{static_cast<float>(view[2]), visible});
  }

  const uint32_t n = record.sortKeys.count;
  if (record.sortingMode == Record::sortNone || n < 2) return;
  Record::SortKey *keys = record.sortKeys.items;
  uint32_t first = 0;
  if (record.sortingMode == Record::sortOnlyTransparent) {
    // The top byte of rgbMul is taken as opacity, and 254 or 255 counts as opaque.
    auto opaque = [&](const Record::SortKey &key) { return (record.visibleColours.items[key.index].rgbMul >> 24) >= 254; };
    // Moves opaque keys to the front by swapping from both ends: T0 O1 T2 O3 becomes O3 O1 T2 T0
    // with `i` at 2, the number of opaque ones. The order within a group is not kept. The indices
    // are signed because `j` reaches -1 when no key is opaque.
    int64_t i = 0, j = static_cast<int64_t>(n) - 1;
    while (i <= j) {
      if (opaque(keys[i])) {
        ++i;
      } else if (!opaque(keys[j])) {
        --j;
      } else {
        std::swap(keys[i], keys[j]);
        ++i;
        --j;
      }
    }
    first = static_cast<uint32_t>(i);
    record.firstPassCount = first;
  }
  // Picks the greatest remaining depth each time, so the farthest instance is drawn first and
  // nearer ones blend over it: 5, 20, 10 becomes 20, 10, 5. The work grows with the square of the
  // count. Opaque keys before `first` are not touched.
  for (uint32_t k = first; k + 1 < n; ++k) {
    uint32_t best = k;
    for (uint32_t q = k + 1; q < n; ++q)
      if (keys[q].depth > keys[best].depth) best = q;
    if (best != k) std::swap(keys[k], keys[best]);
  }
  // The reordering reads from copies, since writing in place would overwrite entries that a later
  // key still refers to.
  if (!record.scratchMatrices.SetLength(n) || !record.scratchColours.SetLength(n)) return;
  std::memcpy(record.scratchMatrices.items, record.visibleMatrices.items, sizeof(S3DInstanceMatrix) * n);
  std::memcpy(record.scratchColours.items, record.visibleColours.items, sizeof(Color3D) * n);
  for (uint32_t k = 0; k < n; ++k) {
    record.visibleMatrices.items[k] = record.scratchMatrices.items[keys[k].index];
    record.visibleColours.items[k] = record.scratchColours.items[keys[k].index];
  }
}

int32_t Interface::DrawInstancedBuffer(Record &record, void *argument, S3DRenderContextInterface *context,
                                       ItemSerializer *item, S3DVertexBufferInterface *buffer, int32_t kind,
                                       uint64_t flags, int64_t rangeStart, int64_t rangeEnd, uint64_t count,
                                       const S3DInstanceMatrix *matrices, const Color3D *colours, void *first,
                                       void *second) {
  // The draw starts as a single batch over all instances, and the controllers' multi-renderers may
  // then prepare it in controller order.
  Record::DrawRecord draw{buffer, flags, rangeStart, rangeEnd, count, matrices, colours, first, second, 1, 16,
                          nullptr, {}};
  draw.batches = draw.inlineBatches;
  draw.inlineBatches[0] = Record::Batch{0, count};
  if (item != nullptr) {
    for (uint64_t c = 0, n = item->GetControllerCount(); c < n; ++c) {
      auto *renderer = ControllerAs<Record::MultiRenderer>(item->GetControllerAt(static_cast<int64_t>(c)));
      // A renderer that answers false cancels the whole draw, including the renderers after it.
      if (renderer != nullptr && !renderer->PrepareMultiRender(argument, context, record, kind, draw)) return 0;
    }
  }
  // Checked after the renderers have run, because they work on this same draw record.
  if (draw.buffer == nullptr || draw.batchCount == 0 || draw.batches == nullptr) return 0;
  S3DRenderBufferInterface *target = context;
  // A buffer with an instancing count of its own is drawn even for a batch of 0 instances; for
  // other buffers such a batch is skipped.
  const bool drawsEmpty = draw.buffer->GetInstancingCount() != 0;
  int32_t result = 0;
  for (uint32_t b = 0; b < draw.batchCount; ++b) {
    const Record::Batch batch = draw.batches[b];
    if (batch.count == 0 && !drawsEmpty) continue;
    // A renderer's batch past the arrays draws nothing rather than reading beyond them.
    if (batch.first > draw.instanceCount || batch.count > draw.instanceCount - batch.first) continue;
    // Missing arrays are passed on as null, without adding the batch offset to them. With 10
    // instances, a batch of 3 from 8 has been skipped by now, as only 2 remain there.
    const float *m = draw.matrices != nullptr ? draw.matrices[batch.first].m : nullptr;
    const Color3D *cp = draw.colours != nullptr ? draw.colours + batch.first : nullptr;
    result = draw.buffer->RenderBufferTo(target, draw.flags, draw.rangeStart, draw.rangeEnd, batch.count, m, cp);
  }
  return result;
}

void Interface::DestroyInstancing(Record &record) {
  // The list holds bare pointers, so the anchors must be deleted before its storage is freed. The
  // base, the limits and the modes keep their values; InitInstancing is what resets them.
  for (uint32_t k = 0; k < record.referenceAnchors.count; ++k) delete record.referenceAnchors.items[k];
  record.referenceAnchors.Free();
  record.pickIndexMap.Free();
  record.sortKeys.Free();
  record.scratchMatrices.Free();
  record.scratchColours.Free();
  record.visibleMatrices.Free();
  record.visibleColours.Free();
  record.collectedMatrices.Free();
  record.collectedColours.Free();
  record.collectedOwners.Free();
  record.collectedSources.Free();
  record.staticLocalParts.Free();
  record.staticMatrices.Free();
  record.staticColours.Free();
  record.instancesText.SetNull();
}

}  // namespace MovenaGL
