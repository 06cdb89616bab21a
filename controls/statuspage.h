#pragma once

#include <QFrame>

class Command;
class QLineEdit;

// The main window's status page (fStatus): the mode button (cmdMode) across its top, and under
// it four read-only boxes with their labels: txtMessageSent "Sent :" and txtMessageReceived
// "Received :" side by side, txtRoomChange "Last Room Change at :" and txtSentAt "Last Message
// Sent at :" as wide as the page. The boxes are light grey with bold Arial 8.25 points, text
// centred, and take no focus. A thin line runs along the page's top edge, and a short one down
// its left edge beside the mode button. It shows what it is given; the window fills it.
class StatusPage : public QFrame
{
    Q_OBJECT

public:
    explicit StatusPage(QWidget *parent = nullptr);

    Command *cmdMode() const { return m_cmdMode; }
    QLineEdit *txtMessageSent() const { return m_txtMessageSent; }
    QLineEdit *txtMessageReceived() const { return m_txtMessageReceived; }
    QLineEdit *txtRoomChange() const { return m_txtRoomChange; }
    QLineEdit *txtSentAt() const { return m_txtSentAt; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Command *m_cmdMode;
    QLineEdit *m_txtMessageSent;
    QLineEdit *m_txtMessageReceived;
    QLineEdit *m_txtRoomChange;
    QLineEdit *m_txtSentAt;
};
