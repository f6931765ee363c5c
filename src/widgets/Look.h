#pragma once

class QApplication;

// The program's look, set once at start-up: the Fusion style (the same on
// every desktop), DejaVu Sans from the font packages, and the palette of the
// pictures (navy, teal, white windows).
void ApplyLook(QApplication &app);
