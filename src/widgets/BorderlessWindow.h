#pragma once

#include <QDialog>
#include <QPoint>

#include <functional>

class QKeyEvent;
class QVBoxLayout;
class TitleStrip;

// Base of the program's windows: borderless, white, centred on the screen
// when shown, with a picture title strip, dragged by its own background (the
// strip or the frame, not by panels, grids or edits), and seeing every key
// before the focused control (key preview). Esc and Enter act only as the
// window's key preview says.
class BorderlessWindow : public QDialog
{
    Q_OBJECT
public:
    explicit BorderlessWindow(const QString &title = QString(), QWidget *parent = nullptr);
    ~BorderlessWindow() override;

    TitleStrip *titleStrip() const { return m_strip; }
    void setTitle(const QString &title);
    QString title() const;

    // Holds the window's content, below the title strip.
    QWidget *body() const { return m_body; }

    // Key preview: called for every key press meant for this window or any
    // of its controls, before the control sees it. Return true to swallow
    // the key. The default calls keyPreview (when set) and swallows nothing else.
    std::function<bool(QKeyEvent *)> keyPreview;

    // Whether a press at this point (window coordinates) drags the window.
    bool isDragPoint(const QPoint &pos) const;

protected:
    virtual bool previewKeyPress(QKeyEvent *event);

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Esc and Enter do nothing by themselves (no reject, no default button):
    // each window decides in its key preview what they do.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TitleStrip *m_strip;
    QWidget *m_body;
    bool m_dragging = false;
    QPoint m_dragOffset;
    bool m_centred = false;
};

// Centres a top-level window on the screen it is on (or the primary one).
void CentreOnScreen(QWidget *window);
