// Memory files through the RandomAccessFile methods, and a machine whose mask leaves the
// stream bases out: the derived classes are there but unusable, never a crash.
#include <string>

#include "bindings_fixture.h"

namespace CalmethBindingsTest {
namespace {

// Runs short script programs on a memory file and compares the text each one returns. The first
// test goes through the fixture's Run, so its rows share one machine. The second builds its own
// machine, because the mask has to be given when the machine is initialized.
class SmartBufferFiles : public ProgramTest {};

TEST_F(SmartBufferFiles, AMemoryFileReadsWritesAndPositions) {
  const std::string open = "SmartBufferFile f = new SmartBufferFile(); ";
  // Writing one byte at 20000 makes the length 20001, and the skipped byte at 19999 reads as 0,
  // hence "07". An expected text that starts with "!" stands for a raised exception's message.
  const std::string rows[][2] = {
      {"return \"\" + f.length() + \" \" + f.read() + \" [\" + f.readLine() + \"]\";", "0 -1 []"},
      {"f.writeInt(1); f.seek(0); return \"\" + f.readInt() + \" \" + f.length() + \" \" + f.getFilePointer();",
       "1 4 4"},
      {"f.seek(20000); f.writeByte(7); f.seek(19999); return \"\" + f.length() + \" \" + f.read() + f.read();",
       "20001 07"},
      {"for (int i = 0; i < 5; i++) f.write(i); f.setLength(2); f.seek(0); byte[] b = new byte[3]; "
       "return \"\" + f.length() + \" \" + f.read(b);",
       "2 2"},
      {"f.seek(-5); return f.getFilePointer();", "0"},
      {"f.printf(\"a\\nb\"); f.seek(0); return f.readLine() + f.readLine();", "ab"},
      {"OutputStream o = f.getOutputStream(); o.writeUTF(\"xy\"); o.flush(); f.seek(0); return f.readUTF();", "xy"},
      {"f.close(); return f.length();", "!this が RandomAccessFile ではありません"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(open + row[0]), row[1]) << row[0];
}

TEST(StreamBasesLeftOut, DerivedClassesFailWithoutCrashing) {
  // Declared before the machine, so it is destroyed after it.
  CalmethTest::SystemLocksHold locks;
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(0x02);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  ASSERT_NE(ctx->FindClass(L"SmartBufferFile"), nullptr);
  EXPECT_EQ(ctx->FindClass(L"RandomAccessFile"), nullptr);
  SSystem::SString source(L"SmartBufferFile f = new SmartBufferFile(); f.writeInt(1); return f.length();");
  Calmeth::CMScript *script = machine.CompileScript(ctx, source.GetWideCharArray(), L"program.cm");
  // Either outcome passes: no script at all, or a script with an exception left pending.
  EXPECT_TRUE(script == nullptr || ctx->GetPendingException() != nullptr);
  ctx->ClearPendingException();
  machine.TerminateThreads();
}

}  // namespace
}  // namespace CalmethBindingsTest
