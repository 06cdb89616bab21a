#pragma once

#include <QColor>
#include <QObject>

class QDialog;
class QLabel;
class QPoint;

// The help corner of a dialog's bottom row: a "?" box (lblHelp) and beside it the link
// "Need Help ?" (lblHelpTitle). The link turns blue under the mouse and black again over the
// dialog's own background; a click on it opens the help page (Product::helpFilePath).
class HelpLink : public QObject
{
    Q_OBJECT

public:
    static const QColor Hot; // &H00FF0000&, blue
    static const QColor Cold; // black

    // Places the corner on the dialog with the "?" box's top left corner at topLeft.
    HelpLink(QDialog &dialog, const QPoint &topLeft);

    QLabel *lblHelp() const { return m_lblHelp; }
    QLabel *lblHelpTitle() const { return m_lblHelpTitle; }

    // The help page that a click opens.
    static QString helpFilePath();

Q_SIGNALS:
    // Nothing could show the help page (no program for it): its path.
    void openFailed(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinkColour(const QColor &colour);
    void lblHelpTitle_Click();

    QDialog &m_dialog;
    QLabel *m_lblHelp;
    QLabel *m_lblHelpTitle;
};
