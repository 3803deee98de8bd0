#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_test_support.h"
#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_octet_pack.h"
#include "rxs_test_support.h"

using namespace RXS;
using namespace rxs2test;

namespace {

// The bytes as spaced hex ("01 02"), "null" for no octet, or the error's text.
std::string Packed(std::initializer_list<tRXSVariant> elements, const char16_t *templ) {
  iRXSDispatch2 *a = CreateArrayObject();
  for (const tRXSVariant &e : elements) Call(a, u"add", {e});
  std::string out;
  try {
    tRXSVariant r;
    int32_t code = Call(a, u"pack", {Text(templ)}, &r);
    if (code < 0) {
      out = "code " + std::to_string(code);
    } else if (r.Type() == tRXSVariant::kObject && !r.Object()) {
      out = "null";
    } else if (r.Type() == tRXSVariant::kOctet) {
      char buf[4];
      for (uint32_t i = 0; i < r.Octet()->Length; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", r.Octet()->Bytes[i]);
        out += buf;
      }
    } else {
      out = "?";
    }
  } catch (const eRXSError &e) {
    out = e.what();
  }
  a->Release();
  return out;
}

// The Array as "[1, 'AB', 1.5]", or the error's text.
std::string Unpacked(std::vector<uint8_t> bytes, const char16_t *templ) {
  tRXSOctetBlock *block = tRXSOctetBlock::Create(bytes.data(), uint32_t(bytes.size()));
  std::string out;
  try {
    tRXSVariant t = Text(templ), r;
    tRXSVariant *args[] = {&t};
    int32_t code = UnpackOctetToArray(block, args, 1, &r);
    if (code < 0) {
      out = "code " + std::to_string(code);
    } else {
      tRXSArrayNI *ni = GetArrayNI(r.Object());
      out = "[";
      for (size_t i = 0; i < ni->Items.size(); ++i) {
        const tRXSVariant &v = ni->Items[i];
        if (i) out += ", ";
        if (v.Type() == tRXSVariant::kString) out += "'" + U8(v.AsStringValue()) + "'";
        else out += U8(v.AsStringValue());
      }
      out += "]";
    }
  } catch (const eRXSError &e) {
    out = e.what();
  }
  block->Release();
  return out;
}

TEST(RxsOctetPack, PacksByTemplate) {
  struct Row {
    std::initializer_list<tRXSVariant> elements;
    const char16_t *templ;
    const char *bytes;
  };
  tRXSVariant i1 = Int(1), i2 = Int(2), i3 = Int(3);
  const Row rows[] = {
      {{i1, i2, i3}, u"C*", "01 02 03"},
      {{i1, i2, i3}, u"C2", "01 02"},
      {{i1, i2, i3}, u"C5", "01 02 03"},
      {{i1, i2}, u"CX", "null"},
      {{}, u"x4", "null"},
      {{i1}, u"x2C", "00 00 01"},
      {{i1}, u"Cx3", "01"},
      {{Text(u"ab"), Text(u"cd")}, u"a*", "61 62 63 64"},
      {{Text(u"ab"), Text(u"cd")}, u"a3", "61 62 00"},
      {{Text(u"ab")}, u"A4", "61 62 20 20"},
      {{Text(u"10000001")}, u"B8", "81"},
      {{Text(u"1")}, u"b*", "01"},
      {{Text(u"1")}, u"B*", "80"},
      {{Text(u"4F")}, u"H2", "4F"},
      {{Text(u"4F")}, u"h2", "F4"},
      {{Text(u"abc")}, u"H*", "AB C0"},
      {{Text(u"QUJD")}, u"m", "41 42 43"},
      {{Text(u"QQ==")}, u"m", "41"},
      {{Text(u"QUI=")}, u"m", "41 42"},
      {{Text(u"QUI")}, u"m", "null"},
      {{Int(258)}, u"n", "01 02"},
      {{Int(258)}, u"v", "02 01"},
      {{Int(-2)}, u"N", "FF FF FF FE"},
      {{tRXSVariant::FromReal(1.5)}, u"f", "00 00 C0 3F"},
      {{tRXSVariant::FromReal(1.5)}, u"d", "00 00 00 00 00 00 F8 3F"},
      {{Text(u"7")}, u"C", "07"},
      {{tRXSVariant::FromReal(2.9)}, u"C", "02"},
      {{i1, i2}, u"x*C", "01"},
      {{}, u"u", "null"},
      {{i1}, u"u", "Not supported uuencode"},
      {{i1}, u"w", "Not supported BER"},
      {{Text(u"12")}, u"b*", "Unknown bit string charcter"},
      {{Text(u"xy")}, u"H2", "Unknown Hex string charcter"},
      {{i1}, u"C C", "Unknown pack/unpack TEMPLATE charcter"},
      {{i1}, u"C-1", "Unknown pack/unpack TEMPLATE charcter"},
      {{i1}, u"x2000000000", "The value is out of the range"},
      {{i1, i2}, u"pC", "02"},
      {{i1}, u"@3", "00 00 00"},
      {{i1}, u"X5C", "01"},
      {{Text(u"1010")}, u"b", "01"},
      {{Text(u"1")}, u"b3", "01"},
      {{Text(u"abc")}, u"h3", "BA 0C"},
      {{Text(u"QUJDQQ==")}, u"m", "41 42 43 41"},
      {{i1, Text(u"QQ==")}, u"Cm", "01 41"},
      {{Text(u"a")}, u"a0", "null"},
      {{Text(u"QU*D")}, u"m", "41 40 03"},
      {{Text(u"Q=JD")}, u"m", "40 02 43"},
      {{i1, i2, i3}, u"C*C", "01 02 03"},
      {{i1, i2, i3}, u"a*", "31 32 33"},
      {{i1, Text(u"QQ=="), Text(u"QUI=")}, u"Cm*", "01 41 41 42"},
      {{Text(u"ab"), i1}, u"A*C", "61 62 31"},
      {{Int(-1)}, u"s", "FF FF"},
      {{Int(65537)}, u"S", "01 00"},
      {{Text(u"a")}, u"a99999999999", "The value is out of the range"},
  };
  for (const Row &row : rows)
    EXPECT_EQ(Packed(row.elements, row.templ), row.bytes) << U8(std::u16string(row.templ));
}

TEST(RxsOctetPack, UnpacksByTemplate) {
  struct Row {
    std::vector<uint8_t> bytes;
    const char16_t *templ;
    const char *values;
  } rows[] = {
      {{1, 2, 3}, u"C*", "[1, 2, 3]"},
      {{1, 2, 3}, u"n", "[258]"},
      {{1, 2, 3}, u"n*", "[258]"},
      {{1, 2, 3}, u"n2", "[258, 768]"},
      {{0xFF}, u"c", "[-1]"},
      {{0xFF}, u"C", "[255]"},
      {{0xFF, 0xFF}, u"s", "[-1]"},
      {{0xFF, 0xFF}, u"S", "[65535]"},
      {{0xFE, 0xFF, 0xFF, 0xFF}, u"l", "[-2]"},
      {{0xFE, 0xFF, 0xFF, 0xFF}, u"N", "[4278190079]"},
      {{0x41, 0x00, 0x42}, u"a*", "['AB']"},
      {{0x41, 0x42, 0x43}, u"a2C", "['AB', 67]"},
      {{0x41, 0x42, 0x43}, u"x2C", "[67]"},
      {{0x41, 0x42, 0x43}, u"CX1C", "[65, 65]"},
      {{0x01}, u"B*", "['00000001']"},
      {{0x01}, u"b*", "['10000000']"},
      {{0x01}, u"B3", "['000']"},
      {{0x4F}, u"H*", "['4F']"},
      {{0x4F}, u"h*", "['F4']"},
      {{0x4F}, u"H", "['4']"},
      {{0x41, 0x42, 0x43}, u"m", "['QUJD']"},
      {{0x41, 0x42, 0x43}, u"mC", "['QUJD']"},
      {{0x41, 0x42, 0x43}, u"Cm", "[65, 'QkM=']"},
      {{0x41}, u"m", "['QQ==']"},
      {{0x41}, u"p", "Not supported unpack 'lp'"},
      {{0x41}, u"P", "Not supported unpack 'p'"},
      {{0x41}, u"Cp", "[65]"},
      {{}, u"C", "[]"},
      {{0x41, 0x42}, u"C2000000000", "[65, 66]"},
      {{0x41, 0x42}, u"N2000000000C", "[1094844416]"},
      {{0x41, 0x42}, u"x2000000000X2000000000C", "[]"},
      {{0x41, 0x42}, u"@1C", "[66]"},
      {{0x41, 0x42, 0x43}, u"X*C", "[65]"},
      {{0x41, 0x42, 0x43}, u"C@*C", "[65, 67]"},
      {{0x41, 0x42, 0x43}, u"Cx*C", "[65]"},
      {{0x41, 0x42, 0x43}, u"A2", "['AB']"},
      {{0x01, 0x02}, u"b12", "['100000000100']"},
      {{0x12, 0x34}, u"H3", "['123']"},
      {{0x12, 0x34}, u"h3", "['214']"},
      {{0x01, 0x02, 0x03}, u"N", "[16909056]"},
      {{0x01}, u"n", "[256]"},
      {{0x01, 0x02, 0x03}, u"S2", "[513, 3]"},
      {{0x00, 0x00, 0xC0, 0x3F}, u"f", "[1.5]"},
      {{1, 2, 3, 4, 5}, u"C2X1C", "[1, 2, 2]"},
      {{0x41}, u"u", "Not supported uuencode"},
      {{0x41}, u"w", "Not supported BER"},
      {{0x41}, u"Cu", "[65]"},
      {{0x41, 0x42}, u"m2", "['QUI=']"},
      {{0x41, 0x42, 0x43, 0x44}, u"N*", "[1094861636]"},
      {{0x41, 0x42, 0x43, 0x44, 0x45}, u"X2C", "[65]"},
      {{0x41, 0x42, 0x43}, u"a1a1", "['A', 'B']"},
      {{0x41, 0x00, 0x42}, u"B*", "['010000010000000001000010']"},
  };
  for (const Row &row : rows)
    EXPECT_EQ(Unpacked(row.bytes, row.templ), row.values) << U8(std::u16string(row.templ));
}

TEST(RxsOctetPack, ArgumentChecks) {
  tRXSVariant notText = Int(1), r;
  tRXSVariant *args[] = {&notText};
  EXPECT_EQ(UnpackOctetToArray(nullptr, args, 1, &r), InvalidParam);
  tRXSVariant t = Text(u"C");
  args[0] = &t;
  EXPECT_EQ(UnpackOctetToArray(nullptr, args, 1, &r), InvalidParam) << "a null octet";
  EXPECT_EQ(UnpackOctetToArray(nullptr, args, 0, &r), BadParamCount);
  EXPECT_EQ(Packed({Int(1)}, u"C"), "01");
  iRXSDispatch2 *a = CreateArrayObject();
  EXPECT_EQ(Call(a, u"pack", {Int(3)}, &r), InvalidParam);
  EXPECT_EQ(Call(a, u"pack", {}, &r), BadParamCount);
  a->Release();
}

}  // namespace
