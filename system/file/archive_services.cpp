/*
 * Holds the process-wide archive entry points and archive key behind one shared mutex, each
 * created on first use.
 */
#include "system/file/archive_services.h"

#include <mutex>
#include <string>

namespace SSystem {

namespace {

std::mutex &ServicesMutex() {
  static std::mutex m;
  return m;
}

ArchiveServices &Services() {
  // Value-initialized, so each entry point is null until SetArchiveServices runs.
  static ArchiveServices services{};
  return services;
}

std::wstring &Key() {
  // Never deleted, so the text stays readable even while other static objects are destroyed at
  // exit.
  static auto *key = new std::wstring();
  return *key;
}

}  // namespace

void SetArchiveServices(const ArchiveServices &services) {
  std::lock_guard<std::mutex> lock(ServicesMutex());
  Services() = services;
}

ArchiveServices GetArchiveServices() {
  std::lock_guard<std::mutex> lock(ServicesMutex());
  return Services();
}

void SetArchiveKey(const wchar_t *key) {
  std::lock_guard<std::mutex> lock(ServicesMutex());
  Key() = key != nullptr ? key : L"";
}

const wchar_t *GetArchiveKey() {
  std::lock_guard<std::mutex> lock(ServicesMutex());
  return Key().c_str();  // set before start-up and not changed while files are read
}

}  // namespace SSystem
