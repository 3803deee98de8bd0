// The setup document: a record, written by an installer and extended by the game-file
// preparation, of the directories and files put on the device.
//   setup
//     directory path="save/data" created="1"     (paths relative to the enclosing directory)
//       file path="a.dat"                         (only the file name counts)
// Path comparisons fold ASCII letter case, and "/" and "\" separate alike.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class MGLSetupFileManager : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLSetupFileManager)

 public:
  MGLSetupFileManager() = default;
  MGLSetupFileManager(const MGLSetupFileManager &) = delete;
  MGLSetupFileManager &operator=(const MGLSetupFileManager &) = delete;

  // 0 when the document was read without error (the path is then kept), else the reader's
  // result.
  int32_t LoadSetupFile(const wchar_t *path);
  // 0 on success; 1 when no file could be opened or writing failed.
  int32_t SaveSetupFile(const wchar_t *path);
  // The "file" element of the path, or null; with create, missing "directory" and "file"
  // elements are added (the caller saves the document afterwards).
  SSystem::SXMLDocument *GetFileElement(const wchar_t *path, bool create);

  const SSystem::SString &GetPath() const { return path_; }
  SSystem::SXMLDocument &GetDocument() { return document_; }

 private:
  SSystem::SString path_;
  SSystem::SXMLDocument document_;
};

}  // namespace MovenaGL
