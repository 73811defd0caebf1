#pragma once
#include <string>

// The shared skin picture of a vehicle without a picture of its own, chosen by the vehicle
// type code ("RW", "TF", "TD", "TB", "MLRB", "MLTN") that `text` contains: the slot of the
// first code in that order, -1 when it has none. With `inParentheses` the code counts only
// as written in a model's item text, "(TB)".
int VehicleTypePictureSlot(const std::string& text, bool inParentheses);
