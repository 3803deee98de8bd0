// The script File on memory files: text lines and binary values in each encoding, the members
// that position and describe the stream, archives over it, operators, and its saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/files/bvs_file.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/plugin_interface.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/lindrel/runtime/support/context_double.h"
#include "tests/system/file_test_support.h"

namespace {

// Calls a member with arguments that stay the caller's; the pushed Integer's value, or -999.
int64_t Call(BVSFile &file, ContextDouble &context, const wchar_t *name, std::vector<BVSObject *> args,
             std::wstring *text = nullptr) {
  // Resolving turns the name into an index, and both steps report an error as a non-null message.
  // A failure is recorded without ending the test. The value -999 also comes back, with no failure
  // recorded, when the member pushed something other than an Integer, as one that returns text
  // does.
  int32_t index = -1;
  if (const char *m = file.ResolveMemberFunction(&context, &index, name)) {
    ADD_FAILURE() << m;
    return -999;
  }
  // The File itself is the first element and the arguments follow. Callers pass addresses of
  // locals, so the list must not delete what it holds.
  ObjectList list;
  list.Add(&file);
  for (BVSObject *a : args) list.Add(a);
  const char *message = file.InvokeMemberFunction(&context, index, list);
  if (message != nullptr) {
    ADD_FAILURE() << message;
    return -999;
  }
  // The popped result belongs to this function and is freed on return, so the text is copied out
  // before that.
  std::unique_ptr<BVSObject> top(context.Pop());
  if (text != nullptr && top != nullptr && top->GetKind() == BVSKind::kString) {
    *text = static_cast<BVSString *>(top.get())->GetText() ? static_cast<BVSString *>(top.get())->GetText() : L"";
  }
  return top != nullptr && top->GetKind() == BVSKind::kInteger ? static_cast<BVSInteger *>(top.get())->GetValue()
                                                              : -999;
}

std::string Contents(BVSFile &file) {
  // A closed File has a null stream and the cast keeps it null, so that case and a stream that is
  // not in memory both give an empty string. The explicit length below preserves zero bytes.
  auto *memory = dynamic_cast<EMemoryFile *>(file.GetCurrentStream());
  if (memory == nullptr || memory->GetData() == nullptr) return {};
  return std::string(reinterpret_cast<const char *>(memory->GetData()), memory->GetLength());
}

// A File on a memory file holding `bytes`, positioned at 0, in the named encoding.
void Prepare(BVSFile &file, ContextDouble &context, const std::string &bytes, const wchar_t *encoding) {
  // A failed ASSERT in a helper leaves just the helper: the calling test would carry on with a
  // File that is not prepared.
  ASSERT_EQ(file.CreateMemoryFile(64), 0);
  if (!bytes.empty()) file.GetCurrentStream()->Write(bytes.data(), bytes.size());
  // The bytes were written through the stream itself, which leaves it at their end. Without the
  // rewind the first read would find nothing.
  file.SeekStream(0, BSLFileObject::kSeekBegin);
  BVSString name(encoding);
  EXPECT_EQ(Call(file, context, L"SetCharacterEncoding", {&name}), 0);
}

// Maps a null text to an empty one, since building a wstring from a null pointer is undefined.
std::wstring Text(BVSString &s) { return s.GetText() != nullptr ? s.GetText() : L""; }

TEST(FileObject, TextLinesInEachEncoding) {
  ContextDouble context;
  struct Row {
    const char *name;
    const wchar_t *encoding;
    std::string bytes;
    int64_t status;         // of the first ReadText
    const wchar_t *line;    // what it assigned (null: nothing)
  };
  // The UTF-16 rows give their sizes because the bytes contain zeros, at which a plain literal
  // conversion would stop.
  const Row rows[] = {
      {"line with CR LF", L"shift_jis", "abc\r\nxyz", 0, L"abc"},
      {"line without an end", L"shift_jis", "abc", 0, L"abc"},
      {"end of file", L"shift_jis", "", 0, L""},
      {"UTF-16 line", L"utf-16", std::string("a\0b\0\r\0\n\0", 8), 0, L"ab"},
      {"UTF-16 surrogate pair", L"UTF-16", std::string("\x3d\xd8\x00\xde", 4), 0, L"\U0001F600"},
      {"three bytes of UTF-16", L"utf-16", std::string("a\0b", 3), 0x102, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    BVSFile file;
    Prepare(file, context, row.bytes, row.encoding);
    // Any real assignment replaces this text, so a row with a null line can tell an untouched
    // target from one that was emptied. The odd third byte of UTF-16 is such a row: status 0x102
    // and nothing assigned.
    BVSString target(L"unchanged");
    EXPECT_EQ(Call(file, context, L"ReadText", {&target}), row.status);
    EXPECT_EQ(Text(target), row.line != nullptr ? row.line : L"unchanged");
  }
}

TEST(FileObject, ReadTextIntoNumbersAndRefusedTargets) {
  ContextDouble context;
  BVSFile file;
  Prepare(file, context, "-300\n2.5\nx\n", L"shift_jis");
  BVSInteger integer(0, BVSInteger::kUInt8);
  BVSReal real(0);
  EXPECT_EQ(Call(file, context, L"ReadText", {&integer}), 0);
  // An unsigned 8-bit target keeps the low byte: -300 + 512 = 212. The status is still 0, so the
  // reduction is not reported as an error.
  EXPECT_EQ(integer.GetValue(), 212);  // stored within the width
  EXPECT_EQ(Call(file, context, L"ReadText", {&real}), 0);
  EXPECT_DOUBLE_EQ(real.GetValue(), 2.5);
  BVSFile other;
  // The third line is still unread, so the refusal comes from the kind of target and not from the
  // end of the file.
  EXPECT_NE(Call(file, context, L"ReadText", {&other}), 0);  // not a text target
}

TEST(FileObject, AJapaneseLineIsWrittenAsPythonsCodecsWriteIt) {
  // tools/make_file_text_golden.py
#define BYTES(s) std::string(s, sizeof(s) - 1)
  struct Row {
    const wchar_t *encoding;
    std::string bytes;
  };
  // The macro takes the size from the literal and drops its terminator, so the zero bytes inside
  // the UTF-16 row stay part of the expected text.
  const Row rows[] = {
      {L"shift_jis", BYTES("\x83\x5a\x81\x5b\x83\x75\x81\x46\x91\xe6\x31\x8f\xcd\x81\x75\x8e\x6e\x82\xdc\x82\xe8\x81\x76\x0d\x0a")},
      {L"utf-8", BYTES("\xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96\xef\xbc\x9a\xe7\xac\xac\x31\xe7\xab\xa0\xe3\x80\x8c\xe5\xa7\x8b\xe3\x81\xbe\xe3\x82\x8a\xe3\x80\x8d\x0d\x0a")},
      {L"iso-2022-jp", BYTES("\x1b\x24\x42\x25\x3b\x21\x3c\x25\x56\x21\x27\x42\x68\x1b\x28\x42\x31\x1b\x24\x42\x3e\x4f\x21\x56\x3b\x4f\x24\x5e\x24\x6a\x21\x57\x1b\x28\x42\x0d\x0a")},
      {L"euc-jp", BYTES("\xa5\xbb\xa1\xbc\xa5\xd6\xa1\xa7\xc2\xe8\x31\xbe\xcf\xa1\xd6\xbb\xcf\xa4\xde\xa4\xea\xa1\xd7\x0d\x0a")},
      {L"utf-16", BYTES("\xbb\x30\xfc\x30\xd6\x30\x1a\xff\x2c\x7b\x31\x00\xe0\x7a\x0c\x30\xcb\x59\x7e\x30\x8a\x30\x0d\x30\x0d\x00\x0a\x00")},
  };
#undef BYTES
  const wchar_t *line = L"セーブ：第1章「始まり」";
  ContextDouble context;
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.encoding, row.encoding + wcslen(row.encoding)));
    BVSFile file;
    Prepare(file, context, "", row.encoding);
    BVSString source(line);
    // The result counts encoded bytes and includes the line end that WriteText adds. In Shift-JIS
    // that is 11 characters of two bytes, one digit and CR LF, 25 in all; in UTF-16 it is 24 + 4 =
    // 28.
    EXPECT_EQ(Call(file, context, L"WriteText", {&source}), static_cast<int64_t>(row.bytes.size()));
    EXPECT_EQ(Contents(file), row.bytes);
    file.SeekStream(0, BSLFileObject::kSeekBegin);
    BVSString back;
    EXPECT_EQ(Call(file, context, L"ReadText", {&back}), 0);
    // Reading back takes the line end off again, so the text equals the source without CR LF.
    EXPECT_EQ(Text(back), line);
  }
}

