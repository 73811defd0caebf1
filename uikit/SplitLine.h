#pragma once

// Splits `buffer` in place at `separator` into at most `maxFields` fields and returns
// how many there are. After maxFields - 1 separators the rest of the line is the last
// field; a carriage return or line feed ends the line. An empty buffer gives one field.
int SplitLine(char* buffer, char separator, char** fields, int maxFields);
