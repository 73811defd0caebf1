/*
 * Splits a line in place by overwriting separators and the first line break with NUL bytes and
 * pointing the fields at what follows.
 */
#include "uikit/SplitLine.h"

int SplitLine(char* buffer, char separator, char** fields, int maxFields) {
    if (!buffer || !fields || maxFields <= 0) return 0;
    int count = 1;
    fields[0] = buffer;
    for (char* p = buffer; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            *p = '\0';
            break;
        }
        if (*p == separator && count < maxFields) {
            *p = '\0';
            fields[count++] = p + 1;
        }
    }
    return count;
}