TEST(FileObject, BinaryValuesAndTheirWidths) {
  ContextDouble context;
  // A length of -1 is a marker for calling WriteText, which takes no length; other rows pass
  // theirs to Write. The value comes from a function so that each row makes its own object.
  struct Row {
    const char *name;
    const wchar_t *encoding;
    std::function<BVSObject *()> make;
    int64_t length;
    int64_t written;
  };
  // Length 0 selects a default by type, 8 bytes for a real and 4 for an integer. An integer is
  // capped at 8 bytes, and a real with length 2 writes nothing. Text is cut to the length but not
  // padded up to it: three letters with length 10 give 3 bytes, or 6 in UTF-16.
  const Row rows[] = {
      {"WriteText of -5, Shift-JIS", L"shift_jis", [] { return new BVSInteger(-5); }, -1, 4},
      {"WriteText of -5, UTF-16", L"utf-16", [] { return new BVSInteger(-5); }, -1, 8},
      {"real, length 2", L"shift_jis", [] { return new BVSReal(1.5); }, 2, 0},
      {"real, length 4", L"shift_jis", [] { return new BVSReal(1.5); }, 4, 4},
      {"real, length 0", L"shift_jis", [] { return new BVSReal(1.5); }, 0, 8},
      {"integer, length 0", L"shift_jis", [] { return new BVSInteger(0x1122334455667788); }, 0, 4},
      {"integer, length 9", L"shift_jis", [] { return new BVSInteger(0x1122334455667788); }, 9, 8},
      {"three letters, length 10", L"shift_jis", [] { return new BVSString(L"abc"); }, 10, 3},
      {"three letters, length 10, UTF-16", L"utf-16", [] { return new BVSString(L"abc"); }, 10, 6},
      {"three letters, length 2", L"shift_jis", [] { return new BVSString(L"abc"); }, 2, 2},
      {"empty text, UTF-16", L"utf-16", [] { return new BVSString(L""); }, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    BVSFile file;
    Prepare(file, context, "", row.encoding);
    std::unique_ptr<BVSObject> value(row.make());
    if (row.length < 0) {
      EXPECT_EQ(Call(file, context, L"WriteText", {value.get()}), row.written);
    } else {
      BVSInteger length(row.length);
      EXPECT_EQ(Call(file, context, L"Write", {value.get(), &length}), row.written);
    }
    // Compares the reported count with the bytes that really arrived, so a wrong answer cannot
    // hide a short or padded write.
    EXPECT_EQ(Contents(file).size(), static_cast<size_t>(row.written));
  }
}

TEST(FileObject, BinaryReadsBackWhatWasWritten) {
  ContextDouble context;
  BVSFile file;
  // The reads below consume this in order: 1 byte, 4 for the integer, 4 for the real, then the
  // five letters. The size 9 keeps the two zero bytes, which would otherwise end the literal
  // early.
  Prepare(file, context, std::string("\xff\x01\x02\x03\x04\x00\x00\xc0\x3f", 9) + "hello", L"shift_jis");
  BVSInteger byte(0), length1(1), length4(4), length5(5), negative(-1);
  EXPECT_EQ(Call(file, context, L"Read", {&byte, &length1}), 1);
  // A single byte is widened without its sign, giving 255 rather than -1.
  EXPECT_EQ(byte.GetValue(), 255);
  BVSInteger word(0);
  EXPECT_EQ(Call(file, context, L"Read", {&word, &length4}), 4);
  EXPECT_EQ(word.GetValue(), 0x04030201);
  BVSReal single(0);
  EXPECT_EQ(Call(file, context, L"Read", {&single, &length4}), 4);
  // The bytes 00 00 C0 3F, lowest first, are 0x3FC00000, the single-precision form of 1.5.
  EXPECT_FLOAT_EQ(static_cast<float>(single.GetValue()), 1.5f);
  BVSString text(L"kept");
  // A negative length reads nothing, answers 0 and leaves the target's text in place. The position
  // does not move either, since the next read still gets all five letters.
  EXPECT_EQ(Call(file, context, L"Read", {&text, &negative}), 0);
  EXPECT_EQ(Text(text), L"kept");
  // A length far beyond the file reads what is there, without reserving the length.
  BVSInteger huge(int64_t{1} << 40);
  EXPECT_EQ(Call(file, context, L"Read", {&text, &huge}), 5);
  EXPECT_EQ(Text(text), L"hello");
}

TEST(FileObject, OneFileCopiesIntoAnotherInBlocks) {
  ContextDouble context;
  BVSFile from, to;
  std::string bytes(150000, 'q');
  // One differing byte well inside the run makes a block that is lost, repeated or out of order
  // visible, which a uniform filling would hide.
  bytes[70000] = 'Z';
  Prepare(from, context, bytes, L"shift_jis");
  Prepare(to, context, "", L"shift_jis");
  BVSInteger length(200000);
  EXPECT_EQ(Call(from, context, L"Read", {&to, &length}), 150000);  // stops at the short block
  EXPECT_EQ(Contents(to), bytes);
}

TEST(FileObject, MembersThatPositionAndDescribeTheStream) {
  ContextDouble context;
  BVSFile file;
  Prepare(file, context, "0123456789", L"shift_jis");
  BVSInteger minusOne(-1), two(2);
  // The second argument 2 counts from the end: 10 - 1 = 9. The last byte is still unread there, so
  // the end has not been reached.
  EXPECT_EQ(Call(file, context, L"Seek", {&minusOne, &two}), 9);
  EXPECT_EQ(Call(file, context, L"GetPosition", {}), 9);
  EXPECT_EQ(Call(file, context, L"GetLength", {}), 10);
  EXPECT_EQ(Call(file, context, L"IsEndOfFile", {}), 0);
  int32_t truth = 0;
  file.ToBoolean(&truth);
  EXPECT_EQ(truth, 0);
  BVSInteger ten(10);
  // Assigning a number to a File seeks to it. The source is allocated here because the call
  // consumes it, while the comparison below merely borrows a local.
  EXPECT_EQ(file.Assign(&context, new BVSInteger(10)), nullptr);  // moves to 10, consumes the source
  EXPECT_EQ(Call(file, context, L"IsEndOfFile", {}), -1);
  file.ToBoolean(&truth);
  EXPECT_EQ(truth, -1);
  EXPECT_EQ(file.Compare(&context, &truth, BVSOp::kEqual, &ten), nullptr);
  EXPECT_EQ(truth, -1);
  // The logical negation tests the end as the truth value does: at the end, and with nothing open.
  struct NotRow {
    int64_t position;  // -1: closed
    int64_t negated;
  };
  // The closed row has to come last, because the loop does not open the File again; the rows
  // before it need a stream to seek in.
  for (const NotRow &row : {NotRow{10, -1}, NotRow{3, 0}, NotRow{-1, -1}}) {
    if (row.position < 0) {
      Call(file, context, L"Close", {});
    } else {
      file.SeekStream(row.position, BSLFileObject::kSeekBegin);
    }
    ASSERT_EQ(file.UnaryOperation(&context, BVSOp::kLogicalNot), nullptr);
    // TakeResult hands the result over, and the unique_ptr frees it at the end of each pass.
    std::unique_ptr<BVSObject> negated(file.TakeResult());
    ASSERT_NE(negated, nullptr);
    EXPECT_EQ(static_cast<BVSInteger *>(negated.get())->GetValue(), row.negated) << row.position;
  }
  EXPECT_STREQ(file.UnaryOperation(&context, BVSOp::kNegate), "File 型の定義されていない単項演算子です。");
  Prepare(file, context, "0123456789", L"shift_jis");

  struct EncodingRow {
    const wchar_t *set;
    const wchar_t *get;
  };
  // UTF-16 reads back as an empty name, known names come back in lower case, and an unknown one
  // falls back to shift_jis instead of keeping the previous choice.
  for (const EncodingRow &row : {EncodingRow{L"utf-16", L""}, EncodingRow{L"EUC-JP", L"euc-jp"},
                                 EncodingRow{L"unknown", L"shift_jis"}}) {
    BVSString name(row.set);
    Call(file, context, L"SetCharacterEncoding", {&name});
    // Starts as a character no row expects, so the empty answer for UTF-16 can be told from a call
    // that delivered no text.
    std::wstring got = L"?";
    Call(file, context, L"GetCharacterEncoding", {}, &got);
    EXPECT_EQ(got, row.get);
  }
  EXPECT_EQ(Call(file, context, L"GetCurrentDownloaded", {}), -1);
  EXPECT_EQ(Call(file, context, L"IsFileDownloaded", {}), -1);
  BVSString url(L"http://example.invalid/a");
  EXPECT_NE(Call(file, context, L"OpenURL", {&url}), 0);
  // Unlike the failed opens in the next test, a failed OpenURL does not keep the earlier stream.
  // The download answers change with it, from downloaded to failed.
  EXPECT_EQ(file.GetCurrentStream(), nullptr);
  EXPECT_EQ(Call(file, context, L"IsFileDownloadFailed", {}), -1);
  EXPECT_EQ(Call(file, context, L"IsFileDownloaded", {}), 0);
}

TEST(FileObject, FailedOpensLeaveTheFileAsItWas) {
  ContextDouble context;
  BVSFile file;
  BVSString empty(L"");
  EXPECT_NE(Call(file, context, L"Open", {&empty}), 0);
  EXPECT_EQ(file.GetCurrentStream(), nullptr);
  EXPECT_EQ(file.GetPath().GetLength(), 0u);
  EXPECT_EQ(file.GetOpenFlags(), 0u);

  Prepare(file, context, std::string(300, 'x'), L"shift_jis");
  // Kept to compare addresses later: a failed archive open has to leave this very stream in place,
  // not one like it with the same bytes.
  BSLFileObject *memory = file.GetCurrentStream();
  EXPECT_NE(Call(file, context, L"OpenArchive", {}), 0);
  EXPECT_EQ(file.GetCurrentStream(), memory);
  EXPECT_EQ(Call(file, context, L"CloseArchive", {}), 1);  // a plain file is no archive
  EXPECT_EQ(file.GetCurrentStream(), memory);
  BVSString name(L"a"), key(L"");
  BVSInteger flag(0);
  EXPECT_EQ(Call(file, context, L"OpenArchiveFile", {&name, &key, &flag}), 1);
  EXPECT_EQ(Call(file, context, L"Close", {}), 0);
  EXPECT_EQ(file.GetCurrentStream(), nullptr);
}

// Opened without a context, a write the environment does not take reaches the folders of the
// host only while the environment accepts writing everywhere (the game's files being copied in).
class FileObjectWrites : public ruxal_test::TempFolderTest {};

TEST_F(FileObjectWrites, AWriteTheEnvironmentRefusesGoesOnOnlyWhileItAcceptsEverything) {
  ruxal_test::FakeEnvironment environment;
  SSystem::CurrentEnvironment.store(&environment);
  const std::wstring target = WPath("copied.dat");
  BVSFile file;
  EXPECT_NE(file.OpenPath(target.c_str(), 7, nullptr), nullptr);
  // The environment is asked exactly once, and its refusal alone does not create the file on disk.
  EXPECT_EQ(environment.openCalls, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("copied.dat")));
  environment.acceptAll = true;
  ASSERT_EQ(file.OpenPath(target.c_str(), 7, nullptr), nullptr);
  BVSString line(L"x");
  // The count is the letter plus CR LF. CloseAll answers true on failure, so false is the good
  // result below.
  EXPECT_EQ(file.WriteLine(&line), 3);
  EXPECT_FALSE(file.CloseAll());
  // Checked after CloseAll, because what was written need not be in the target file before the
  // close.
  EXPECT_EQ(ruxal_test::ReadFileBytes(Path("copied.dat")), "x\r\n");
}

