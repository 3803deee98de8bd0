// Writes the sample game's execution images, assembled instruction by instruction, until the
// compiler builds them from the Lindrel sources kept beside the sample game:
//
//   ruxal_sample_images OUTDIR
//
// writes OUTDIR/main.vkx (main.lin), OUTDIR/looping.vkx (variants/looping.lin) and
// OUTDIR/hung.vkx (variants/hung.lin). Each does what its source says.
#include <cstdio>
#include <string>
#include <vector>

#include "support/legacy_assembler.h"
#include "tools/common/tool_output_file.h"

namespace {

using runtime_test::Bytes;
using runtime_test::LegacyAssembler;
using BVSLegacy::kOpCallMember;
using BVSLegacy::kOpCreateVariable;
using BVSLegacy::kOpDiscard;
using BVSLegacy::kOpLoad;

// main.lin: Trace( "RuxalTez sample game: main runs" ) and Return 0.
LegacyAssembler Main() {
  LegacyAssembler code;
  code.EnterNamespace(u"main")
      .LoadString(u"RuxalTez sample game: main runs")
      .CallByName(0, 1, u"Trace")
      .Op(kOpDiscard)
      .LoadInt(0)
      .Return(0);
  return code;
}

// Sleep( milliseconds ) for ever, from the label on.
void SleepForEver(LegacyAssembler &code, const std::string &label, std::int32_t milliseconds) {
  code.Here(label).LoadInt(milliseconds).CallByName(0, 1, u"Sleep").Op(kOpDiscard).Jump(label);
}

// variants/looping.lin and variants/hung.lin: main mounts extra.kva, starts two threads that
// sleep for ever, then sleeps for ever itself; worker is the threads' function.
LegacyAssembler Looping(std::int32_t milliseconds) {
  LegacyAssembler code;
  code.EnterNamespace(u"main")
      .LoadString(u"extra.kva")
      .CallByName(0, 1, u"OpenToAddArchiveFile")
      .Op(kOpDiscard);
  for (const char16_t *name : {u"first", u"second"}) {
    // Thread <name>; <name>.BeginThread( "worker" )  (member 0 of Thread)
    code.Op(kOpCreateVariable).U8(BVSLegacy::kObjectStack).U8(BVSLegacy::kTypeByName).Name(u"Thread").Name(name);
    code.Op(kOpLoad).U8(BVSLegacy::kObjectStack).U8(BVSLegacy::kSelectName).Name(name);
    code.LoadString(u"worker");
    code.Op(kOpCallMember).U32(2).U32(0).U32(0).Op(kOpDiscard);
  }
  code.LoadString(u"RuxalTez sample game: threads started").CallByName(0, 1, u"Trace").Op(kOpDiscard);
  SleepForEver(code, "main loop", milliseconds);
  code.Here("worker").EnterNamespace(u"worker");
  SleepForEver(code, "worker loop", milliseconds);
  return code;
}

bool Write(const std::string &path, const Bytes &bytes) {
  std::string failed;
  if (tool_output::WriteWholeFile(path, bytes.data(), bytes.size(), failed)) return true;
  std::fprintf(stderr, "ruxal_sample_images: cannot write %s\n", failed.c_str());
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ruxal_sample_images OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  const LegacyAssembler looping = Looping(50), hung = Looping(5000);
  std::vector<LegacyAssembler::Function> functions(2);
  functions[0].name = u"main";
  functions[1].name = u"worker";
  functions[1].label = "worker";
  const bool written =
      Write(out + "/main.vkx", Main().Image({functions[0]})) &&
      Write(out + "/looping.vkx", looping.Image(functions)) &&
      Write(out + "/hung.vkx", hung.Image(functions));
  return written ? 0 : 1;
}
