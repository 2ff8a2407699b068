/*
 * Names the Linux evdev key codes the tests send and expect, taken from linux/input-event-codes.h
 * as std::uint32_t constants so they pass to keyboard calls without casts.
 */
#pragma once

// The keys the tests type on Wayland keyboards and read back, by their Linux evdev codes.
#include <linux/input-event-codes.h>

#include <cstdint>

namespace EvdevKeys {

inline constexpr std::uint32_t kEscape = KEY_ESC;
inline constexpr std::uint32_t kEnter = KEY_ENTER;
inline constexpr std::uint32_t kUp = KEY_UP;
inline constexpr std::uint32_t kDown = KEY_DOWN;
inline constexpr std::uint32_t kInsert = KEY_INSERT;
inline constexpr std::uint32_t kCapsLock = KEY_CAPSLOCK;
inline constexpr std::uint32_t kNumLock = KEY_NUMLOCK;
// Each side of a modifier has its own code, so a test can tell which side was pressed.
inline constexpr std::uint32_t kLeftCtrl = KEY_LEFTCTRL;
inline constexpr std::uint32_t kRightCtrl = KEY_RIGHTCTRL;
inline constexpr std::uint32_t kLeftShift = KEY_LEFTSHIFT;
inline constexpr std::uint32_t kRightShift = KEY_RIGHTSHIFT;
inline constexpr std::uint32_t kLeftAlt = KEY_LEFTALT;
inline constexpr std::uint32_t kRightAlt = KEY_RIGHTALT;
// The Super keys use evdev's META codes, since evdev has no key named Super.
inline constexpr std::uint32_t kLeftSuper = KEY_LEFTMETA;
inline constexpr std::uint32_t kRightSuper = KEY_RIGHTMETA;
// Letters name physical key positions, not the character a layout gives them.
inline constexpr std::uint32_t kA = KEY_A;
inline constexpr std::uint32_t kB = KEY_B;
inline constexpr std::uint32_t kC = KEY_C;
inline constexpr std::uint32_t kK = KEY_K;
inline constexpr std::uint32_t kT = KEY_T;
inline constexpr std::uint32_t kV = KEY_V;
inline constexpr std::uint32_t kX = KEY_X;
inline constexpr std::uint32_t kY = KEY_Y;
inline constexpr std::uint32_t kDot = KEY_DOT;

} // namespace EvdevKeys
