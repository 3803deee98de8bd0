// The encoders: bytes and tail offsets of each form, their messages, mnemonic matching and
// register names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/core/instruction_encoder.h"
#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"
#include "test_assembler.h"

using BVSMovena2::EncodedInstruction;
using BVSMovena2::InstructionOperand;

namespace {

struct Encoded {
  std::vector<uint8_t> bytes;
  uint64_t tail = 0;
  std::string message;
};

Encoded Encode(const std::string &line) {
  ruxal_test::ParsedLine parsed = ruxal_test::ParseLine(line);
  Encoded result;
  if (!parsed.error.empty()) {
    result.message = "parse: " + parsed.error;
    return result;
  }
  EncodedInstruction out;
  SSystem::SString message;
  if (BVSMovena2::EncodeInstruction(out, message, parsed.mnemonic.c_str(), parsed.operands.data(),
                                    static_cast<int32_t>(parsed.operands.size())) != 0) {
    result.message = ruxal_test::ToUtf8(message.GetWideCharArray());
    return result;
  }
  result.bytes.assign(out.bytes, out.bytes + out.length);
  result.tail = out.tailOffset;
  return result;
}

}  // namespace

TEST(Encoders, Bytes) {
  const struct {
    const char *line;
    std::vector<uint8_t> bytes;
    uint64_t tail;
  } rows[] = {
      {"ADD acc, 5", {0x98, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}, 3},
      {"add r1, r2", {0xA0, 0x01, 0x02}, 3},
      {"mul r1, r2, -1", {0x99, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}, 3},
      {"load.int16 r3, [r4 + r5 << 2 + 8]", {0x83, 0xA2, 0x05, 0x03, 0x08, 0x00, 0x00, 0x00}, 4},
      {"load r3, [bp + 16]", {0x88, 0x00, 0x03, 0x10, 0x00, 0x00, 0x00}, 3},
      {"store.uint8 [bp + r7 << 3 + 4], r2", {0x8B, 0x67, 0x07, 0x02, 0x04, 0x00, 0x00, 0x00}, 4},
      {"store [r12], r1", {0x84, 0x60, 0x01}, 3},
      {"load.uint32 r1, [r2 + r127 << 3]", {0x82, 0x95, 0xFF, 0x01}, 4},
      {"call r7", {0xD5, 0x07}, 2},
      {"syscall target", {0xD6, 0, 0, 0, 0}, 1},
      {"push r8, 3", {0xDE, 0x08, 0x03}, 2},
      {"pop r9", {0xDD, 0x09}, 2},
      {"psrl.w r2, r3", {0xE2, 0x20, 0x02, 0x03}, 4},
      {"psrl.w r2, 3", {0xE3, 0x00, 0x02, 0x02, 0x03}, 4},
      {"mfence", {0xE0, 0x00, 0x00}, 3},
      {"prefetch.tlb1 r4", {0xE0, 0x05, 0x04}, 3},
      {"fsqrt r3", {0xE1, 0x03, 0x03, 0x03}, 4},
      {"vshuf.32 r2, 27", {0xE5, 0x01, 0x02, 0x02, 0x1B}, 4},
      {"inc r5", {0xA0, 0x05, 0xF1}, 3},
      {"dec r5, 2", {0x98, 0x05, 0x05, 0xFE, 0xFF, 0xFF, 0xFF}, 3},
      {"move r1, 1.0", {0x9B, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 2},
      {"add.sp -8", {0x9A, 0xF8, 0xFF, 0xFF, 0xFF}, 1},
      {"srl r1, r2, 3", {0x94, 0x01, 0x02, 0x03}, 3},
      {"sra r1, r2", {0xA9, 0x01, 0x02}, 3},
      {"ret", {0xD8}, 1},
      {"lea r1, [r4 + 8]", {0x98, 0x01, 0x04, 0x08, 0, 0, 0}, 3},
      {"lea r1, [r4 + r5 << 2 + 8]",
       {0x96, 0x01, 0x05, 0x02, 0x98, 0x01, 0x01, 0x08, 0, 0, 0, 0xA0, 0x01, 0x04}, 14},
      {"lea r1, [r4 + r5 + 8]", {0x98, 0x01, 0x05, 0x08, 0, 0, 0, 0xA0, 0x01, 0x04}, 10},
      {"fload.32 r2, [r4]", {0x80, 0x25, 0x02, 0x90, 0x03, 0xF0}, 6},
      {"vmove r2, [r4]", {0x80, 0x20, 0x02, 0x81, 0x20, 0x03, 0x08, 0, 0, 0}, 10},
      {"vunpack.l32 r2, r4", {0x90, 0x03, 0x04, 0xE5, 0x01, 0x02, 0x02, 0xD8}, 8},
  };
  for (const auto &row : rows) {
    const Encoded e = Encode(row.line);
    EXPECT_EQ(e.message, "") << row.line;
    EXPECT_EQ(e.bytes, row.bytes) << row.line;
    EXPECT_EQ(e.tail, row.tail) << row.line;
  }
}

TEST(Encoders, Messages) {
  const struct {
    const char *line;
    const char *message;
  } rows[] = {
      {"add r1, 4294967296", "整数値が範囲外です"},
      {"push r8, 256", "第二オペランドが範囲外です"},
      {"vadd.32 r3, r4", "奇数レジスタをオペランドにできません"},
      {"vmove r3, [r4]", "オペランドが奇数レジスタです"},
      {"vmove r2, r3", "オペランドが奇数レジスタです"},
      {"vshuf.32 r2, r3, 1", "奇数レジスタをオペランドにできません"},
      {"fload.32 r3, [r4]", "オペランドが奇数レジスタです"},
      {"frobnicate r1", "不正なニーモニックです"},
      {"load..int16 r1, [r2]", "不正なニーモニックです"},
      {"add r1", "オペランドが少なすぎます"},
      {"neg r1, r2", "オペランドが多すぎます"},
      {"fadd r1, 5", "オペランドがレジスタではありません"},
      {"load 5, [r2]", "第一オペランドがレジスタではありません"},
      {"load r1, r2", "第二オペランドがメモリではありません"},
      {"store r1, r2", "第一オペランドがメモリではありません"},
      {"add r1, r2, r3", "第三オペランドが整数ではありません"},
      {"add.sp r1", "オペランドが整数値ではありません"},
      {"add.sp 4294967296", "数値が範囲外です"},
      {"move r1, label", "第二オペランドが不正です"},
      {"move [r1], 5", "第二オペランドがレジスタではありません"},
      {"jump 5", "オペランドが不正です"},
      {"cjump r1, 5", "第二オペランドがラベルではありません"},
      {"inc r1, r2", "第二オペランドが整数即値ではありません"},
      {"pshuf.w r1, r2", "第二オペランドが整数ではありません"},
      {"srl r1, 256", "整数値が範囲外です"},
  };
  for (const auto &row : rows) EXPECT_EQ(Encode(row.line).message, row.message) << row.line;
}

TEST(Encoders, MnemonicsMatchWithoutCaseAndWithDotsLeftOut) {
  const struct {
    const char *table;
    const wchar_t *given;
    bool match;
  } rows[] = {
      {"load.int16", L"loadint16", true},   {"load.int16", L"LOAD.INT16", true}, {"padd.ub", L"PADDUB", true},
      {"load.int16", L"load..int16", false}, {"load.int16", L"load.int16x", false}, {"load", L"load.", false},
      {"add", L"ad", false},
  };
  for (const auto &row : rows) EXPECT_EQ(BVSMovena2::MatchMnemonic(row.table, row.given), row.match) << row.table;
  EXPECT_EQ(Encode("loadint16 r1, [r2]").bytes, (std::vector<uint8_t>{0x80, 0x12, 0x01}));
}

TEST(Encoders, RegisterNames) {
  const struct {
    const wchar_t *text;
    int32_t reg;
    uint64_t position;  // after reading; a failure restores it
  } rows[] = {
      {L"  acc,", 0, 5},      {L"SP", 8, 2},          {L"bp]", 9, 2},           {L"r12", 12, 3},
      {L"R255", 255, 4},      {L"#ffffffff", 243, 9}, {L"#ffff ", 244, 5},      {L"#FF", 245, 3},
      {L"#1.0", 249, 4},      {L"#pi", 250, 3},       {L"#zero", 240, 5},       {L"xp", 13, 2},
      {L"accx", -1, 0},       {L"r12b", -1, 0},       {L"r", -1, 0},            {L"rx", -1, 0},
      {L"#ffx", -1, 0},       {L"", -1, 0},           {L"r99999999999999", 0x7FFFFFFF, 15},
      {L"sp1", -1, 0},        {L"#ff1", -1, 0},
  };
  for (const auto &row : rows) {
    SSystem::SStringParser parser(row.text);
    EXPECT_EQ(BVSMovena2::ReadRegisterName(parser), row.reg) << ruxal_test::ToUtf8(row.text);
    EXPECT_EQ(parser.GetPosition(), row.position) << ruxal_test::ToUtf8(row.text);
  }
}
