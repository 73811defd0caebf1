#include "selection/ScreenLinks.h"

#include "frame/PlaceholderScreen.h"
#include "frame/UI_SPLASH.h"

void ShowUpdateScreen() { ShowPlaceholderScreen(); }

void ShowStartScreen() { ShowFirstScreen(); }
