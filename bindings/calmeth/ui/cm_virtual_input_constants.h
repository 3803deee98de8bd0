// The 120 integer constants of `VirtualInput`: virtual keys, context bits, devices, joysticks
// and the pad inputs of each pad kind.
#pragma once

#include "bindings/calmeth/cm_integer_constants.h"

namespace Calmeth {

// Numbers are unique only within a group: joyUp, xinputDPadUp and androidPadUp are all 0, so a
// button code means nothing without the kind of pad it came from. The key codes up to vkeyPlay
// equal the Windows virtual-key codes. Modifier bits sit above them, so one integer carries both:
// Shift with Return is 0x100000 | 13 = 0x10000D, from which vkeyCodeMask gives back 13 and
// vkeyContextMask gives 0x100000. The XInput list jumps from 9 to 12, so its values cannot be
// derived from the row position.
inline constexpr CMIntegerConstant kVirtualInputConstants[] = {
    {L"vkeyMouseLeft", 1}, {L"vkeyMouseRight", 2}, {L"vkeyMouseMiddle", 4}, {L"vkeyBack", 8}, {L"vkeyTab", 9},
    {L"vkeyReturn", 13}, {L"vkeyShift", 16}, {L"vkeyControl", 17}, {L"vkeyMenu", 18}, {L"vkeyPause", 19},
    {L"vkeyCapital", 20}, {L"vkeyEscape", 27}, {L"vkeySpace", 32}, {L"vkeyPageUp", 33}, {L"vkeyPageDown", 34},
    {L"vkeyEnd", 35}, {L"vkeyHome", 36}, {L"vkeyLeft", 37}, {L"vkeyUp", 38}, {L"vkeyRight", 39},
    {L"vkeyDown", 40}, {L"vkeyInsert", 45}, {L"vkeyDelete", 46}, {L"vkeyHelp", 47},
    {L"vkeyNumPad0", 96}, {L"vkeyNumPad1", 97}, {L"vkeyNumPad2", 98}, {L"vkeyNumPad3", 99},
    {L"vkeyNumPad4", 100}, {L"vkeyNumPad5", 101}, {L"vkeyNumPad6", 102}, {L"vkeyNumPad7", 103},
    {L"vkeyNumPad8", 104}, {L"vkeyNumPad9", 105}, {L"vkeyNumPadMultiply", 106}, {L"vkeyNumPadAdd", 107},
    {L"vkeyNumPadSeparator", 108}, {L"vkeyNumPadSubtract", 109}, {L"vkeyNumPadDecimal", 110},
    {L"vkeyNumPadDivide", 111}, {L"vkeyFunction1", 112}, {L"vkeyFunction2", 113}, {L"vkeyFunction3", 114},
    {L"vkeyFunction4", 115}, {L"vkeyFunction5", 116}, {L"vkeyFunction6", 117}, {L"vkeyFunction7", 118},
    {L"vkeyFunction8", 119}, {L"vkeyFunction9", 120}, {L"vkeyFunction10", 121}, {L"vkeyFunction11", 122},
    {L"vkeyFunction12", 123}, {L"vkeyNumLock", 144}, {L"vkeyScroll", 145}, {L"vkeyPlay", 250},
    {L"vkeyCodeMask", 0xFFFF}, {L"vkeyContextCapital", 0x10000}, {L"vkeyContextShift", 0x100000},
    {L"vkeyContextControl", 0x200000}, {L"vkeyContextMenu", 0x400000}, {L"vkeyContextMask", 0xFF0000},
    {L"deviceKeyboard", 0}, {L"deviceMouse", 1}, {L"deviceJoyStick", 2}, {L"deviceCommand", 3},
    {L"deviceSignal", 4},
    {L"joyStickId1", 0}, {L"joyStickId2", 1}, {L"joyStickXInput1", 2}, {L"joyStickXInput2", 3},
    {L"joyStickXInput3", 4}, {L"joyStickXInput4", 5}, {L"joyStickUser1", 6}, {L"joyStickUser2", 7},
    {L"joyStickUser3", 8}, {L"joyStickUser4", 9},
    {L"joyUp", 0}, {L"joyDown", 1}, {L"joyLeft", 2}, {L"joyRight", 3}, {L"joyButton1", 4}, {L"joyButton2", 5},
    {L"joyButton3", 6}, {L"joyButton4", 7}, {L"joyButton5", 8}, {L"joyButton6", 9}, {L"joyButton7", 10},
    {L"joyButton8", 11},
    {L"xinputDPadUp", 0}, {L"xinputDPadDown", 1}, {L"xinputDPadLeft", 2}, {L"xinputDPadRight", 3},
    {L"xinputStart", 4}, {L"xinputBack", 5}, {L"xinputLeftThumb", 6}, {L"xinputRightThumb", 7},
    {L"xinputLeftShoulder", 8}, {L"xinputRightShoulder", 9}, {L"xinputButtonA", 12}, {L"xinputButtonB", 13},
    {L"xinputButtonX", 14}, {L"xinputButtonY", 15}, {L"xinputLeftTrigger", 16}, {L"xinputRightTrigger", 17},
    {L"androidPadUp", 0}, {L"androidPadDown", 1}, {L"androidPadLeft", 2}, {L"androidPadRight", 3},
    {L"androidButtonA", 4}, {L"androidButtonB", 5}, {L"androidButtonC", 6}, {L"androidButtonX", 7},
    {L"androidButtonY", 8}, {L"androidButtonZ", 9}, {L"androidButtonL1", 10}, {L"androidButtonR1", 11},
    {L"androidButtonL2", 12}, {L"androidButtonR2", 13}, {L"androidButtonStart", 14},
    {L"androidButtonSelect", 15},
};
// Stops the build when a row is added or lost without the count being changed on purpose. It
// checks the number of rows only; a mistyped value or a repeated name passes unnoticed, so compare
// those by hand when editing the table.
static_assert(sizeof(kVirtualInputConstants) / sizeof(kVirtualInputConstants[0]) == 120);

}  // namespace Calmeth
