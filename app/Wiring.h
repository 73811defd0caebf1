#pragma once
#include "frame/CTelvio_App.h"

// The one place where the executable wires the libraries together. A lower library
// that must reach an upper one declares a hook (a std::function, or a plain function
// pointer for the oldest ones) and a Set function; only this file calls them, once at
// start-up before any window or worker exists. Returns the services the application
// object runs during start-up.
CTelvio_App::Services InstallHooks();
