// The file members of Array and Dictionary as programs see them, over memory files behind the
// stream hooks: the structured text and binary forms, lines, and the string and copy members.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "memory_streams.h"
#include "program_log.h"
#include "rxs2/classes/rxs_structured_binary.h"

using namespace rxs2test;

namespace {

// Programs in these tests reach their files through Files(), the store behind the installed hooks,
// so a test can plant contents before a run and look at what was written after it.
class StructuredForms : public ::testing::Test {
 protected:
  void SetUp() override { InstallMemoryStreams(); }
  void TearDown() override {
    // Checked after each test, including those whose load threw, so a stream left open on an error
    // path fails here.
    EXPECT_EQ(Files().open, 0) << "every stream is destructed";
    RemoveMemoryStreams();
  }
  static ProgramRun Run(const std::u16string &source) { return RunProgramLogged(source); }
  static std::string TextFile(const std::u16string &name) { return U8(Files().text[name]); }
  // The bytes after the magic, which must be there.
  static std::vector<uint8_t> Record(const std::u16string &name) {
    const std::vector<uint8_t> &b = Files().binary[name];
    // EXPECT notes a failure but lets the function go on, so the two statements below must cope
    // with a file of fewer than 8 bytes.
    EXPECT_GE(b.size(), 8u);
    // The size test stands first because std::equal would otherwise read past the end of a short
    // file.
    EXPECT_TRUE(b.size() >= 8 && std::equal(b.begin(), b.begin() + 8, RXS::kStructuredMagic));
    // Clamping the start to the size keeps the range valid: for a file of 5 bytes it begins at 5,
    // the end, and the record is empty.
    return std::vector<uint8_t>(b.begin() + std::min<size_t>(8, b.size()), b.end());
  }
};

TEST_F(StructuredForms, TheTextFormsNestWithTheirIndents) {
  // Members set on a Dictionary become its entries, as d.n does here, so saveStruct is taken from
  // the class and given d as its context. The Array s holds itself while it is saved, and clear()
  // takes it out of itself again afterwards.
  ProgramRun run = Run(
      u"var a = [1, 'a', []]; a.saveStruct('a');"
      u"var d = %['a' => 1]; d.n = %['c' => 2]; (Dictionary.saveStruct incontextof d)('d', 'wt');"
      u"[].saveStruct('ea'); var e = new Dictionary(); (Dictionary.saveStruct incontextof e)('ed');"
      u"var s = [1]; s.add(s); s.saveStruct('self'); s.clear(); [null, 1].saveStruct('null');"
      u"var r = [2.5, void, <% 01 ff %>, 'q\"\\n', function() {}]; r.saveStruct('r');");
  ASSERT_EQ(run.code, 0) << run.Err();
  // Nesting adds one space a level. The empty inner Array still takes two lines, with its closing
  // bracket at the indent of its opening line.
  EXPECT_EQ(TextFile(u"a"), "(const) [\n 1,\n \"a\",\n (const) [\n ]\n]");
  // Entries come in the order the Dictionary enumerates them.
  std::string d = TextFile(u"d");
  EXPECT_TRUE(d == "(const) %[\n \"a\" => 1,\n \"n\" => (const) %[\n  \"c\" => 2\n ]\n]" ||
              d == "(const) %[\n \"n\" => (const) %[\n  \"c\" => 2\n ],\n \"a\" => 1\n]")
      << d;
  EXPECT_EQ(TextFile(u"ea"), "(const) [\n]");
  EXPECT_EQ(TextFile(u"ed"), "(const) %[\n]");
  EXPECT_EQ(TextFile(u"self"), "(const) [\n 1,\n null /* object recursion detected */\n]");
  EXPECT_EQ(TextFile(u"null"), "(const) [\n null,\n 1\n]");
  std::string r = TextFile(u"r");
  // A real is written in hexadecimal so that it reads back exactly, with the decimal form in a
  // comment: 0x1.4 is 1 + 4/16 = 1.25, and p1 doubles it to 2.5. The rfind from position 0 is a
  // prefix test; the text that describes the function is left open.
  EXPECT_EQ(r.rfind("(const) [\n 0x1.4000000000000p1 /* 2.5 */,\n void,\n <% 01 FF %>,\n \"q\\\"\\n\",\n null /* (object) \"", 0),
            0u)
      << r;
  // The six characters are the closing quote, a space, the two that end the comment, the line
  // break and the bracket.
  EXPECT_EQ(r.substr(r.size() - 6), "\" */\n]") << r;
}

TEST_F(StructuredForms, BinaryFormsAndTheirReadBack) {
  // The self reference is saved first and only then set to void, which opens the cycle. The Array
  // b starts with two elements, so a count of 5 after the load shows that the old contents were
  // replaced and not added to.
  ProgramRun run = Run(
      u"var d = %[]; d.self = d; (Dictionary.saveStruct incontextof d)('self', 'b'); d.self = void;"
      u"var back = Dictionary.loadStruct('self'); log(typeof back.self); log(back.self === null);"
      u"var a = [1, 'x', %['k' => [void, 2.5]], <% 07 %>, -70000]; a.saveStruct('a', 'wb+');"
      u"var b = [9, 9]; var got = b.loadStruct('a'); log(got === b); log(b.count);"
      u"log(b[1] + ',' + b[2].k[1] + ',' + typeof b[2].k[0] + ',' + b[3][0] + ',' + b[4]);"
      u"[function() {}].saveStruct('f', 'b');");
  ASSERT_EQ(run.code, 0) << run.Err();
  // A null reference still has the type Object, hence the first two entries. The third shows that
  // loadStruct on an Array hands back that same Array.
  EXPECT_EQ(run.Log(), "Object|1|1|5|x,2.5,void,7,-70000");
  // The name takes two bytes a character, low byte first, so the four letters of "self" fill eight
  // bytes. The reference to itself ends up as the same last byte that the function leaves in the
  // record below, and it read back as null above.
  EXPECT_EQ(Record(u"self"), (std::vector<uint8_t>{0x81, 0xA4, 's', 0, 'e', 0, 'l', 0, 'f', 0, 0xC0}));
  EXPECT_EQ(Record(u"f"), (std::vector<uint8_t>{0x91, 0xC0}));
  // Reads and writes share one list of modes: saving 'self' is entry 0, loading it entry 1, and
  // saving 'a' entry 2.
  EXPECT_EQ(Files().modes[2], u"wb+") << "the mode is handed over unchanged";
}

TEST_F(StructuredForms, LoadStructRefusesWhatItCannotRead) {
  // A file with the right magic and no value after it: it gets past the magic check and fails on
  // what follows.
  Files().binary[u"magic"] = std::vector<uint8_t>(RXS::kStructuredMagic, RXS::kStructuredMagic + 8);
  Files().binary[u"short"] = {'K', 'B', 'A', 'D'};
  // Nine bytes, so this one is long enough to hold a magic and a value, and only the comparison of
  // the magic can refuse it.
  Files().binary[u"wrong"] = {'K', 'B', 'A', 'D', '1', '0', '1', 0, 0x90};
  std::vector<uint8_t> map(RXS::kStructuredMagic, RXS::kStructuredMagic + 8);
  // A record with one named entry, well formed in itself, that is loaded into an Array below.
  map.insert(map.end(), {0x81, 0xA1, 'a', 0, 0x01});
  Files().binary[u"map"] = map;
  std::vector<uint8_t> deep(RXS::kStructuredMagic, RXS::kStructuredMagic + 8);
  // 257 one-element Arrays, one inside the other, around a single 0.
  deep.insert(deep.end(), 257, 0x91);
  deep.push_back(0);
  Files().binary[u"deep"] = deep;
  std::vector<uint8_t> deepMap(RXS::kStructuredMagic, RXS::kStructuredMagic + 8);
  // The same depth built from Dictionaries: four bytes a level, for one entry named 'a' whose
  // value is the next level.
  for (int i = 0; i < 257; ++i) deepMap.insert(deepMap.end(), {0x81, 0xA1, 'a', 0});
  deepMap.push_back(0);
  Files().binary[u"deepMap"] = deepMap;
  ProgramRun run = Run(
      u"function tryLoad(o, name) { try { o.loadStruct(name); return 'read'; } catch (e) { return e.message; } }"
      u"function tryDictionary(d, name) { try { (Dictionary.loadStruct incontextof d)(name); return 'read'; } catch (e) { return e.message; } }"
      u"var a = [1, 2]; log(tryLoad(a, 'magic')); log(a.count);"
      u"a = [1, 2]; log(tryLoad(a, 'short')); log(tryLoad(a, 'wrong')); log(tryLoad(a, 'none')); log(a.count);"
      u"a = [1]; log(tryLoad(a, 'map')); log(a.count);"
      u"log(tryLoad(a, 'deep'));"
      u"var d = %['x' => 1]; log(tryDictionary(d, 'wrong')); log(d.x); log(tryDictionary(d, 'magic')); log(typeof d.x);"
      u"log(tryDictionary(d, 'deep')); log(tryDictionary(d, 'deepMap'));");
  ASSERT_EQ(run.code, 0) << run.Err();
  // The counts tell when the old contents go. With a short, wrong or absent file the Array keeps
  // its 2 elements and d.x stays 1; once the magic has matched, the target is emptied even if the
  // load then fails, giving 0 and undefined. The file 'deep' is a Read error for an Array but an
  // Invalid argument for a Dictionary, since its outermost value is of the wrong kind and is
  // refused before the depth matters.
  EXPECT_EQ(run.Log(),
            "Invalid argument|0|Invalid argument|Invalid argument|Invalid argument|2|Invalid argument|0|Read error|"
            "Invalid argument|1|Invalid argument|undefined|Invalid argument|Read error");
}

TEST_F(StructuredForms, AShortReadIsAReadErrorAndTheStreamStillCloses) {
  std::vector<uint8_t> bytes(RXS::kStructuredMagic, RXS::kStructuredMagic + 8);
  // Fifteen elements are announced and fifteen zeros follow, 24 bytes with the magic, so the
  // contents are complete and the error can only come from the read limit.
  bytes.push_back(0x9F);
  bytes.insert(bytes.end(), 15, 0x00);
  Files().binary[u"f"] = bytes;
  Files().readLimit = 8;
  ProgramRun run = Run(u"try { [].loadStruct('f'); } catch (e) { log(e.message); }");
  ASSERT_EQ(run.code, 0) << run.Err();
  EXPECT_EQ(run.Log(), "Read error");
}

// A stream whose size is far past what it holds: the reader refuses the size before it makes
// room for it.
class HugeStream : public RXS::BinaryStream {
 public:
  uint64_t Seek(int64_t, int) override { return position_; }
  uint32_t Read(void *buffer, uint32_t length) override {
    // Only a first read of at least 8 bytes gets anything, namely the magic; later reads return 0,
    // as at the end of a file.
    uint32_t n = position_ == 0 && length >= 8 ? 8 : 0;
    if (n) std::memcpy(buffer, RXS::kStructuredMagic, 8);
    position_ += n;
    return n;
  }
  uint32_t Write(const void *, uint32_t length) override { return length; }
  // 2 to the 40th bytes, a size that a reader must not try to allocate.
  uint64_t GetSize() override { return uint64_t(1) << 40; }
  void Destruct() override {
    // Balances the increment in the hook below, so that TearDown finds the count at 0. The object
    // then frees itself, which requires that it was made with new.
    --Files().open;
    delete this;
  }

