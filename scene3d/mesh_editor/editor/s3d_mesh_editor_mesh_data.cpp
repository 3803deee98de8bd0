// The editor in a block list: the patches' blocks in patch order, the editor-wide weight maps
// and seams in the first block.
#include <algorithm>
#include <cstring>
#include <memory>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kMeshInfoRecordsAt = 16;
constexpr uint32_t kMeshInfoRecordSize = 80;
constexpr uint32_t kNoPatchIndex = 0xFFFFFFFFu;

void PutInfoU32(SSystem::SByteArray &out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.Add(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetInfoU32(const SSystem::SByteArray &in, uint64_t at) {
  const uint8_t *p = in.items + at;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

const SSystem::SByteArray *FindInfoBlock(const S3DMeshDataBlockList::Block &block, const char *name) {
  SSystem::SString key;
  key.AssignUTF8(name);
  return block.namedData.Find(key);
}

}  // namespace

void S3DMeshEditor::WriteMeshData(S3DMeshDataBlockList &list) {
  list.headerTag = S3DMeshDataBlockList::kTagMeshEditor;
  for (uint32_t j = 0; j < patches.count; ++j) {
    Patch &patch = *patches.items[j];
    const int64_t at = patch.dataBlock != nullptr ? list.FindBlock(patch.dataBlock) : -1;
    // A block before j is an earlier patch's (a copied patch names its source's): not shared.
    if (at >= j) {
      list.SwapBlocks(static_cast<uint32_t>(at), j);
      if (patch.changed == 0) continue;
    } else {
      auto block = std::make_unique<S3DMeshDataBlockList::Block>();
      patch.dataBlock = block.get();
      list.AppendBlock(std::move(block));
      list.SwapBlocks(list.GetBlockCount() - 1, j);
    }
    list.changed = true;
    patch.WriteBlock(*list.GetBlock(j));
  }
  list.TruncateBlocks(patches.count);
  if (list.GetBlockCount() == 0) {
    auto empty = std::make_unique<S3DMeshDataBlockList::Block>();
    empty->typePrimitive = 0;
    list.AppendBlock(std::move(empty));
  }
  list.GetBlock(0)->dirty = true;
  list.changed = true;
  WriteMeshInfo(*list.GetBlock(0));
  unsavedMark = 0;
}

void S3DMeshEditor::WriteMeshInfo(S3DMeshDataBlockList::Block &block) const {
  const uint32_t maps = weightMapNames.count;
  auto info = std::make_unique<SSystem::SByteArray>();
  PutInfoU32(*info, kMeshInfoRecordsAt);
  PutInfoU32(*info, 0);
  PutInfoU32(*info, maps);
  PutInfoU32(*info, kMeshInfoRecordsAt + kMeshInfoRecordSize * maps);
  for (uint32_t m = 0; m < maps; ++m) {
    const WeightMapInfo record = m < weightMapInfos.count && weightMapInfos.items[m] != nullptr ? *weightMapInfos.items[m]
                                                                                                 : WeightMapInfo{};
    uint8_t bytes[kMeshInfoRecordSize];
    std::memcpy(bytes, &record, sizeof(bytes));
    for (uint8_t b : bytes) info->Add(b);
  }
  for (uint32_t m = 0; m < maps; ++m) {
    const SSystem::SString *name = weightMapNames.items[m];
    for (uint32_t i = 0; name != nullptr && i < name->GetLength(); ++i) {
      info->Add(static_cast<uint8_t>(name->GetText()[i]));
      info->Add(static_cast<uint8_t>(name->GetText()[i] >> 8));
    }
    info->Add(0);
    info->Add(0);
  }
  block.namedData.Set(L"mesh_info", std::move(info));

  auto seamBytes = std::make_unique<SSystem::SByteArray>();
  uint32_t total = 0;
  for (uint32_t s = 0; s < seams.GetLength(); ++s) total += seams.GetSeam(s) != nullptr ? seams.GetSeam(s)->points.GetCount() : 0;
  PutInfoU32(*seamBytes, seams.GetLength());
  PutInfoU32(*seamBytes, total);
  uint32_t first = 0;
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = seams.GetSeam(s);
    const uint32_t count = seam != nullptr ? seam->points.GetCount() : 0;
    PutInfoU32(*seamBytes, seam != nullptr ? seam->pointFlag : 0);
    PutInfoU32(*seamBytes, count);
    PutInfoU32(*seamBytes, first);
    first += count;
  }
  for (uint32_t s = 0; s < seams.GetLength(); ++s) {
    const S3DMeshSeam *seam = seams.GetSeam(s);
    for (uint32_t p = 0; seam != nullptr && p < seam->points.GetCount(); ++p) {
      uint32_t index = kNoPatchIndex;
      for (uint32_t i = 0; i < patches.count; ++i) {
        if (static_cast<const S3DMeshPatchBase *>(patches.items[i]) == seam->points[p].patch) index = i;
      }
      PutInfoU32(*seamBytes, index);
      PutInfoU32(*seamBytes, static_cast<uint32_t>(seam->points[p].vertex));
    }
  }
  block.namedData.Set(L"seams_set", std::move(seamBytes));
}

void S3DMeshEditor::ReadMeshData(S3DMeshDataBlockList &list, uint64_t weightValues) {
  Clear();
  if (list.headerTag == S3DMeshDataBlockList::kTagMeshBuffer) {
    for (uint32_t b = 0; b < list.GetBlockCount(); ++b) {
      auto patch = std::make_unique<Patch>();
      patch->LoadMeshDataBlock(*list.GetBlock(b));
      InsertPatchAt(patches.count, patch.release());
    }
    updateMark = 1;
    unsavedMark = 0;
    return;
  }
  if (list.headerTag != S3DMeshDataBlockList::kTagMeshEditor) return;

  // The weight maps come first: every patch is read with exactly the editor's count.
  const S3DMeshDataBlockList::Block *first = list.GetBlock(0);
  const SSystem::SByteArray *info = first != nullptr ? FindInfoBlock(*first, "mesh_info") : nullptr;
  if (info != nullptr && info->count >= 16) {
    const uint64_t maps = GetInfoU32(*info, 8);
    const uint64_t recordsAt = GetInfoU32(*info, 0);
    uint64_t nameAt = GetInfoU32(*info, 12);
    for (uint64_t m = 0; m < maps; ++m) {
      const uint64_t recordAt = recordsAt + kMeshInfoRecordSize * m;
      if (recordAt + kMeshInfoRecordSize > info->count) break;
      uint64_t end = nameAt;
      while (end + 2 <= info->count && (info->items[end] | info->items[end + 1]) != 0) end += 2;
      if (end + 2 > info->count) break;
      auto record = std::make_unique<WeightMapInfo>();
      std::memcpy(static_cast<void *>(record.get()), info->items + recordAt, kMeshInfoRecordSize);
      std::u16string units;
      for (uint64_t at = nameAt; at < end; at += 2) {
        units.push_back(static_cast<char16_t>(info->items[at] | info->items[at + 1] << 8));
      }
      auto name = std::make_unique<SSystem::SString>();
      name->AssignUTF16(units.c_str(), static_cast<int64_t>(units.size()));
      if (weightMapNames.Add(name.get()) < 0) break;
      name.release();
      if (weightMapInfos.Add(record.get()) < 0) {
        weightMapNames.RemoveBetween(weightMapNames.count - 1, 1);
        break;
      }
      record.release();
      nameAt = end + 2;
    }
  }

  for (uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    const S3DMeshDataBlockList::Block &block = *list.GetBlock(b);
    const uint64_t values = uint64_t{GetWeightMapCount()} * std::min(block.countVertex, block.positions.GetCount());
    if (values > weightValues) continue;
    weightValues -= values;
    auto patch = std::make_unique<Patch>();
    patch->seamList = &seams;
    patch->dataBlock = list.GetBlock(b);
    if (!patch->ReadBlock(block, GetWeightMapCount())) continue;
    InsertPatchAt(patches.count, patch.release());
  }

  const SSystem::SByteArray *seamBytes = first != nullptr ? FindInfoBlock(*first, "seams_set") : nullptr;
  if (seamBytes != nullptr && seamBytes->count >= 8) {
    const uint64_t seamCount = GetInfoU32(*seamBytes, 0);
    const uint64_t pointCount = GetInfoU32(*seamBytes, 4);
    const uint64_t pointsAt = 8 + 12 * seamCount;
    if (pointsAt + 8 * pointCount <= seamBytes->count) {
      // Each point of the table joins at most one seam in all: ranges that overlap (every seam
      // naming the whole table) would otherwise take seams x points entries.
      uint64_t pointsLeft = pointCount;
      for (uint64_t s = 0; s < seamCount; ++s) {
        auto seam = std::make_unique<S3DMeshSeam>();
        seam->pointFlag = GetInfoU32(*seamBytes, 8 + 12 * s);
        const uint64_t count = GetInfoU32(*seamBytes, 8 + 12 * s + 4);
        const uint64_t start = GetInfoU32(*seamBytes, 8 + 12 * s + 8);
        // Points outside the table, of no patch, or past their patch's vertices are dropped.
        for (uint64_t p = start; p < start + count && p < pointCount && pointsLeft != 0; ++p, --pointsLeft) {
          const uint32_t patchIndex = GetInfoU32(*seamBytes, pointsAt + 8 * p);
          const uint32_t vertex = GetInfoU32(*seamBytes, pointsAt + 8 * p + 4);
          if (patchIndex >= patches.count || vertex >= patches.items[patchIndex]->GetVertexCount()) continue;
          seam->points.Append(PatchPoint{patches.items[patchIndex], vertex});
        }
        seams.Append(std::move(seam));
      }
    }
  }

  if (patches.count == 1) {
    const Patch &only = *patches.items[0];
    if (only.GetVertexCount() == 0 && only.GetGridSize() == 0 && only.triangles.count == 0) RemovePatchAt(0);
  }
  updateMark = 1;
  unsavedMark = 0;
}

}  // namespace MovenaGL
