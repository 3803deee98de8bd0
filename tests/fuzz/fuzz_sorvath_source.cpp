// fuzz-libs: ruxal_sorvath
// Bytes read as a Sorvath source file (either byte-order mark), then walked to the end by
// tokens, statement skips, comments and line reads, and every enclosed string unescaped.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sorvath/text/l_source_file.h"

namespace {

class BytesFile : public Sorvath::LPureFile {
 public:
  BytesFile(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
  bool ReadAll(Sorvath::LArrayBufStorage &out, std::uint64_t maxBytes) override {
    if (m_size > maxBytes) return false;
    out.assign(m_data, m_data + m_size);
    return true;
  }
  Sorvath::LString GetFullPath() const override { return Sorvath::LString(); }

 private:
  const std::uint8_t *m_data;
  std::size_t m_size;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  Sorvath::LSourceFile file;
  Check(file.ReadTextFile(std::make_shared<BytesFile>(data, size)));
  const std::uint64_t length = file.GetLength();
  Sorvath::LString token;
  while (file.NextToken(token) != Sorvath::LStringParser::tokenEnd) {
    Check(file.m_index <= length + 1);
    const char32_t c = token.IsEmpty() ? 0 : token[0];
    if (c == U'"' || c == U'\'') {
      Sorvath::LString body;
      file.NextEnclosedString(body, c, U"\r\n");
      Sorvath::LStringParser::UnescapeString(body.c_str(), body.GetLength());
    } else if (c == U'{') {
      file.PassStatement();
    }
  }
  file.m_index = 0;
  while (file.PassStatement() != 0) Check(file.m_index <= length + 1);
  file.m_index = 0;
  Sorvath::LString line;
  while (file.m_index < file.m_end) {
    const std::uint64_t before = file.m_index;
    file.NextLine(line);
    Check(file.m_index > before);
  }
  const Sorvath::LString escaped = Sorvath::LStringParser::EscapeString(file.c_str(), file.GetLength());
  const Sorvath::LString back = Sorvath::LStringParser::UnescapeString(escaped.c_str(), escaped.GetLength());
  Check(back.GetLength() <= length);
  return 0;
}
