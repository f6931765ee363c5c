#pragma once

#include <QWidget>

class QLabel;

// A picture used as a button, with its caption above and its key hint below
// ("Novo" / picture / "F2"). Hand cursor; clicked on a left-button release
// over the picture.
class PictureButton : public QWidget
{
    Q_OBJECT
public:
    PictureButton(const QString &caption, const QString &pictureName, const QString &hint = QString(),
                  QWidget *parent = nullptr);

    QString caption() const;
    QString hint() const;
    void setCaption(const QString &caption);
    void setHint(const QString &hint);
    void setPicture(const QString &pictureName, int size = 40);
    // The hover text of the picture.
    void setToolTipText(const QString &text);

    // Simulates a click (keyboard shortcuts call it).
    void click();

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_caption;
    QLabel *m_picture;
    QLabel *m_hint;
    QString m_pictureName;
    int m_size = 40;
    bool m_pressed = false;
};
