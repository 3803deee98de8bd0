/*
 * Translates file records in both directions, one group of fields at a time: a group is copied
 * only when the source's flag announces it, and the matching flag is set in the target. Both
 * functions clear the target's flags first, so a flag from an earlier use does not survive.
 * Attribute words are rebuilt from the permission bits plus the directory and hidden bits, which
 * are translated one by one; other bits are dropped.
 */
#include "bindings/sorvath/hosting/file_state_conversion.h"

namespace Sorvath {

namespace {

// The hidden bit in the engine's attribute word. Both directions use this one value, so hidden
// survives a round trip.
constexpr uint32_t kEngineHidden = 0x40000000u;

// The year is narrowed to int16_t, so years up to 32767 pass unchanged.
void DateOf(const SSystem::DateTime &from, LDateTime &to) {
  to.year = static_cast<int16_t>(from.year);
  to.month = static_cast<uint8_t>(from.month);
  to.day = static_cast<uint8_t>(from.day);
  to.week = static_cast<uint8_t>(from.dayOfWeek);
  to.hour = static_cast<uint8_t>(from.hour);
  to.minute = static_cast<uint8_t>(from.minute);
  to.second = static_cast<uint8_t>(from.second);
  to.msec = from.milliSecond;
}

// The year becomes unsigned here: -1 would come out as 65535.
void DateOf(const LDateTime &from, SSystem::DateTime &to) {
  to.year = static_cast<uint16_t>(from.year);
  to.month = from.month;
  to.day = from.day;
  to.dayOfWeek = from.week;
  to.hour = from.hour;
  to.minute = from.minute;
  to.second = from.second;
  to.milliSecond = from.msec;
}

}  // namespace

void FileStateOfStatus(const SSystem::FileStatus &status, LFileState &state) {
  state.fields = 0;
  if (status.flags & SSystem::FileStatusAttributes) {
    state.fields |= LFileState::stateHasAttribute;
    // Assigned, not or-ed, so attributes left in state from before are gone; the two tests below
    // then add to this fresh value.
    state.attributes = status.attributes & LFileState::attrPermissionMask;
    if (status.attributes & SSystem::FileAttributeDirectory) state.attributes |= LFileState::attrDirectory;
    if (status.attributes & kEngineHidden) state.attributes |= LFileState::attrHidden;
  }
  if (status.flags & SSystem::FileStatusSize) {
    state.fields |= LFileState::stateHasFileSize;
    state.fileSizeInBytes = status.size;
  }
  if (status.flags & SSystem::FileStatusLastAccessTime) {
    state.fields |= LFileState::stateHasAccessedDate;
    DateOf(status.lastAccessTime, state.dateAccessed);
  }
  if (status.flags & SSystem::FileStatusLastWriteTime) {
    state.fields |= LFileState::stateHasModifiedDate;
    DateOf(status.lastWriteTime, state.dateModified);
  }
  if (status.flags & SSystem::FileStatusCreationTime) {
    state.fields |= LFileState::stateHasCreatedDate;
    DateOf(status.creationTime, state.dateCreated);
  }
}

void StatusOfFileState(const LFileState &state, SSystem::FileStatus &status) {
  status.flags = 0;
  if (state.fields & LFileState::stateHasAttribute) {
    status.flags |= SSystem::FileStatusAttributes;
    status.attributes = state.attributes & LFileState::attrPermissionMask;
    if (state.attributes & LFileState::attrDirectory) status.attributes |= SSystem::FileAttributeDirectory;
    if (state.attributes & LFileState::attrHidden) status.attributes |= kEngineHidden;
  }
  if (state.fields & LFileState::stateHasFileSize) {
    status.flags |= SSystem::FileStatusSize;
    status.size = state.fileSizeInBytes;
  }
  if (state.fields & LFileState::stateHasModifiedDate) {
    status.flags |= SSystem::FileStatusLastWriteTime;
    DateOf(state.dateModified, status.lastWriteTime);
  }
  if (state.fields & LFileState::stateHasCreatedDate) {
    status.flags |= SSystem::FileStatusCreationTime;
    DateOf(state.dateCreated, status.creationTime);
  }
  if (state.fields & LFileState::stateHasAccessedDate) {
    status.flags |= SSystem::FileStatusLastAccessTime;
    DateOf(state.dateAccessed, status.lastAccessTime);
  }
}

}  // namespace Sorvath
