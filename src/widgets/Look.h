#pragma once

class QApplication;
class QLabel;
class QString;
class QWidget;

// The program's look, set once at start-up: the Fusion style (the same on
// every desktop), DejaVu Sans from the font packages, and the palette of the
// pictures (navy, teal, white windows).
void ApplyLook(QApplication &app);

// A label in the bold of the field captions and key hints.
QLabel *BoldLabel(const QString &text, QWidget *parent);
