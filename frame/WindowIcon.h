#pragma once
#include "platform/WindowHost.h"

// The program's window icon, 32 x 32: the letter N on the program's dark blue.
platform::WindowIcon MakeWindowIcon();
