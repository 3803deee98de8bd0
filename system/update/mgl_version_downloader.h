// The version list published with the application: update packages, each with a condition on
// the installed version.
//   versions
//     package condition="version < 3" version="3" display_name="..." description="..."
//       file size="1024"
// Conditions are Calmeth expressions, evaluated through the hooks Calmeth installs
// (version_condition_hooks.h); without them nothing is selected.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/xml/s_xml_document.h"

namespace MovenaGL {

class MGLVersionDownloader : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLVersionDownloader)

 public:
  struct PackageInfo {
    int64_t version = 0;
    SSystem::SString displayName;
    SSystem::SString description;
    uint64_t fileCount = 0;
    uint64_t totalSize = 0;  // bytes
  };

  MGLVersionDownloader() = default;
  MGLVersionDownloader(const MGLVersionDownloader &) = delete;
  MGLVersionDownloader &operator=(const MGLVersionDownloader &) = delete;

  // Replaces the document; 0 when the list was read without error.
  int32_t LoadVersionList(const wchar_t *path);
  // The "package" elements (owned by the document) whose condition holds for the running
  // version, in document order; the array is emptied first. Returns their number.
  int64_t SelectPackages(SSystem::SPointerArray<SSystem::SXMLDocument> &packages, int64_t version);
  // Fills the description of a "package" element; 0, or 1 when a file's size is negative.
  // The total saturates at the largest 64-bit count.
  int32_t ReadPackageInfo(PackageInfo &info, const SSystem::SXMLDocument *package);

  SSystem::SXMLDocument &GetDocument() { return document_; }

 private:
  SSystem::SXMLDocument document_;
};

}  // namespace MovenaGL
