// The system natives that answer with a record: the local time and the memory status, as an
// instance of the image's class of that name or a dynamic structure of that type name.
#include <ctime>

#include "base/bsl_sync_object.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/bvs_structure_interface.h"

namespace {

// Members are stored cut to 16 bits (the time) or 32 bits (the memory figures).
int32_t Low16(int64_t value) { return static_cast<int16_t>(value); }
int32_t Low32(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

struct Member {
  const wchar_t *name;
  int32_t value;
};

// An instance of the image's class of that name (else a dynamic structure), filled and pushed.
// A naked class gives its naked instance, whose members the program reads from naked memory.
const char *PushRecord(BVSContext &context, const wchar_t *name, const Member *members,
                       size_t count) {
  BVSStructureInterface *record = context.CreateStructureByName(name);
  BVSObject *object = record != nullptr ? record->GetStructureObject() : nullptr;
  if (object == nullptr) return BVSContext::ResultCode(1);
  for (size_t i = 0; i < count; ++i) record->SetMemberInteger(members[i].name, members[i].value);
  context.PushObject(object);
  return nullptr;
}

}  // namespace

const char *BVSContext::NativeGetLocalTime(BVSArray &list) {
  if (list.Elements().count != 0) return BVSMessage::kArgumentCount;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const Member members[] = {
      {L"nYear", Low16(local.tm_year + 1900)}, {L"nMonth", Low16(local.tm_mon + 1)},
      {L"nDay", Low16(local.tm_mday)},         {L"nWeek", Low16(local.tm_wday)},
      {L"nHour", Low16(local.tm_hour)},        {L"nMinute", Low16(local.tm_min)},
      {L"nSecond", Low16(local.tm_sec)},
  };
  return PushRecord(*this, L"Time", members, sizeof members / sizeof members[0]);
}

const char *BVSContext::NativeGetMemoryStatus(BVSArray &list) {
  if (list.Elements().count != 0) return BVSMessage::kArgumentCount;
  BSLMemoryStatus status{};
  BSLGetMemoryStatus(&status);
  // The virtual figures of this platform are the physical ones.
  const Member members[] = {
      {L"nTotalPhys", Low32(status.totalPhysical)},
      {L"nAvailPhys", Low32(status.availablePhysical)},
      {L"nTotalVirtual", Low32(status.totalPhysical)},
      {L"nAvailVirtual", Low32(status.availablePhysical)},
  };
  return PushRecord(*this, L"MemoryStatus", members, sizeof members / sizeof members[0]);
}
