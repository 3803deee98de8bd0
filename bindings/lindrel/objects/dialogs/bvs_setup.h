// The script's "Setup": the installer and launcher operations of the engine's games. On this
// platform a fixed subset works (digests and checksums, font lists, message boxes, a filtered
// environment, folders, opening URLs); every other operation is accepted by name, logged and
// refused with a script error.
#pragma once

#include <cstdint>
#include <string>

#include "lindrel/runtime/objects/bvs_object.h"

class BVSSetup : public BVSObject {
  BSL_DECLARE_RUNTIME_CLASS(BVSSetup)

 public:
  static constexpr int32_t kMemberCount = 58;

  BVSSetup();
  ~BVSSetup() override;

  // The member-name table (exact comparison).
  static int32_t FindMember(const wchar_t *name);
  static const wchar_t *MemberName(int32_t index);

  // Digests of bytes, as the members compute them.
  static uint32_t CalcCRC32(const uint8_t *bytes, size_t length, uint32_t crc = 0xFFFFFFFFu);
  static uint32_t FinishCRC32(uint32_t crc) { return ~crc; }
  static uint32_t CheckSum32(const uint8_t *bytes, size_t length, uint32_t sum = 0, uint64_t position = 0);
  // The source text of an MD5 digest text made by MakeMD5Digest (the archive reader asks);
  // empty when unknown.
  static std::wstring FindMD5SourceText(const wchar_t *digestText);

  const wchar_t *GetTypeName() const override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *Assign(BVSContextServices *context, BVSObject *source) override;
  const char *UnaryOperation(BVSContextServices *context, uint32_t code) override;
  const char *BinaryOperation(BVSContextServices *context, uint32_t code, BVSObject *operand) override;
  const char *Compare(BVSContextServices *context, int32_t *truth, uint32_t code, BVSObject *operand) override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *Serialize(BSLFileObject *file, BVSContextServices *context) override;
  const char *Deserialize(BSLFileObject *file, BVSContextServices *context) override;
};
