// The class objects of the window, dialog and media bindings, for the maker table.
#pragma once

#include "bindings/calmeth/media/cm_window_class.h"
#include "bindings/calmeth/media/cm_dialog_class.h"
#include "bindings/calmeth/media/cm_sound_player_class.h"
#include "bindings/calmeth/media/cm_audio_player_class.h"
#include "bindings/calmeth/media/cm_media_optional_info.h"
#include "bindings/calmeth/media/cm_media_stream_classes.h"
