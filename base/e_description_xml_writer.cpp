// Writing description trees as XML lines in the dialect the reader takes back: one line
// per element, comment and text node, indented with tabs, every character escaped so that
// it reads back unchanged.
#include <cstring>
#include <string>

#include "base/bsl_file_object.h"
#include "base/e_description.h"
#include "base/e_string.h"
#include "base/text_encoding.h"

namespace {

struct LineWriter {
  BSLFileObject* file;
  int encoding;

  // Encodes a whole line and writes it in one call. Lines that the encoding cannot take
  // (an unknown code) are not written at all.
  void Write(const EWideString& line) const {
    EString bytes;
    if (EString::StoreEncodedText(bytes, line, encoding) != nullptr) return;
    if (bytes.GetLength() != 0) file->Write(bytes.GetText(), bytes.GetLength());
  }
};

}  // namespace

int EDescription::WriteXML(BSLFileObject* file, int depth, int mode, std::uint32_t encoding) {
  if (file == nullptr) return 0;
  const int code = encoding > 4 ? -1 : static_cast<int>(encoding);
  const LineWriter out{file, code};

  EWideString indent;
  for (int i = 0; i < depth; ++i) indent += L'\t';

  if (mode == 2) {
    std::string decl = "<?xml version=\"1.0\" encoding=\"";
    static const char* const kNames[4] = {"shift_jis", "utf-8", "iso-2022-jp", "euc-jp"};
    if (encoding < 4) decl += kNames[encoding];
    decl += "\"?>\r\n";
    file->Write(decl.data(), decl.size());
    mode = 0;
  }
  const bool entityMode = mode == 0;

  if (tag_ == L"!--") {
    EWideString line(indent);
    line += L'<';
    line += contents_;
    line += L"\r\n";
    out.Write(line);
    if (children_.GetLength() != 0) {
      for (EDescription* child : children_) child->WriteXML(file, depth, mode, encoding);
      EWideString close(indent);
      close += L"</";
      close += tag_;
      close += L">\r\n";
      out.Write(close);
    }
    return 0;
  }

  if (tag_.IsEmpty()) {
    if (children_.GetLength() == 0) {
      EWideString escaped;
      escaped.EncodeEntityReferences(contents_, depth);
      EWideString line(indent);
      line += escaped;
      out.Write(line);
      out.Write(EWideString(L"\r\n"));
    } else {
      for (EDescription* child : children_) child->WriteXML(file, depth, mode, encoding);
    }
    return 0;
  }

  EWideString line(indent);
  line += L'<';
  line += tag_;
  const std::int64_t limit = 80 - static_cast<std::int64_t>(depth);
  for (const auto* entry : attributes_) {
    EWideString escaped;
    const EWideString* value = entry->GetValue();
    const EWideString empty;
    if (entityMode) {
      escaped.EncodeEntityReferences(value != nullptr ? *value : empty, -1);
    } else {
      escaped = value != nullptr ? *value : empty;
      escaped.EncodeEscapeSequence();
    }
    const std::int64_t width = static_cast<std::int64_t>(line.GetLength()) + escaped.GetLength() +
                               entry->GetTag().GetLength() + 4;
    if (width >= limit) {
      line += L"\r\n";
      out.Write(line);
      line = indent;
      line += L' ';
    }
    line += L' ';
    line += entry->GetTag();
    line += L"=\"";
    line += escaped;
    line += L'"';
  }

  if (children_.GetLength() == 0) {
    line += L"/>\r\n";
    out.Write(line);
    return 0;
  }
  const EDescription* only = children_.GetLength() == 1 ? children_.GetAt(0) : nullptr;
  if (only != nullptr && only->tag_.IsEmpty() && only->children_.GetLength() == 0) {
    bool singleLine = true;
    for (std::uint32_t i = 0; i < only->contents_.GetLength(); ++i) {
      const wchar_t c = only->contents_.GetText()[i];
      if (c == L'\n' || c == L'\r') singleLine = false;
    }
    if (singleLine) {
      EWideString escaped;
      escaped.EncodeEntityReferences(only->contents_, 0);
      line += L'>';
      line += escaped;
      line += L"</";
      line += tag_;
      line += L">\r\n";
      out.Write(line);
      return 0;
    }
  }
  line += L">\r\n";
  out.Write(line);
  for (EDescription* child : children_) child->WriteXML(file, depth + 1, mode, encoding);
  EWideString close(indent);
  close += L"</";
  close += tag_;
  close += L">\r\n";
  out.Write(close);
  return 0;
}
