#include "sorvath/classes/l_arrangement.h"

#include <algorithm>
#include <cstring>

#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

namespace {

uint64_t RoundUp(uint64_t value, uint64_t unit) {
  if (unit <= 1) return value;
  return (value + unit - 1) / unit * unit;
}

}  // namespace

void LArrangement::AddMember(const char32_t *name, const LType &type, uint64_t count) {
  const uint64_t align = std::max<uint64_t>(type.GetAlignment(), 1);
  const uint64_t size = static_cast<uint64_t>(type.GetSizeOf()) * count;
  const uint64_t offset = RoundUp(m_nSize, std::max(m_nAlignUnit, align));
  m_nMaxAlign = std::max(m_nMaxAlign, align);
  m_nSize = offset + size;
  m_mapMembers.emplace(name != nullptr ? name : U"", Desc{type, count, offset, size});
}

bool LArrangement::GetDescAs(const char32_t *name, Desc &desc) const {
  auto found = m_mapMembers.find(name != nullptr ? name : U"");
  if (found == m_mapMembers.end()) return false;
  desc = found->second;
  return true;
}

std::vector<std::u32string> LArrangement::GetOrderedNames() const {
  std::vector<std::pair<uint64_t, std::u32string>> placed;
  placed.reserve(m_mapMembers.size());
  for (const auto &[name, desc] : m_mapMembers) placed.emplace_back(desc.offset, name);
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<std::u32string> names;
  names.reserve(placed.size());
  for (auto &entry : placed) names.push_back(std::move(entry.second));
  return names;
}

uint64_t LArrangement::GetAlignedSize() const {
  return RoundUp(RoundUp(m_nSize, m_nAlignUnit), m_nMaxAlign);
}

void LArrangement::ClearMembers() {
  m_mapMembers.clear();
  m_nSize = 0;
}

LArrangementBuffer::~LArrangementBuffer() = default;

std::shared_ptr<LArrayBufStorage> LArrangementBuffer::GetBuffer() {
  const uint64_t bytes = GetAlignedSize();
  if (m_spBuffer == nullptr) {
    m_spBuffer = LArrayBufStorage::Make(bytes);
  } else if (m_spBuffer->size() < bytes) {
    m_spBuffer->Resize(bytes);
  }
  return m_spBuffer;
}

void LArrangementBuffer::AddArrangement(const LArrangementBuffer &base) {
  const uint64_t shift = RoundUp(m_nSize, base.m_nMaxAlign);
  std::shared_ptr<LArrayBufStorage> buffer = GetBuffer();
  if (base.m_spBuffer != nullptr && !base.m_spBuffer->empty()) {
    // The base's bytes go where its members now sit, at the shift, even when this layout's
    // aligned end falls short of it.
    const size_t at = std::max<size_t>(buffer->size(), shift);
    const size_t added = base.m_spBuffer->size();
    buffer->resize(at + added, 0);
    std::memcpy(buffer->data() + at, base.m_spBuffer->data(), added);
    buffer->Resize(buffer->size());  // tells the pointers into it that it moved
  }
  std::vector<std::u32string> clashes;
  for (const auto &[name, desc] : base.m_mapMembers) {
    Desc shifted = desc;
    shifted.offset += shift;
    auto [at, inserted] = m_mapMembers.emplace(name, shifted);
    if (!inserted) {
      at->second = shifted;
      clashes.push_back(name);
    }
  }
  m_nMaxAlign = std::max(m_nMaxAlign, base.m_nMaxAlign);
  m_nSize = shift + RoundUp(RoundUp(base.m_nSize, base.m_nAlignUnit), base.m_nMaxAlign);
  ReportWarningFn warn = g_pfnReportWarning.load(std::memory_order_acquire);
  if (warn == nullptr) return;
  for (const std::u32string &name : clashes) {
    warn(1, 26, name.c_str(), m_mapMembers[name].type.GetTypeName().c_str());
  }
}

}  // namespace Sorvath
