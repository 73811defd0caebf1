#pragma once

// The model list screen's card check: scans the removable drives into the global
// context, takes the first that holds "swversion/swversion.info" as the card (the first
// drive found when none holds it) and answers 1 when the chosen drive is removable,
// else 0 (no drive: m_selectedDrive is emptied).
int ModelListCardCheck();
