/*
 * Checks the type descriptor without a running machine: implicit casts, printed names, parsing of
 * primitive names, sizes and element types. Since no standard classes exist here, answers that
 * need a class fall back to null, to a default type or to no cast. Types are mostly built from raw
 * kind numbers and modifier bits, so renumbering the kinds would break these tables.
 */
#include "sorvath/types/l_type.h"

#include <gtest/gtest.h>

namespace {

using Sorvath::LType;

std::string Utf8Of(const Sorvath::LString &s) {
  std::string out;
  s.ToUtf8(out);
  return out;
}

TEST(SorvathType, ImplicitCastsOfPrimitivesAndFamilies) {
  struct Row {
    const char *name;
    LType source;
    LType dest;
    // The code tells sorts of cast apart instead of giving a plain yes or no: int to long gives 9,
    // while the narrowing long to int gives 10. Int to float is 10 as well, since a float cannot
    // hold every 32-bit integer exactly, whereas byte to float is 9.
    int code;
  } rows[] = {
      {"int to long", LType(5), LType(7), 9},
      {"long to int", LType(7), LType(5), 10},
      {"int to uint", LType(5), LType(6), 9},
      {"uint to int", LType(6), LType(5), 9},
      {"int to float", LType(5), LType(9), 10},
      {"int to double", LType(5), LType(10), 9},
      {"byte to float", LType(1), LType(9), 9},
      {"float to double", LType(9), LType(10), 9},
      {"double to float", LType(10), LType(9), 10},
      {"boolean to int", LType(0), LType(5), 9},
      {"int to boolean", LType(5), LType(0), 0},
      {"double to int", LType(10), LType(5), 10},
      {"boolean to double", LType(0), LType(10), 0},
      {"int to int", LType(5), LType(5), 1},
      {"const int to int", LType(5, 0x400), LType(5), 9},
      {"int to Integer", LType(5), LType(16), 7},
      {"double to Integer", LType(10), LType(16), 0},
      {"double to Double", LType(10), LType(17), 7},
      {"double to String", LType(10), LType(18), 11},
      {"Integer to int", LType(16), LType(5), 8},
      {"Integer to double", LType(16), LType(10), 0},
      {"String to int", LType(18), LType(5), 13},
      {"StringBuf to double", LType(19), LType(10), 13},
      {"int to String", LType(5), LType(18), 11},
      {"int to StringBuf", LType(5), LType(19), 0},
      {"Array to boolean", LType(20), LType(0), 10},
      {"Structure to boolean", LType(14), LType(0), 0},
      {"untyped object to Map", LType(), LType(21), 1},
      {"untyped object to int", LType(), LType(5), 0},
      {"String to Array without classes", LType(18), LType(20), 0},
  };
  // Direction matters, so a pair may need a row each way. Modifiers count too: int to int gives 1,
  // but const int to int gives 9.
  for (const Row &row : rows) EXPECT_EQ(row.source.CanImplicitCastTo(row.dest), row.code) << row.name;
}

TEST(SorvathType, NamesOfPrimitivesVoidAndAliases) {
  EXPECT_EQ(Utf8Of(LType(5, 0x400).GetTypeName()), "const int");
  EXPECT_EQ(Utf8Of(LType(8).GetTypeName()), "ulong");
  EXPECT_EQ(Utf8Of(LType().GetTypeName()), "void");
  EXPECT_EQ(Utf8Of(LType(11, 0x400).GetTypeName()), "const void");
  LType color(5, 0x501);
  auto alias = std::make_shared<LType::Alias>();
  alias->m_name = U"Game.Color";
  // The type's 0x501 has the 0x400 bit that prints as const, and the alias's own 0x101 does not,
  // so const is written in front of the alias name.
  alias->m_accMod = 0x101;
  color.SetAlias(alias);
  EXPECT_EQ(Utf8Of(color.GetTypeName()), "const Game.Color");

  struct Row {
    const char32_t *name;
    int32_t kind;
  } rows[] = {{U"ubyte", 2}, {U"int", 5}, {U"Int", 11}, {U"int64", 7}, {U"ushort", 4},
              {U"double", 10}, {U"", 11}, {nullptr, 11}, {U"int ", 11},
              // Told apart by first character and length before any row is compared.
              {U"boolean", 0}, {U"booleans", 11}, {U"in", 11}, {U"longer", 11}, {U"float", 9},
              {U"x", 11}, {U"uint64", 8}, {U"uint6", 11}};
  // A name must match exactly, in case and length: "Int" and "int " both give 11, as do the empty
  // and the null name. The word int64 is accepted as another spelling of kind 7.
  for (const Row &row : rows) {
    EXPECT_EQ(LType::ParsePrimitiveName(row.name), row.kind)
        << (row.name != nullptr ? Utf8Of(row.name) : "null");
  }
}

TEST(SorvathType, SizesAndReferencesWithoutClasses) {
  EXPECT_EQ(LType(3).GetSizeOf(), 2u);
  EXPECT_EQ(LType(10).GetAlignment(), 8u);
  // The default type has the size of a 64-bit reference, although its printed name is void.
  EXPECT_EQ(LType().GetSizeOf(), 8u);
  // Kind 14 is a reference unless the 0x2000 modifier is set, so the kind alone does not decide
  // it.
  EXPECT_TRUE(LType(14).IsObjectRef());
  EXPECT_FALSE(LType(14, 0x2000).IsObjectRef());
  EXPECT_FALSE(LType(13).IsObjectRef());
  EXPECT_TRUE(LType(13).IsDataType());
  EXPECT_FALSE(LType(18).IsDataType());
  EXPECT_EQ(LType(18).GetClass(), nullptr);  // no machine: no standard class
  EXPECT_EQ(LType(5).GetClass(), nullptr);
}

TEST(SorvathType, ElementTypesWithoutAMachine) {
  EXPECT_EQ(LType(LType::typeString).GetElementType().m_type, LType::typeInteger);
  EXPECT_EQ(LType(LType::typeStringBuf).GetElementType().m_type, LType::typeInteger);
  const LType structure(LType::typeStructure, LType::modConst);
  // A structure is its own element type, and the const modifier must survive, as the comparison is
  // with the whole type.
  EXPECT_EQ(structure.GetElementType(), structure);
  EXPECT_EQ(LType(LType::typeArray).GetElementType(), LType());
  EXPECT_EQ(LType(LType::typeInt32).GetElementType(), LType());
  // For a plain int this returns the type unchanged, where GetElementType gives the default type;
  // the two are not interchangeable.
  EXPECT_EQ(LType(LType::typeInt32).GetRefElementType(), LType(LType::typeInt32));
}

}  // namespace
