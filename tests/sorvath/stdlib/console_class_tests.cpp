// Console as scripts use it: output through the console's writer, input from a pipe or a
// terminal standing in for descriptor 0, and the terminal's raw mode over machines' lives.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/stdlib/console/console_device.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace {

using SorvathTest::RunScript;

// A pipe as the console's input; the write end stays open unless a case closes it.
class SorvathConsoleInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(m_fds), 0);
    Sorvath::SetConsoleDescriptor(m_fds[0]);
  }
  // The console goes back to descriptor 0 before the pipe is closed, so it is never left pointing
  // at a closed descriptor. The write end is closed only if CloseInput has not done so.
  void TearDown() override {
    Sorvath::SetConsoleDescriptor(0);
    close(m_fds[0]);
    if (m_fds[1] >= 0) close(m_fds[1]);
  }
  // Call this before RunScript: nothing drains the pipe until the script reads, so a text larger
  // than the pipe's capacity would block here.
  void Feed(const std::string &bytes) {
    ASSERT_EQ(write(m_fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseInput() {
    close(m_fds[1]);
    // The -1 tells TearDown that this end is gone; closing the number twice could hit an unrelated
    // descriptor that has reused it.
    m_fds[1] = -1;
  }

  int m_fds[2] = {-1, -1};
};

// Printing null adds nothing to the output, and putchar keeps the low byte: 256 + 66 is 322, which
// comes out as 66, "B".
TEST(SorvathConsole, PrintWritesTheTextAsItIsAndPutcharOneByte) {
  const auto ran = RunScript(
      "Console.print(\"first line\\n\"); Console.print(\"二行目\\n\");"
      "Console.print(\"\" + 42); Console.print(null); Console.putchar(65); Console.putchar(256 + 66);");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "first line\n\xE4\xBA\x8C\xE8\xA1\x8C\xE7\x9B\xAE\n42AB");
}

// With the pipe open but empty, both calls must return without waiting. Once "x" is fed, kbhit
// gives 1 and leaves the key for getch, which gives 120.
TEST_F(SorvathConsoleInput, NothingWaitingGivesFalseAndZeroAtOnce) {
  const auto ran = RunScript("Console.print(\"\" + Console.kbhit() + \",\" + Console.getch());");
  EXPECT_EQ(ran.out, "0,0") << ran.AllErrors();
  Feed("x");
  const auto keyed = RunScript("Console.print(\"\" + Console.kbhit() + \",\" + Console.getch());");
  EXPECT_EQ(keyed.out, "1,120") << keyed.AllErrors();
}

TEST_F(SorvathConsoleInput, InputEndsWithTheLineEndAndDropsZeroBytes) {
  // The explicit length 5 keeps the zero byte, where a plain C string would stop after "ab".
  // Either "\r" or "\n" ends a line and stays in the result. The second length is 3 because "d",
  // the two-byte "é" and "\n" count as characters, not bytes.
  Feed(std::string("ab\0c\r", 5) + "d\xC3\xA9\n");
  const auto ran = RunScript(
      "String a = Console.input(); String b = Console.input();"
      "Console.print(\"[\" + a + \"][\" + b + \"]\" + b.length());");
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "[abc\r][d\xC3\xA9\n]3");
}

// Without the end seen, the wait would poll a readable descriptor for ever.
TEST_F(SorvathConsoleInput, TheEndOfInputEndsTheLineWithWhatCame) {
  // There is no line end in the text, so only the closed write end can finish the first input; the
  // second finds nothing and gives an empty string.
  Feed("tail");
  CloseInput();
  const auto ran = RunScript(
      "String a = Console.input(); String b = Console.input();"
      "Console.print(\"[\" + a + \"][\" + b + \"]\");",
      "script.sv", 10000);
  EXPECT_EQ(ran.exitCode, 0) << ran.AllErrors();
  EXPECT_EQ(ran.out, "[tail][]");
}

// Raw here means that line-by-line input (ICANON) is off; the other terminal flags are not looked
// at.
bool IsRaw(int fd) {
  termios now{};
  EXPECT_EQ(tcgetattr(fd, &now), 0);
  return (now.c_lflag & ICANON) == 0;
}

Sorvath::LObjPtr NewMachine() {
  Sorvath::LObjPtr holder = Sorvath::LObjPtr::Adopt(new Sorvath::LVirtualMachine());
  static_cast<Sorvath::LVirtualMachine *>(holder.Get())->Initialize();
  return holder;
}

// ReleaseAll needs the machine alive, so it comes before the holder lets go of it.
void Drop(Sorvath::LObjPtr &machine) {
  static_cast<Sorvath::LVirtualMachine *>(machine.Get())->ReleaseAll();
  machine = Sorvath::LObjPtr();
}

// The terminal must be set as the console before the first machine starts, since starting a
// machine is what switches it to raw. Dropping the first while the second lives must change
// nothing; only the last one's end restores the mode.
TEST(SorvathConsole, ATerminalIsRawWhileAnyMachineLivesInAnyOrder) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_FALSE(IsRaw(slave));
  Sorvath::SetConsoleDescriptor(slave);
  Sorvath::LObjPtr first = NewMachine();
  EXPECT_TRUE(IsRaw(slave));
  Sorvath::LObjPtr second = NewMachine();
  Drop(first);
  EXPECT_TRUE(IsRaw(slave)) << "the first machine's end restored the terminal under the second";
  Drop(second);
  EXPECT_FALSE(IsRaw(slave));
  Sorvath::SetConsoleDescriptor(0);
  close(slave);
  close(master);
}

}  // namespace
