#pragma once
#include <cstdint>

// Whatever hears what a widget did: a screen. Widgets call OnCommand with their id (a
// list: the list's id), the event code and a parameter (a list: the list itself).
class UICommandTarget {
public:
    virtual ~UICommandTarget() = default;
    virtual int OnCommand(int id, int code, std::intptr_t param) = 0;
};
