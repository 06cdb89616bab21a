#pragma once

#include <QPointer>
#include <QTest>
#include <QWidget>

// A dialog under test, made by the rig and deleted with it (unless it deleted itself), with
// its controls found by objectName.
template<typename Dialog> class DialogRig
{
public:
    template<typename... Args>
    explicit DialogRig(Args &&...args)
        : dialog(new Dialog(std::forward<Args>(args)...))
    { }
    ~DialogRig() { delete dialog; }
    DialogRig(const DialogRig &) = delete;
    DialogRig &operator=(const DialogRig &) = delete;

    template<typename T> T *child(const char *name) const
    {
        return dialog->template findChild<T *>(QLatin1String(name));
    }

    // Shown and active, as the operator meets it.
    bool open()
    {
        dialog->show();
        dialog->activateWindow();
        return QTest::qWaitForWindowActive(dialog);
    }

    // The dialog has closed and deleted itself.
    bool gone()
    {
        return QTest::qWaitFor([this] { return dialog.isNull(); }, 2000);
    }

    QPointer<Dialog> dialog;
};

// A press and release of a mouse button in the middle of a widget; the widget may go in
// between (a button that closes its dialog).
inline void pressOn(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointer<QWidget> alive(widget);
    QTest::mousePress(widget, button, {}, widget->rect().center());
    if (alive)
        QTest::mouseRelease(widget, button, {}, widget->rect().center());
}
