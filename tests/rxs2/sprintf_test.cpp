#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rxs2/core/rxs_limits.h"
#include "rxs2/core/rxs_text_format.h"
#include "rxs2/core/rxs_variant.h"
#include "rxs_test_support.h"

using namespace RXS;
using rxs2test::ErrorText;
using rxs2test::U8;

namespace {

std::string Format(const char16_t *format, std::vector<tRXSVariant> args) {
  return U8(SprintfString(format, args.size(), args.data()));
}

tRXSVariant I(int64_t v) { return tRXSVariant::FromInteger(v); }
tRXSVariant R(double v) { return tRXSVariant::FromReal(v); }
tRXSVariant S(const char16_t *v) { return tRXSVariant::FromText(v); }

TEST(RxsSprintf, Conversions) {
  struct Row {
    const char16_t *format;
    std::vector<tRXSVariant> args;
    const char *out;
  } rows[] = {
      {u"%d", {R(3.9)}, "3"},
      {u"%05.1f", {R(2.5)}, "002.5"},
      {u"%x", {I(-1)}, "ffffffffffffffff"},
      {u"%s", {I(12)}, "12"},
      {u"%c", {I(65)}, "6"},
      {u"%5s", {S(u"ab")}, "   ab"},
      {u"%-5s|", {S(u"ab")}, "ab   |"},
      {u"%.1s", {S(u"abc")}, "a"},
      {u"%.10s|", {S(u"abc")}, "abc|"},
      {u"%5s|", {tRXSVariant()}, "|"},
      {u"%5s|", {S(u"")}, "|"},
      {u"%*d", {I(4), I(7)}, "   7"},
      {u"%*d|", {I(-4), I(7)}, "7   |"},
      {u"%.*f", {I(-1), R(0.5)}, "0.500000"},
      {u"%*s|", {I(-3), S(u"a")}, "a  |"},
      {u"%y", {}, "y"},
      {u"%5q", {}, "q"},
      {u"ab%.5", {}, "ab"},
      {u"%+-5d", {}, "-5d"},
      {u"% d", {}, " d"},
      {u"%5%", {}, "%"},
      {u"%+d %X %o", {I(5), I(255), I(8)}, "+5 FF 10"},
      {u"%s=%g", {S(u"\u3042"), R(0.1)}, "\xE3\x81\x82=0.1"},
      {u"%d", {S(u"0x10")}, "16"},
  };
  for (const Row &row : rows) EXPECT_EQ(Format(row.format, row.args), row.out) << U8(row.format);
  EXPECT_EQ(SprintfString(nullptr, 0, nullptr).Record(), nullptr);
}

TEST(RxsSprintf, Errors) {
  struct Row {
    const char16_t *format;
    std::vector<tRXSVariant> args;
    const char *error;
  } rows[] = {
      {u"ab%5", {}, "Invalid format string"},
      {u"abc%", {}, "Invalid format string"},
      {u"%.x", {I(1)}, "Invalid format string"},
      {u"%500.500f", {R(1)}, "Invalid format string"},
      {u"%*.*d", {I(800), I(101), I(1)}, "Invalid format string"},
      {u"%d %d", {I(1)}, "Invalid argument count"},
      {u"%*d", {I(1)}, "Invalid argument count"},
      {u"%s", {tRXSVariant::Null()}, "(no error)"},
  };
  for (const Row &row : rows)
    EXPECT_EQ(ErrorText<eRXSVariantError>([&] { Format(row.format, row.args); }), row.error) << U8(row.format);
}

TEST(RxsSprintf, OverlongConversionsAreRefused) {
  // "%", zero padding and a width of 1 spelled with leading zeros, then the conversion.
  auto spelled = [](size_t length, char16_t conv) {
    std::u16string f = u"%";
    f.append(length - 3, u'0');
    return f + u'1' + conv;
  };
  struct Row {
    size_t length;
    char16_t conv;
    tRXSVariant value;
    const char *out;
  } rows[] = {
      {65, u'd', I(7), "7"},
      {66, u'd', I(7), "Invalid format string"},
      {67, u'f', R(0.5), "0.500000"},
      {68, u'f', R(0.5), "Invalid format string"},
  };
  for (const Row &row : rows) {
    std::u16string format = spelled(row.length, row.conv);
    std::string got = ErrorText<eRXSVariantError>([&] { Format(format.c_str(), {row.value}); });
    if (got == "(no error)") got = Format(format.c_str(), {row.value});
    EXPECT_EQ(got, row.out) << row.length << " characters";
  }
}

TEST(RxsSprintf, HugeStarWidthIsRefusedBeforeAllocating) {
  tRXSVariant args[] = {I(2000000000), S(u"x")};
  EXPECT_EQ(ErrorText<eRXSVariantError>([&] { SprintfString(u"%*s", 2, args); }),
            "Cannot allocate the string memory block");
  tRXSVariant left[] = {I(-2000000000), S(u"x")};
  EXPECT_EQ(ErrorText<eRXSVariantError>([&] { SprintfString(u"%*s", 2, left); }),
            "Cannot allocate the string memory block");
  tRXSVariant fits[] = {I(1000), S(u"x")};
  EXPECT_EQ(SprintfString(u"%*s", 2, fits).Length(), 1000u);
}

}  // namespace
