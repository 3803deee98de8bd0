// Developer tool: OLBINN-codes standard input onto standard output with the media library's
// own coder, for fixtures that need coded bytes (tools/make_launcher_fixtures.sh).
#include <cstdio>
#include <vector>

#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbinn_encode_context.h"
#include "system/file/s_file_interface.h"

namespace {

class StandardOutput : public SSystem::SOutputStream {
 public:
  uint64_t Write(const void *data, uint64_t count) override {
    return std::fwrite(data, 1, count, stdout);
  }
};

}  // namespace

int main() {
  std::vector<char> input;
  char block[4096];
  for (size_t got; (got = std::fread(block, 1, sizeof block, stdin)) > 0;) input.insert(input.end(), block, block + got);
  // A read that failed is no end of the input: coding what came would pass off a part as the whole.
  if (std::ferror(stdin)) {
    std::fputs("olbinn_encode: cannot read the input\n", stderr);
    return 1;
  }
  StandardOutput out;
  OLBIN::MGLEncodeBitStream bits(16384);
  bits.AttachOutputStream(&out);
  OLBIN::MGLOLBINNEncodeContext encoder(&bits);
  if (encoder.PrepareToEncode() != 0 || encoder.Write(input.data(), input.size()) != input.size() ||
      encoder.Flush() != 0) {
    std::fputs("olbinn_encode: the coder failed\n", stderr);
    return 1;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("olbinn_encode: cannot write the coded bytes\n", stderr);
    return 1;
  }
  return 0;
}
