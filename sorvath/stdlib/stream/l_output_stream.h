// Text written into a file in one encoding: one conversion and one write per string, no
// byte-order mark, no line-end translation.
#pragma once

#include <memory>

#include "sorvath/objects/object.h"
#include "sorvath/text/l_pure_file.h"
#include "sorvath/text/l_string.h"

namespace Sorvath {

class LOutputStream : public Object {
 public:
  explicit LOutputStream(std::shared_ptr<LPureFile> file) : m_pFile(std::move(file)) {}
  ~LOutputStream() override;

  // The base writes UTF-8. The whole text goes in one write, also when it is empty.
  virtual void WriteString(const LString &text);
  LOutputStream &operator<<(const char32_t *text);
  // Decimal text, a minus sign for negatives.
  void WriteInteger(int64_t value) { WriteString(LString::IntegerOf(value, 0, 10)); }
  // Number text with at most nine fractional digits, never an exponent.
  void WriteNumber(double value) { WriteString(LString::NumberOf(0, false, value)); }

  const std::shared_ptr<LPureFile> &GetFile() const { return m_pFile; }

  // The stream File.outStream makes for an encoding name: "utf-8", "utf-16", "utf-32" exactly
  // (any other text, the empty text or null: the default, UTF-8).
  static std::shared_ptr<LOutputStream> Make(std::shared_ptr<LPureFile> file, const char32_t *encoding);

 protected:
  void WriteBytes(const void *bytes, uint64_t count);

 private:
  std::shared_ptr<LPureFile> m_pFile;
};

class LOutputUTF8Stream : public LOutputStream {
 public:
  using LOutputStream::LOutputStream;
  void WriteString(const LString &text) override;
};

// Two bytes a unit, low byte first; characters past U+FFFF as surrogate pairs.
class LOutputUTF16Stream : public LOutputStream {
 public:
  using LOutputStream::LOutputStream;
  void WriteString(const LString &text) override;
};

// Four bytes a character, lowest byte first.
class LOutputUTF32Stream : public LOutputStream {
 public:
  using LOutputStream::LOutputStream;
  void WriteString(const LString &text) override;
};

// The default encoding: UTF-8.
class LOutputStringStream : public LOutputStream {
 public:
  using LOutputStream::LOutputStream;
  void WriteString(const LString &text) override;
};

}  // namespace Sorvath
