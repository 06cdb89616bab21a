#pragma once

#include <QAbstractItemView>
#include <QPointer>
#include <QStringList>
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
    template<typename T> T *child(const QString &name) const
    {
        return dialog->template findChild<T *>(name);
    }

    // Shown and active, as the operator meets it.
    bool open()
    {
        dialog->show();
        return activated();
    }

    // Made the active window once shown (by show(), open() or the dialog's own call).
    bool activated()
    {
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

// What keeps a dialog from being a modeless tool window, of a fixed size or (AtLeastDesign, the
// training dialogs) shown at its design size and growing from it: not a tool window (in the task
// bar), a minimise or maximise button, a size that can change (that cannot grow, or not its least),
// no delete on close, modal. Empty when nothing does.
enum class ToolWindowSize { Fixed, AtLeastDesign };

inline QStringList toolWindowFaults(
    const QWidget *dialog, ToolWindowSize sizing = ToolWindowSize::Fixed)
{
    QStringList faults;
    if (!(dialog->windowFlags() & Qt::Tool))
        faults << QStringLiteral("not a tool window");
    if (dialog->windowFlags() & Qt::WindowMinimizeButtonHint)
        faults << QStringLiteral("a minimise button");
    if (dialog->windowFlags() & Qt::WindowMaximizeButtonHint)
        faults << QStringLiteral("a maximise button");
    if (sizing == ToolWindowSize::Fixed && dialog->minimumSize() != dialog->maximumSize())
        faults << QStringLiteral("not of a fixed size");
    if (sizing == ToolWindowSize::AtLeastDesign
        && (dialog->minimumSize() != dialog->size()
            || dialog->maximumSize() == dialog->minimumSize()))
        faults << QStringLiteral("not resizable from its design size");
    if (!dialog->testAttribute(Qt::WA_DeleteOnClose))
        faults << QStringLiteral("not deleted on close");
    if (dialog->isModal())
        faults << QStringLiteral("modal");
    return faults;
}

// A press and release of a mouse button in the middle of a widget; the widget may go in
// between (a button that closes its dialog).
inline void pressOn(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointer<QWidget> alive(widget);
    QTest::mousePress(widget, button, {}, widget->rect().center());
    if (alive)
        QTest::mouseRelease(widget, button, {}, widget->rect().center());
}

// A click on a row of a list or a tree, as the operator selects it.
inline void clickOnRow(QAbstractItemView *view, int row)
{
    const QRect place = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
}
