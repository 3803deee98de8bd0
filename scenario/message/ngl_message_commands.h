// The handlers of the message processor's commands, in the order they are registered.
#pragma once

#include "scenario/object/ngl_epic_processor.h"

namespace SellundraGL {

int32_t CommandVoice(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandVoices(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandVoiceStop(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandVoiceSync(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsgWindowId(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsgShowWindow(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsgSetFace(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsgClearFace(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsgPause(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsgSync(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsg(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandMsgClear(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandEnableSkip(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandDisableSkip(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandKeepSkip(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandSceneSkip(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandBeginSelector(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandAddMenuItem(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);
int32_t CommandEndSelector(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command);

}  // namespace SellundraGL
