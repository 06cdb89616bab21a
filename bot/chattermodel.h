#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>

class QItemSelectionModel;

// The users present in the room (the window's lstChatters), one row per user in order of
// arrival, under a one-column header that names the room. Beside the rows a hash of the names
// in any letter case answers "is this user listed" and "which rows are this user" at once, as
// a walk of the rows comparing without regard to case would; so a room of a hundred thousand
// costs no more per user than one of ten.
class ChatterModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ChatterModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString header() const { return m_header; }
    void setHeader(const QString &text);

    int count() const { return int(m_names.size()); }
    // 0-based; the empty text outside the rows.
    QString nameAt(int row) const;
    const QStringList &names() const { return m_names; }
    void clear();
    void append(const QString &name);
    void removeAt(int row);
    // Whether a row holds the name, letter case ignored.
    bool contains(const QString &name) const;
    // Removes every row that holds the name, letter case ignored; how many went.
    int removeName(const QString &name);

    // The selected user, shared by the logic and the view (which sets it as its own selection
    // model): one row at most, the current one.
    QItemSelectionModel *selectionModel() const { return m_selection; }
    // The row shown selected, -1 for none.
    int selectedRow() const;
    void setSelectedRow(int row);
    QString selectedName() const { return nameAt(selectedRow()); }

    // The name as the hash holds it: each character folded as the comparison without regard
    // to case folds it.
    static QString foldedName(const QString &name);

Q_SIGNALS:
    void selectedRowChanged(int row);

private:
    // The row of a serial number; rows keep their serials in ascending order.
    int rowOf(quint64 serial) const;
    void reportSelection();

    QString m_header;
    QStringList m_names;
    QList<quint64> m_serials;
    quint64 m_nextSerial = 0;
    // Folded name to the serials of its rows, ascending.
    QHash<QString, QList<quint64>> m_rowsByName;
    QItemSelectionModel *m_selection;
    int m_reportedRow = -1;
};
