#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Answers every message box that opens while it lives, from a zero-delay timer that runs in the
// box's own event loop, and keeps what each box showed.
class MessageBoxAnswerer : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxAnswerer()
    {
        m_poll.setInterval(0);
        connect(&m_poll, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
        m_poll.start();
    }

    const QList<Seen> &seen() const { return m_seen; }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_seen.append({ box->windowTitle(), box->text(), box->icon(), box->standardButtons() });
        // The first button closes it, whatever it is, so that no test hangs on a box.
        QAbstractButton *button = box->buttons().value(0);
        if (button)
            button->click();
        else
            box->reject();
    }

    QTimer m_poll;
    QList<Seen> m_seen;
};