TEST(FileObject, ArgumentErrorsFailTheCall) {
  ContextDouble context;
  BVSFile file;
  int32_t index = -1;
  EXPECT_STREQ(file.ResolveMemberFunction(&context, &index, L"Missing"), "定義されていない File メンバ関数です。");
  ObjectList list;
  list.Add(&file);
  EXPECT_STREQ(file.InvokeMemberFunction(&context, 38, list), "定義されていない File メンバ関数の呼び出しです。");
  ASSERT_EQ(file.ResolveMemberFunction(&context, &index, L"ReadText"), nullptr);
  // The list holds just the File, so ReadText has no target and is stopped by its argument count.
  EXPECT_STREQ(file.InvokeMemberFunction(&context, index, list), "関数の引数の数が一致しません。");
  ASSERT_EQ(file.ResolveMemberFunction(&context, &index, L"FindFile"), nullptr);
  BVSInteger notAnArray(1);
  list.Add(&notAnArray);
  // The list now has the File and one Integer. That satisfies the count, so this error comes from
  // the later check of the argument's type.
  EXPECT_STREQ(file.InvokeMemberFunction(&context, index, list), "File.FindFile requires an Array");
  EXPECT_STREQ(file.UnaryOperation(&context, BVSOp::kNegate), "File 型の定義されていない単項演算子です。");
}

