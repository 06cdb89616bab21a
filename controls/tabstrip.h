#pragma once

#include <QTabBar>

// A tab strip whose captions wrap onto a second line, so that all its tabs fit a narrow column
// in full; the tabs share the strip's width. Each caption breaks at the blank nearest its middle.
class TabStrip : public QTabBar
{
    Q_OBJECT

public:
    explicit TabStrip(QWidget *parent = nullptr);

    // The two lines a caption is drawn on (one when it has no blank).
    static QStringList captionLines(const QString &caption);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent *event) override;
};
