/*
 * Codes are tried in table order, not by position in the text: "TB ... TF" gives 21, TF's slot.
 */
#include "frame/VehicleTypePicture.h"

int VehicleTypePictureSlot(const std::string& text, bool inParentheses) {
    static const struct {
        const char* code;
        int slot;
    } kPictures[] = {{"RW", 18}, {"TF", 21}, {"TD", 20}, {"TB", 19}, {"MLRB", 23}, {"MLTN", 22}};
    for (const auto& picture : kPictures) {
        const std::string marker = inParentheses ? "(" + std::string(picture.code) + ")" : picture.code;
        if (text.find(marker) != std::string::npos) return picture.slot;
    }
    return -1;
}
