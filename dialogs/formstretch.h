#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QDialog;
class QWidget;

// Lets a tool dialog grow beyond its design size, which stays its least: the extra width and
// height go to the widgets anchored to both opposite edges of their parent (the list and the
// frames around it), and every anchored widget keeps its distance to the edges it is anchored
// to, as laid out at the design size. A widget left without an anchor keeps its place, or its
// distance to the bottom edge when it lies below the growing widget.
//
// The dialog's size is kept in the store's "Window" section, under the dialog's object name
// and "Size", when the dialog is hidden, and comes back when the next one is built.
class FormStretch : public QObject
{
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // dialog has its design size and its controls their design places; grows is the widget
    // that takes the extra room. The dialog becomes resizable, no smaller than its design size.
    FormStretch(QDialog &dialog, QWidget *grows);

    // Anchors a widget (a child of the dialog or of a frame in it) to edges of its parent.
    void anchor(QWidget *widget, int edges);
    // Gives every child widget of container that has no anchor yet the default one (above).
    void anchorOthers(QWidget *container);

    // The stored size of dialogs named name, or an empty size.
    static QSize storedSize(const QString &name);
    // Resizes the dialog to its stored size, no smaller than its design size, and centres it
    // where it was centred.
    void restoreSize();

    static QString sizeKey(const QString &name);

    // Called after every change of the dialog's size, once the widgets have their places.
    void setResized(std::function<void()> resized) { m_resized = std::move(resized); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Place
    {
        QRect design;
        QSize parentDesign;
        int edges;
    };
    void place(QWidget *widget, const Place &p) const;
    void placeChildren(QObject *parent) const;
    void saveSize() const;

    QDialog &m_dialog;
    QPointer<QWidget> m_grows;
    QSize m_designSize;
    QHash<QWidget *, Place> m_places;
    std::function<void()> m_resized;
};
