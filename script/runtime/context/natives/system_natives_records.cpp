// The system natives that answer with a record: the local time and the memory status, as an
// instance of the image's class of that name or a dynamic structure of that type name.
#include <ctime>

#include "base/bsl_sync_object.h"
#include "script/runtime/context/bvs_context.h"
#include "script/runtime/structures/bvs_structure.h"

namespace {

// Members are stored cut to 16 bits (the time) or 32 bits (the memory figures).
int32_t Low16(int64_t value) { return static_cast<int16_t>(value); }
int32_t Low32(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

const char *BVSContext::NativeGetLocalTime(BVSArray &list) {
  if (list.Elements().count != 0) return BVSMessage::kArgumentCount;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  BVSStructure *record = CreateStructureOrEmpty(L"Time");
  if (record == nullptr) return ResultCode(1);
  record->SetMemberInteger(L"nYear", Low16(local.tm_year + 1900));
  record->SetMemberInteger(L"nMonth", Low16(local.tm_mon + 1));
  record->SetMemberInteger(L"nDay", Low16(local.tm_mday));
  record->SetMemberInteger(L"nWeek", Low16(local.tm_wday));
  record->SetMemberInteger(L"nHour", Low16(local.tm_hour));
  record->SetMemberInteger(L"nMinute", Low16(local.tm_min));
  record->SetMemberInteger(L"nSecond", Low16(local.tm_sec));
  PushObject(record);
  return nullptr;
}

const char *BVSContext::NativeGetMemoryStatus(BVSArray &list) {
  if (list.Elements().count != 0) return BVSMessage::kArgumentCount;
  BSLMemoryStatus status{};
  BSLGetMemoryStatus(&status);
  BVSStructure *record = CreateStructureOrEmpty(L"MemoryStatus");
  if (record == nullptr) return ResultCode(1);
  // The virtual figures of this platform are the physical ones.
  record->SetMemberInteger(L"nTotalPhys", Low32(status.totalPhysical));
  record->SetMemberInteger(L"nAvailPhys", Low32(status.availablePhysical));
  record->SetMemberInteger(L"nTotalVirtual", Low32(status.totalPhysical));
  record->SetMemberInteger(L"nAvailVirtual", Low32(status.availablePhysical));
  PushObject(record);
  return nullptr;
}
