#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The users present in the room (the window's lstChatters), one row per user in order of
// arrival, under a one-column header that names the room.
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

    // The row shown selected, -1 for none. The view and the logic both set it.
    int selectedRow() const { return m_selected; }
    void setSelectedRow(int row);
    QString selectedName() const { return nameAt(m_selected); }

Q_SIGNALS:
    void selectedRowChanged(int row);

private:
    QString m_header;
    QStringList m_names;
    int m_selected = -1;
};
