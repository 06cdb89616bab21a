#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Answers the message boxes that open while it lives, one step of its script per box, from a
// zero-delay timer that runs in the box's own event loop, and keeps what each box showed. A step
// may change the world before its button is pressed. A box beyond the script gets its escape
// button, so that no test hangs on a box that keeps coming back.
class MessageBoxScript : public QObject
{
public:
    struct Step
    {
        QMessageBox::StandardButton button;
        std::function<void()> before = {};
    };
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat textFormat;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
    };

    explicit MessageBoxScript(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_poll.setInterval(0);
        connect(&m_poll, &QTimer::timeout, this, &MessageBoxScript::answer);
        m_poll.start();
    }

    const QList<Seen> &seen() const { return m_seen; }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_seen.append({ box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
            box->textFormat(), box->standardButton(box->defaultButton()),
            box->standardButton(box->escapeButton()) });
        QAbstractButton *button = nullptr;
        if (m_next < m_steps.size()) {
            const Step &step = m_steps.at(m_next++);
            if (step.before)
                step.before();
            button = box->button(step.button);
        } else {
            button = box->escapeButton();
        }
        if (button)
            button->click();
        else
            box->reject();
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QTimer m_poll;
    QList<Seen> m_seen;
};
