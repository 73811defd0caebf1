#pragma once

namespace platform {

// The virtual-key code of an SDL key code (SDL_Keycode); 0 for keys the program
// has no code for.
int VirtualKeyFromSdl(int sdlKey);

}  // namespace platform
