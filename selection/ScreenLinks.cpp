/*
 * The start screen is whatever ShowFirstScreen of UI_SPLASH shows.
 */
#include "selection/ScreenLinks.h"

#include "frame/UI_SPLASH.h"

void ShowStartScreen() { ShowFirstScreen(); }
