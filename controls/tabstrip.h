#pragma once

#include <QTabBar>

// A tab strip whose captions wrap onto a second line when they do not fit the strip on one, so
// that all its tabs fit a narrow column in full; the tabs share the strip's width. Each caption
// breaks at the blank nearest its middle.
class TabStrip : public QTabBar
{
    Q_OBJECT

public:
    explicit TabStrip(QWidget *parent = nullptr);

    // The two lines a caption is drawn on (one when it has no blank).
    static QStringList captionLines(const QString &caption);

    // The least width at which every caption fits on one line.
    int oneLineWidth() const;
    // Whether the captions are drawn on one line at the strip's width.
    bool oneLine() const { return width() >= oneLineWidth(); }

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    // One line or two, as the width allows.
    void followWidth();
    // The captions as drawn: on one line, or broken onto two.
    QStringList shownLines(const QString &caption) const;

    bool m_oneLine = false;
};
