// The compiler's tables: tag-sorted lookups and insertions, the order in which an owning table
// destroys its elements, and the element type an array constant takes from its elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/e_tag_sort_array.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"

namespace {

// Notes its tag in a shared list when destroyed.
struct Noted {
  std::vector<std::wstring>* log;
  std::wstring tag;
  ~Noted() { log->push_back(tag); }
};

EWStrTagArray<Noted>* TableOf(std::vector<std::wstring>& log, std::initializer_list<const wchar_t*> tags) {
  auto* table = new EWStrTagArray<Noted>;
  for (const wchar_t* tag : tags) table->InsertElement(tag, new Noted{&log, tag});
  return table;
}

std::vector<std::wstring> TagsOf(const EWStrTagArray<Noted>& table) {
  std::vector<std::wstring> tags;
  for (std::uint32_t i = 0; i < table.GetLength(); ++i) tags.emplace_back(table.GetAt(i)->GetTag().GetText());
  return tags;
}

}  // namespace

TEST(CompilerTables, TagOrderPutsPrefixesFirstAndFindsExactTags) {
  std::vector<std::wstring> log;
  std::unique_ptr<EWStrTagArray<Noted>> table(TableOf(log, {L"abc", L"a", L"ab", L"c"}));
  EXPECT_EQ(TagsOf(*table), (std::vector<std::wstring>{L"a", L"ab", L"abc", L"c"}));
  int index = -1;
  ASSERT_NE(table->FindElement(L"ab", &index), nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(table->FindElement(L"b"), nullptr);
  EXPECT_EQ(table->FindElement(L""), nullptr);
  EXPECT_EQ(table->FindElement(nullptr), nullptr);
  // Between its smaller and greater neighbours; a missing tag is the empty text, first of all.
  table->InsertElement(L"b", new Noted{&log, L"b"});
  table->InsertElement(nullptr, new Noted{&log, L"(empty)"});
  EXPECT_EQ(TagsOf(*table), (std::vector<std::wstring>{L"", L"a", L"ab", L"abc", L"b", L"c"}));
  EXPECT_EQ(table->FindValue(L"")->tag, L"(empty)");
  // Codes above U+FFFF sort by their whole value, after every code below.
  table->InsertElement(L"\U00010000", new Noted{&log, L"high"});
  table->InsertElement(L"\uFFFF", new Noted{&log, L"bmp"});
  EXPECT_EQ(table->GetAt(table->GetLength() - 1)->GetValue()->tag, L"high");
  EXPECT_EQ(table->GetAt(table->GetLength() - 2)->GetValue()->tag, L"bmp");
  EXPECT_TRUE(log.empty());
}

TEST(CompilerTables, DeletingATableFreesEachElementOnceLastFirst) {
  std::vector<std::wstring> log;
  delete TableOf(log, {L"b", L"a", L"c"});
  EXPECT_EQ(log, (std::vector<std::wstring>{L"c", L"b", L"a"}));
}

TEST(CompilerTables, ArrayConstantsTakeTheTypeTheirElementsShareUpToAStructure) {
  struct Row {
    const char* name;
    std::vector<BVSObject*> elements;
    std::int32_t templateKind;  // -1: no element type
  };
  Row rows[] = {
      {"integers", {new BVSInteger(1), new BVSInteger(2), new BVSInteger(3)}, BVSKind::kInteger},
      {"integer and real", {new BVSInteger(1), new BVSReal(2.5)}, -1},
      // The walk ends at the structure: the Real after it is not looked at.
      {"integer, structure, real", {new BVSInteger(1), new BVSStructure(L"S"), new BVSReal(2.5)}, BVSKind::kInteger},
      {"structure first", {new BVSStructure(L"S"), new BVSInteger(1)}, -1},
      {"null slots skipped", {nullptr, new BVSString(L"a"), nullptr, new BVSString(L"b")}, BVSKind::kString},
  };
  for (Row& row : rows) {
    BVSArray array;
    for (BVSObject* element : row.elements) array.Elements().Add(element);
    array.UpdateCommonElementType();
    BVSObject* element = array.GetTemplate();
    EXPECT_EQ(element != nullptr ? element->GetKind() : -1, row.templateKind) << row.name;
  }
}

TEST(CompilerTables, ADifferingElementLeavesThePreviousElementType) {
  BVSArray array;
  array.SetTemplate(new BVSString(L""));
  array.Elements().Add(new BVSInteger(1));
  array.Elements().Add(new BVSReal(2.5));
  array.UpdateCommonElementType();
  ASSERT_NE(array.GetTemplate(), nullptr);
  EXPECT_EQ(array.GetTemplate()->GetKind(), BVSKind::kString);
}
