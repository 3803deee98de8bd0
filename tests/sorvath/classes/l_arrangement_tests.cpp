/*
 * Checks how members are placed in a layout, how a base layout is appended to a derived one and
 * what happens when names clash. Offsets, sizes and alignments are compared with values that can
 * be worked out by hand. LArrangementBuffer also carries initial bytes, so its tests write into a
 * base and look for the value at its new offset in the derived layout.
 */
#include "sorvath/classes/l_arrangement.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sorvath/text/compile_report_hooks.h"
#include "sorvath/vm/l_array_buf_storage.h"

namespace {

using Sorvath::LArrangement;
using Sorvath::LArrangementBuffer;
using Sorvath::LType;

// A missing name is reported without stopping the test, and a default description is returned.
LArrangement::Desc DescOf(const LArrangement &layout, const char32_t *name) {
  LArrangement::Desc desc;
  EXPECT_TRUE(layout.GetDescAs(name, desc)) << "no member";
  return desc;
}

TEST(SorvathArrangement, MembersSitAtTheirAlignment) {
  LArrangement layout;
  layout.AddMember(U"b", LType(LType::typeUint8), 1);
  // The byte at 0 is followed by three bytes of padding, so the int32 lies at 4 and the layout
  // ends at 8.
  layout.AddMember(U"a", LType(LType::typeInt32), 1);
  EXPECT_EQ(DescOf(layout, U"a").offset, 4u);
  EXPECT_EQ(layout.m_nSize, 8u);
  // Three int16 take 6 bytes from offset 8, which brings the end to 14.
  layout.AddMember(U"c", LType(LType::typeInt16), 3);
  EXPECT_EQ(DescOf(layout, U"c").offset, 8u);
  EXPECT_EQ(DescOf(layout, U"c").size, 6u);
  EXPECT_EQ(layout.GetAlignedSize(), 16u);  // 14 raised to the largest alignment
  // The repeated name keeps its old description, yet space is still taken: 14 is raised to 16 for
  // the double, and 8 more bytes make 24.
  layout.AddMember(U"a", LType(LType::typeDouble), 1);  // the first description stays
  EXPECT_EQ(DescOf(layout, U"a").type.m_type, LType::typeInt32);
  EXPECT_EQ(layout.m_nSize, 24u);
  EXPECT_EQ(layout.GetOrderedNames(), (std::vector<std::u32string>{U"b", U"a", U"c"}));
  LArrangement::Desc none;
  EXPECT_FALSE(layout.GetDescAs(U"zz", none));
  // A larger alignment unit spaces every member by it.
  LArrangement units;
  units.m_nAlignUnit = 8;
  units.AddMember(U"p", LType(LType::typeUint8), 1);
  units.AddMember(U"q", LType(LType::typeUint8), 1);
  EXPECT_EQ(DescOf(units, U"q").offset, 8u);
}

TEST(SorvathArrangement, ABaseFollowsAtItsAlignmentWithItsInitialValues) {
  LArrangementBuffer base;
  base.AddMember(U"i", LType(LType::typeInt32), 1);
  base.AddMember(U"d", LType(LType::typeDouble), 1);
  ASSERT_EQ(base.m_nSize, 16u);
  const int32_t seven = 7;
  std::memcpy(base.GetBuffer()->data(), &seven, 4);

  LArrangementBuffer derived;
  derived.AddMember(U"x", LType(LType::typeUint8), 1);
  // The byte x ends at 1 and the base needs alignment 8, so it starts at 8; its members at 0 and 8
  // move to 8 and 16.
  derived.AddArrangement(base);
  EXPECT_EQ(DescOf(derived, U"i").offset, 8u);
  EXPECT_EQ(DescOf(derived, U"d").offset, 16u);
  EXPECT_EQ(derived.m_nSize, 24u);
  EXPECT_EQ(derived.m_nMaxAlign, 8u);
  auto buffer = derived.GetBuffer();
  ASSERT_GE(buffer->size(), 24u);
  int32_t read = 0;
  std::memcpy(&read, buffer->data() + 8, 4);
  EXPECT_EQ(read, 7);  // the base's value sits under its member

  // A base takes its whole aligned size, padding at its end included.
  LArrangementBuffer padded;
  padded.AddMember(U"d", LType(LType::typeDouble), 1);
  padded.AddMember(U"i", LType(LType::typeInt32), 1);
  // The size leaves out the padding at the end: 8 + 4 = 12, which becomes 16 when the layout is
  // used as a base.
  ASSERT_EQ(padded.m_nSize, 12u);
  LArrangementBuffer after;
  after.AddArrangement(padded);
  EXPECT_EQ(after.m_nSize, 16u);
}

struct Warned {
  static inline std::vector<std::pair<int, std::u32string>> s_list;
};

TEST(SorvathArrangement, AClashingBaseMemberWinsAndIsWarnedAbout) {
  Warned::s_list.clear();
  Sorvath::g_pfnReportWarning = [](int level, int code, const char32_t *name, const char32_t *) {
    // Level and code are packed into one number, so 1026 below is level 1, code 26.
    Warned::s_list.emplace_back(level * 1000 + code, name);
  };
  LArrangementBuffer base;
  base.AddMember(U"v", LType(LType::typeDouble), 1);
  LArrangementBuffer derived;
  derived.AddMember(U"v", LType(LType::typeInt8), 1);
  // The description of the derived class's own int8 is replaced by the base's double at 8, whereas
  // AddMember keeps the first one.
  derived.AddArrangement(base);
  Sorvath::g_pfnReportWarning = nullptr;
  EXPECT_EQ(DescOf(derived, U"v").offset, 8u);
  EXPECT_EQ(DescOf(derived, U"v").type.m_type, LType::typeDouble);
  ASSERT_EQ(Warned::s_list.size(), 1u);
  EXPECT_EQ(Warned::s_list[0], (std::pair<int, std::u32string>{1026, U"v"}));
}

TEST(SorvathArrangement, AnEmptyBufferHasNoBytes) {
  auto empty = Sorvath::LArrayBufStorage::Make(0);
  EXPECT_EQ(empty->GetBufferPointer(), nullptr);
  EXPECT_EQ(empty->GetBufferBytes(), 0u);
  LArrangementBuffer layout;
  EXPECT_EQ(layout.GetBuffer()->size(), 0u);
}

}  // namespace
