/*
 * Checks that SDL key codes turn into virtual keys, including numpad keys, keys with left and
 * right forms, and unknown keys.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "platform/SdlKeyMap.h"
#include "platform/VirtualKeys.h"

using namespace platform;

TEST(SdlKeyMap, TranslatesToVirtualKeys) {
    struct Case {
        int sdl, vk;
    } cases[] = {
        {SDLK_a, 'A'},           {SDLK_z, 'Z'},          {SDLK_5, '5'},           {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_F12, 0x7B},   {SDLK_F13, 0x7C},
        {SDLK_KP_7, VK_NUMPAD0 + 7}, {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_RSHIFT, VK_SHIFT}, {SDLK_LEFT, VK_LEFT},
        {SDLK_UNKNOWN, 0},
    };
    // SDLK_UNKNOWN and any other unmapped key give 0.
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.sdl), c.vk) << c.sdl;
}
