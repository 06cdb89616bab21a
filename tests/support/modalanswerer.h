#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the modal boxes that open while it lives (message boxes, input boxes, any modal
// dialog), one step of its script per box, from a zero-delay timer that runs in the box's own
// event loop, and keeps what each box showed. A box beyond the script gets `beyond`: by default
// a message box's escape button (else its first button) and a rejection for anything else, so
// that no test hangs on a box that keeps coming back.
//
// Made with `once()` it deals with the next modal box, or the next pop-up menu, alone and
// then watches no more: a second box stays open for the test to see.
class ModalAnswerer : public QObject
{
public:
    enum class Watch { ModalBoxes, PopupMenus };

    struct Seen
    {
        QString title;
        QString text; // a message box's text, an input box's prompt
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat textFormat = Qt::AutoText;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
        QString proposed; // an input box's proposed answer
        QString className; // the box's class, as its meta-object names it
        QString objectName;
        QWidget *owner = nullptr; // the box's parent widget
        QStringList entries; // a pop-up menu's captions, "-" for a separator
    };
    using Step = std::function<void(QWidget *modal)>;

    // Presses a message box's button, after `before` has changed the world.
    static Step press(QMessageBox::StandardButton button, std::function<void()> before = {})
    {
        return [button, before](QWidget *modal) {
            if (before)
                before();
            auto *box = qobject_cast<QMessageBox *>(modal);
            QAbstractButton *pressed = box ? box->button(button) : nullptr;
            if (pressed)
                pressed->click();
            else
                reject(modal);
        };
    }
    // Presses a message box's first button, whatever it is.
    static Step pressFirst()
    {
        return [](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QAbstractButton *first = box ? box->buttons().value(0) : nullptr;
            if (first)
                first->click();
            else
                reject(modal);
        };
    }
    // Answers an input box with a text, or cancels it when the text is null.
    static Step type(const QString &answer)
    {
        return [answer](QWidget *modal) {
            auto *box = qobject_cast<QInputDialog *>(modal);
            if (!box || answer.isNull()) {
                reject(modal);
                return;
            }
            box->setTextValue(answer);
            box->accept();
        };
    }
    // Closes the box or the menu, after `before` has looked at it.
    static Step close(std::function<void(QWidget *modal)> before = {})
    {
        return [before](QWidget *modal) {
            if (before)
                before(modal);
            modal->close();
        };
    }

    explicit ModalAnswerer(QList<Step> steps = {}, Step beyond = {})
        : m_steps(std::move(steps))
        , m_beyond(std::move(beyond))
    {
        m_poll.setInterval(0);
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswerer::answer);
        m_poll.start();
    }

    // Deals with the next modal box or pop-up menu by `step`, and with nothing after it.
    static std::unique_ptr<ModalAnswerer> once(Step step, Watch watch = Watch::ModalBoxes)
    {
        auto answerer = std::make_unique<ModalAnswerer>(QList<Step> { std::move(step) });
        answerer->m_watch = watch;
        answerer->m_once = true;
        return answerer;
    }

    const QList<Seen> &seen() const { return m_seen; }

private:
    static void reject(QWidget *modal)
    {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    void answer()
    {
        QWidget *modal = m_watch == Watch::ModalBoxes ? QApplication::activeModalWidget()
                                                      : QApplication::activePopupWidget();
        if (!modal || !modal->isVisible())
            return;
        Seen seen;
        seen.title = modal->windowTitle();
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.objectName = modal->objectName();
        seen.owner = modal->parentWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.textFormat = box->textFormat();
            seen.defaultButton = box->standardButton(box->defaultButton());
            seen.escapeButton = box->standardButton(box->escapeButton());
        } else if (auto *input = qobject_cast<QInputDialog *>(modal)) {
            seen.text = input->labelText();
            seen.proposed = input->textValue();
        } else if (auto *menu = qobject_cast<QMenu *>(modal)) {
            for (const QAction *action : menu->actions())
                seen.entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        m_seen.append(seen);
        if (m_once)
            m_poll.stop();
        if (m_next < m_steps.size()) {
            m_steps.at(m_next++)(modal);
        } else if (m_beyond) {
            m_beyond(modal);
        } else {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QAbstractButton *escape = box ? box->escapeButton() : nullptr;
            if (escape)
                escape->click();
            else
                pressFirst()(modal);
        }
    }

    QList<Step> m_steps;
    Step m_beyond;
    Watch m_watch = Watch::ModalBoxes;
    bool m_once = false;
    qsizetype m_next = 0;
    QTimer m_poll;
    QList<Seen> m_seen;
};
