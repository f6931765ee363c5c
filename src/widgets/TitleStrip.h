#pragma once

#include <QWidget>

// The picture strip across the top of a borderless window: a stretched
// picture with the title in white bold type. The window is dragged by it.
class TitleStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TitleStrip(const QString &title = QString(), QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    void setPicture(const QString &pictureName); // a name of Pictures
    void setTitleAlignment(Qt::Alignment a);
    void setTitlePixelSize(int px);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_picture = QStringLiteral("strip");
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    int m_pixelSize = 20;
};