 private:
  uint64_t position_ = 0;
};

TEST_F(StructuredForms, AFileLargerThanTheReadBudgetIsAReadError) {
  // Only BinaryRead is set; the installation replaces the hooks that SetUp put in place.
  RXS::tRXSStreamHooks hooks;
  hooks.BinaryRead = [](const RXS::tRXSString &, const RXS::tRXSString &) -> RXS::BinaryStream * {
    ++Files().open;
    return new HugeStream;
  };
  RXS::InstallStreamHooks(hooks);
  ProgramRun run = Run(u"try { [].loadStruct('huge'); } catch (e) { log(e.message); }");
  ASSERT_EQ(run.code, 0) << run.Err();
  EXPECT_EQ(run.Log(), "Read error");
}

// Nothing is opened, so nothing is emptied either.
TEST_F(StructuredForms, WithoutStreamsTheFileMembersAnswerInvalidArgument) {
  // TearDown removes the streams a second time, so the removal has to work when they are already
  // gone.
  RemoveMemoryStreams();
  ProgramRun run = Run(
      u"function t(f) { try { f(); return 'ok'; } catch (e) { return e.message; } }"
      u"var a = [1]; log(t(function() { a.save('x'); })); log(t(function() { a.load('x'); })); log(a.count);"
      u"log(t(function() { a.saveStruct('x', 'b'); })); log(t(function() { a.loadStruct('x'); })); log(a.count);"
      u"var d = %['k' => 1]; log(t(function() { (Dictionary.saveStruct incontextof d)('x'); })); log(t(function() { (Dictionary.loadStruct incontextof d)('x'); }));"
      u"log(typeof d.k);");
  ASSERT_EQ(run.code, 0) << run.Err();
  // The 1 after each pair of calls and the final Integer show that the failed loads left the Array
  // and the Dictionary as they were.
  EXPECT_EQ(run.Log(),
            "Invalid argument|Invalid argument|1|Invalid argument|Invalid argument|1|Invalid argument|"
            "Invalid argument|Integer");
}

TEST_F(StructuredForms, LinesSaveAndLoad) {
  // A carriage return with a line feed, either of them alone, and an empty line: the five lines a,
  // b, c, an empty one and d.
  Files().text[u"mixed"] = u"a\r\nb\rc\n\nd";
  // The last line feed ends a line and does not begin another, so this is two lines, x and an
  // empty one, not three.
  Files().text[u"two"] = u"x\n\n";
  Files().text[u"empty"] = u"";
  ProgramRun run = Run(
      u"var a = [1, 'a', void, 2.5, 'p\\nq', <% 01 %>]; log(a.save('s') === a);"
      u"var b = []; b.load('s'); log(b.count + ':' + b.join('|') + ':' + typeof b[0]);"
      u"log(b.load('mixed').join(','));"
      u"b.load('two'); log(b.count + ':' + b[1].length);"
      u"b.load('empty'); log(b.count);");
  ASSERT_EQ(run.code, 0) << run.Err();
  // Each element is followed by one line feed. A void and an octet leave an empty line, and the
  // line feed inside 'p\nq' is written as it is, so 6 saved elements come back as 7 lines, all of
  // them Strings.
  EXPECT_EQ(TextFile(u"s"), "1\na\n\n2.5\np\nq\n\n");
  EXPECT_EQ(run.Log(), "1|7:1|a||2.5|p|q|:String|a,b,c,,d|2:0|0");
}

TEST_F(StructuredForms, SplitJoinAndCopies) {
  // Each program logs what the row expects, joined by '|'. Splitting 'a,,b;c' at either character
  // of ',;' gives 4 parts, or 3 when the fourth argument drops empty ones. Both assign from itself
  // and assignStruct from a Dictionary end with a count of 0, because the target is emptied before
  // its source is read or refused.
  struct Row {
    const char *name;
    std::u16string source;
    const char *log;
  } rows[] = {
      {"split at a set", u"var a = []; a.split(',;', 'a,,b;c'); log(a.count + ':' + a.join('/'));"
                         u"a.split(',;', 'a,,b;c', void, true); log(a.count);", "4:a//b/c|3"},
      {"split of nothing", u"var a = [1]; a.split(',', ''); log(a.count + typeof a[0]);"
                           u"a.split(',', '', void, true); log(a.count); a.split('', 'abc'); log(a[0]);",
       "1String|0|abc"},
      {"split by a RegExp", u"var a = []; a.split(/,+/, 'a,,b'); log(a.join('-'));", "a-b"},
      {"join", u"var a = [1, void, 'x']; log(a.join('-')); log(a.join('-', void, true)); log([].join('-') == '');",
       "1--x|1-x|1"},
      {"join of an octet", u"try { [<% 01 %>].join(','); } catch (e) { log('refused'); }", "refused"},
      {"assign from a Dictionary", u"var a = [9]; a.assign(%['a' => 1]); log(a.join(','));", "a,1"},
      {"assign to itself", u"var a = [1, 2]; a.assign(a); log(a.count);", "0"},
      {"assign from an Array copies", u"var b = [1, [2]]; var a = []; a.assign(b); b[0] = 5; log(a[0] + ',' + (a[1] === b[1]));",
       "1,1"},
      {"assign reads the context part", u"var b = [1, 2], c = [7], a = []; a.assign(b incontextof c); log(a.join(','));"
                                         u"a.assignStruct(b incontextof c); log(a.join(','));", "7|7"},
      {"assign of a non-object", u"try { [].assign(1); } catch (e) { log(e.message); }",
       "Cannot convert the variable type ((int)1 to Object)"},
      {"assign of null", u"try { [].assign(null); } catch (e) { log(e.message); }", "Accessing to nullptr object"},
      {"assignStruct copies deeply", u"var f = function() {}; var b = [1, [2], %['k' => [3]], f]; b.add(b);"
                                     u"var a = []; a.assignStruct(b); b[1][0] = 7; b[2].k[0] = 8;"
                                     u"log(a[1][0] + ',' + a[2].k[0] + ',' + (a[3] === f) + ',' + (a[4] === null)); b.clear();",
       "2,3,1,1"},
      {"assignStruct of a Dictionary", u"var a = [1]; try { a.assignStruct(%[]); } catch (e) { log(e.message); } log(a.count);",
       "Specify a Dictionary object or an Array object|0"},
  };
  for (const Row &row : rows) {
    ProgramRun run = Run(row.source);
    // EXPECT, not ASSERT, so that one failing row does not hide the rows after it.
    EXPECT_EQ(run.code, 0) << row.name << ": " << run.Err();
    EXPECT_EQ(run.Log(), row.log) << row.name;
  }
}

// The fuzz seeds of the binary reader are what these programs' saveStruct writes; the seeds'
// bytes come from an independent Python writer (tools/make_rxs2_structured_seeds.py).
TEST_F(StructuredForms, OurWritesAreTheFuzzSeeds) {
  std::ifstream list(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/rxs2_structured_programs.txt");
  ASSERT_TRUE(list.good());
  std::string program;
  int i = 0;
  for (; std::getline(list, program); ++i) {
    // Room for "seed", the longest int with its sign (11 characters) and the ending zero.
    char seed[16];
    snprintf(seed, sizeof seed, "seed%02d", i);
    std::ifstream file(std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/rxs2_structured/" + seed, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. A seed file that cannot be opened gives an empty vector, which then fails the
    // comparison.
    std::vector<uint8_t> expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ProgramRun run = Run(RXS::tRXSString(program).ToU16());
    ASSERT_EQ(run.code, 0) << program << ": " << run.Err();
    // Every program in the list has to save to 'f'. The store is kept between runs, so a program
    // that saved elsewhere would be compared with the bytes of the one before it.
    EXPECT_EQ(Files().binary[u"f"], expected) << program;
  }
  // Without this count a list that had lost its last lines would still pass.
  EXPECT_EQ(i, 8) << "every seed has its program";
}

}  // namespace
