#pragma once

// The about window: the version data the build embedded in the program file.

#include "widgets/BorderlessWindow.h"

#include <QStringList>

class PictureButton;
class QLabel;

class TFSobre : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFSobre(QWidget *parent = nullptr);

    // Label1, Label4 ... Label11, top to bottom.
    QList<QLabel *> labels() const { return m_labels; }
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label11 = nullptr;
    PictureButton *BtnSair = nullptr;

    // Reads the program file (program folder + "/velmora") and fills the labels.
    void FormCreate();

    // The program file the window reads.
    static QString programFile();

protected:
    bool previewKeyPress(QKeyEvent *event) override;

private:
    QList<QLabel *> m_labels;
    QStringList m_lines;
};

void OpenAbout(QWidget *parent);
