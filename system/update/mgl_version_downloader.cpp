/*
 * Reads a published version list and picks the update packages whose condition holds for a given
 * version. SelectPackages makes one evaluation machine through the installed hooks, runs the
 * conditions in it and hands it back before returning. ReadPackageInfo sums up a single package.
 * Selected packages are pointers into the document, so the next LoadVersionList makes them
 * invalid.
 */
#include "system/update/mgl_version_downloader.h"

#include <cstdint>

#include "system/platform/trace.h"
#include "system/update/version_condition_hooks.h"

BSL_IMPLEMENT_RUNTIME_CLASS(MovenaGL::MGLVersionDownloader, "MovenaGL::MGLVersionDownloader", BSLObject)

namespace MovenaGL {

namespace {

using SSystem::SString;
using SSystem::SXMLDocument;

}  // namespace

int32_t MGLVersionDownloader::LoadVersionList(const wchar_t *path) {
  document_.Clear();
  return document_.ReadFile(path, &document_, 1);
}

int64_t MGLVersionDownloader::SelectPackages(SSystem::SPointerArray<SXMLDocument> &packages,
                                             int64_t version) {
  packages.SetLength(0);
  const SXMLDocument *versions = document_.FindElement(SXMLDocument::xmlTag, L"versions");
  if (versions == nullptr) return 0;
  const VersionConditionHooks *hooks = GetVersionConditionHooks();
  void *machine = hooks != nullptr && hooks->createMachine != nullptr ? hooks->createMachine(version)
                                                                      : nullptr;
  // No hooks, no createMachine entry and a null machine all end here. The trace is written once,
  // and only when the list holds a package.
  if (machine == nullptr) {
    for (uint32_t i = 0; i < versions->GetChildCount(); ++i) {
      if (IsXmlTag(versions->GetChildAt(i), L"package")) {
        SSystem::Trace("version list: package conditions cannot be evaluated (no Calmeth evaluator); "
              "no update package selected\n");
        break;
      }
    }
    return 0;
  }
  for (uint32_t i = 0; i < versions->GetChildCount(); ++i) {
    SXMLDocument *package = versions->GetChildAt(i);
    if (!IsXmlTag(package, L"package")) continue;
    // A package without a condition never applies.
    if (package->FindAttribute(L"condition") == nullptr) continue;
    SString condition = package->GetAttrString(L"condition", L"");
    const wchar_t *source = condition.GetWideCharArray();
    // Only 1 selects; a condition that is false and one that failed to evaluate both leave the
    // package out.
    if (hooks->evaluate(machine, source != nullptr ? source : L"") == 1) packages.Add(package);
  }
  if (hooks->destroyMachine != nullptr) hooks->destroyMachine(machine);
  return packages.GetLength();
}

int32_t MGLVersionDownloader::ReadPackageInfo(PackageInfo &info, const SXMLDocument *package) {
  // Reset first, so a null package gives empty info rather than that of an earlier call.
  info = PackageInfo();
  if (package == nullptr) return 0;
  info.version = package->GetAttrInteger(L"version", 0);
  info.displayName = package->GetAttrString(L"display_name");
  info.description = package->GetAttrString(L"description");
  for (uint32_t i = 0; i < package->GetChildCount(); ++i) {
    const SXMLDocument *file = package->GetChildAt(i);
    if (!IsXmlTag(file, L"file")) continue;
    ++info.fileCount;
    // The list comes over the network: a negative size is refused, and the total stops at the
    // largest count rather than wrap round to a small one.
    const int64_t size = file->GetAttrInteger(L"size", 0);
    // On this return info is partly filled: this file is counted, but its size is not added.
    if (size < 0) return 1;
    const uint64_t bytes = static_cast<uint64_t>(size);
    // Compared by subtraction because the sum itself could wrap: with 10 left below the maximum, a
    // size of 10 is added exactly and 11 gives the maximum.
    info.totalSize = info.totalSize > UINT64_MAX - bytes ? UINT64_MAX : info.totalSize + bytes;
  }
  return 0;
}

}  // namespace MovenaGL
