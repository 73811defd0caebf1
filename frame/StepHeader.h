#pragma once

class XDC;

// The road of an update in four steps, shown in the header strip (y 36 to 128) of every
// screen: the step's title beside the accent bar and four dots on the right, the steps
// done and the current one lit.
enum class UpdateStep : int { Start = 1, Vehicle = 2, Update = 3, Done = 4 };

// The step's title and dots over the header image already drawn.
void DrawStepHeader(XDC* dc, UpdateStep step);
// The title of a step as the header shows it.
const char* StepTitle(UpdateStep step);
