// An instance of a naked class: one block of raw bytes laid out as the class's naked data
// area instead of a set of member objects. Compiled code reaches its bytes by address like any
// other buffer; it also answers the structure operations: its type name is its class's name,
// native code reads and writes its numeric members by name, and member-function calls resolve
// through the class information and the execution image.
#pragma once

#include <cstdint>

#include "lindrel/runtime/buffers/bvs_buffer.h"
#include "lindrel/runtime/structures/bvs_structure_interface.h"

class BVSBufferStructure : public BVSBuffer, public BVSStructureInterface {
  BSL_DECLARE_RUNTIME_CLASS(BVSBufferStructure)

 public:
  // The class is borrowed from the image; null gives a plain "Buffer".
  explicit BVSBufferStructure(BVSClassInfo *classInfo = nullptr);
  ~BVSBufferStructure() override;

  const wchar_t *GetTypeName() const override;
  const wchar_t *GetValueTypeName() override;
  BVSObject *IsTypeOf(const wchar_t *name) override;
  BVSObject *Duplicate() override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                const wchar_t *name) override;
  const char *GetMemberFunctionAt(BVSContextServices *context, MemberFunctionHandle *handle,
                                  int32_t functionIndex) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;
  const char *CastTo(CastResult *cast, const wchar_t *typeName) override;
  void Recycle(BVSContextServices *context) override;

  // Numeric members by name; they never fail visibly.
  BVSObject *GetStructureObject() override { return this; }
  int32_t GetMemberInteger(const wchar_t *name, int32_t defaultValue) override;
  double GetMemberReal(const wchar_t *name, double defaultValue) override;
  void SetMemberInteger(const wchar_t *name, int32_t value) override;
  void SetMemberReal(const wchar_t *name, double value) override;

  static const char kNoClassFunction[];    // "定義されていない構造体の関数を呼び出そうとしています"
  static const char kUndefinedCall[];      // "定義されていないメンバ関数の呼び出しです"
  static const char kNotCallable[];        // "呼び出せないメンバ関数です"
  static const char kUndefinedCast[];      // "未定義の型変換です"

 private:
  // The bytes of the named numeric member and its value code; null when there is none.
  void *LocateMember(const wchar_t *name, bool forWrite, int32_t *code);
};