TEST(FileObject, ItsSavedFormReopensAMemoryFile) {
  ContextDouble context;
  BVSFile file;
  Prepare(file, context, "memory bytes", L"utf-8");
  // A position other than 0 shows that the saved form carries it; a reopened stream left at its
  // start would fail the check below.
  file.SeekStream(3, BSLFileObject::kSeekBegin);
  EMemoryFile saved;
  saved.SetBufferLength(64);
  ASSERT_EQ(file.Serialize(&saved, &context), nullptr);

  saved.Seek(0, BSLFileObject::kSeekBegin);
  BVSFile back;
  ASSERT_EQ(back.Deserialize(&saved, &context), nullptr);
  EXPECT_EQ(Contents(back), "memory bytes");
  EXPECT_EQ(back.GetStreamPosition(), 3u);
  EXPECT_EQ(back.GetEncoding(), BVSFile::kUTF8);

  // A memory length beyond what the saved form still holds opens nothing.
  std::string bytes(reinterpret_cast<const char *>(saved.GetData()), saved.GetLength());
  const uint32_t huge = 0xFFFFFF00u;
  // The saved form ends with the 12 content bytes, and their 4-byte length stands right before
  // them, hence the offset. The memcpy avoids an unaligned write into the string.
  std::memcpy(&bytes[bytes.size() - 12 - 4], &huge, 4);
  EMemoryFile forged;
  forged.SetBufferLength(64);
  forged.Write(bytes.data(), bytes.size());
  forged.Seek(0, BSLFileObject::kSeekBegin);
  BVSFile refused;
  // The excessive length is no error for Deserialize: it returns null as on success, and just the
  // absent stream tells the difference. A caller has to check the stream as well as the message.
  EXPECT_EQ(refused.Deserialize(&forged, &context), nullptr);
  EXPECT_EQ(refused.GetCurrentStream(), nullptr);
}

}  // namespace

