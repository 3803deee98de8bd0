// The class objects of the window, dialog and media bindings, for the maker table.
#pragma once

#include "bindings/calmeth/media/cm_window_class.h"
#include "bindings/calmeth/media/cm_dialog_class.h"
