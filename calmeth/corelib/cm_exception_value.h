// An exception value: its class and message. Its script members come with the core
// library's "Exception" class; a script class derived from one keeps its own fields in the
// member table.
#pragma once

#include "calmeth/values/objects/cm_generic_object.h"

namespace Calmeth {

class CMParenthesis;

class CMExceptionValue : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMExceptionValue)

 public:
  CMExceptionValue(CMClass *cls, const wchar_t *message)
      : CMGenericObject(cls), message_(message) {}

  SSystem::SString &GetMessage() { return message_; }
  // Where it was made: the group being run and the index of its node.
  CMParenthesis *GetPositionGroup() const { return positionGroup_; }
  uint64_t GetPositionIndex() const { return positionIndex_; }
  void SetPosition(CMParenthesis *group, uint64_t index) {
    positionGroup_ = group;
    positionIndex_ = index;
  }

  // Every exception names itself "Exception", whatever class it was made with (its class
  // field keeps that): casts, dumps and saved records see that name.
  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  bool ToText(SSystem::SString &out) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  SSystem::SString message_;
  CMParenthesis *positionGroup_ = nullptr;
  uint64_t positionIndex_ = 0;
};

}  // namespace Calmeth
