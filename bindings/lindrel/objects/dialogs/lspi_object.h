// The system objects a game creates by class name: a menu, a message box, a save/load dialog,
// a settings dialog, a font dialog and a movie player. Each is a dynamic structure whose member
// variables the game sets and reads, with a few member functions the engine answers (names
// compared without regard to ASCII case). Only the message box and the save/load dialog reach
// the host; the others answer and change nothing.
#pragma once

#include <cstdint>

#include "lindrel/runtime/structures/bvs_structure.h"

class BVSContext;

class LspiObject : public BVSStructure {
  BSL_DECLARE_RUNTIME_CLASS(LspiObject)

 public:
  LspiObject(const wchar_t *className, const wchar_t *const *memberNames, int32_t memberCount);
  ~LspiObject() override;

  // The engine member of a name (ASCII case folded), or -1.
  int32_t FindSystemMember(const wchar_t *name) const;
  // A new object of the same class with its initial members.
  virtual LspiObject *NewInstance() const = 0;
  // The class's member function of an index; pushes its result.
  virtual const char *InvokeSystemMember(BVSContextServices *context, int32_t index, ObjectList &arguments) = 0;

  void AddStringMember(const wchar_t *name, const wchar_t *text);
  void AddIntegerMember(const wchar_t *name, int64_t value);
  // A member's text when it is a String, else empty; an integer member's value, else fallback.
  EWideString StringMember(const wchar_t *name) const;
  int64_t IntegerMember(const wchar_t *name, int64_t fallback) const;

  BVSObject *Duplicate() override;
  const char *ResolveMemberFunction(BVSContextServices *context, int32_t *functionIndex,
                                    const wchar_t *name) override;
  const char *GetMemberFunction(BVSContextServices *context, MemberFunctionHandle *handle,
                                const wchar_t *name) override;
  const char *InvokeMemberFunction(BVSContextServices *context, int32_t functionIndex,
                                   ObjectList &arguments) override;

  const wchar_t *GetClassNameText() const { return className_; }

 protected:
  const wchar_t *className_;
  const wchar_t *const *memberNames_;
  int32_t memberCount_;
};

// A system object by class name (ASCII case folded), or a named sprite by its exact name
// (through the installed sprite factory), or null.
BVSObject *CreateSystemObject(BVSContextServices *context, const wchar_t *className);
// The script sprites' constructor of the named sprites ("EffectSprite", "TransitionSprite",
// ...); installed by them.
using NamedSpriteFactory = BVSObject *(*)(BVSContextServices *context, const wchar_t *className);
void InstallNamedSpriteFactory(NamedSpriteFactory factory);

// "WinMessageBox"."DoModal" on its own: the Windows button id for a group and the host's answer.
int32_t WindowsButtonIdOf(int32_t answer);