namespace {

TEST(FileObject, PluginsReachTheFileThroughItsTable) {
  ContextDouble context;
  BVSFile file;
  Prepare(file, context, "0123456789", L"shift_jis");
  // The pointer serves two purposes: it is indexed as an array of functions, and it is passed to
  // each of them as the first argument so that they can find their File.
  void **table = static_cast<void **>(file.QueryInterface(L"bvs_file_interface"));
  ASSERT_NE(table, nullptr);
  // The owning File's address is stored one 8-byte pointer before the first entry. This layout,
  // like the slot numbers below, is what plugins build on, so entries must not be moved or
  // reordered.
  EXPECT_EQ(*reinterpret_cast<BVSFile **>(reinterpret_cast<char *>(table) - 8), &file);
  EXPECT_EQ(file.QueryInterface(L"BVS_FILE_INTERFACE"), table);  // made once

  using SetEncoding = int32_t (*)(void *, const char *);
  using GetEncoding = const char *(*)(void *);
  using Seek = uint64_t (*)(void *, int64_t, uint32_t);
  using StreamInterface = BVS_FILE *(*)(void *);
  // Origin 2 counts from the end, so the File now stands at 10 - 2 = 8. The read through the
  // stream interface below depends on that position.
  EXPECT_EQ(reinterpret_cast<Seek>(table[6])(table, -2, 2), 8u);
  reinterpret_cast<SetEncoding>(table[2])(table, "UTF-16");
  // UTF-16 has no name to return here and gives null, where the script's own member gives an empty
  // text.
  EXPECT_EQ(reinterpret_cast<GetEncoding>(table[3])(table), nullptr);
  reinterpret_cast<SetEncoding>(table[2])(table, "euc-jp");
  EXPECT_STREQ(reinterpret_cast<GetEncoding>(table[3])(table), "euc-jp");

  BVS_FILE *stream = reinterpret_cast<StreamInterface>(table[21])(table);
  ASSERT_NE(stream, nullptr);
  char two[2] = {};
  // The interface shares the File's stream and position instead of starting at 0, so it reads the
  // last two digits.
  EXPECT_EQ(stream->Read(stream, two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "89");
  stream->Release(stream);  // the File's stream stays
  EXPECT_EQ(file.GetStreamLength(), 10u);
}

}  // namespace
