#pragma once

#include "dialogs/formparts.h"
#include "training/suggestions.h"

#include <QStringList>

#include <functional>

class Command;
class FormStretch;
class HelpLink;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class TrainingStore;
class TrainingTableModel;

// The messages the bot had no answer for: the operator writes a response to each and trains the
// answered ones into the live training table. For the selected message it suggests up to three
// responses of the most similar trained messages; a click on one puts it into the response box.
// Modeless; it deletes itself when it closes, and every close writes the training file.
class frmUnAns : public ToolDialog
{
    Q_OBJECT

public:
    // The most lines of UnAns.dat that the list shows (the file's own bound); the lines behind
    // them stay in the file for a later round.
    static constexpr int MaxListedLines = 20000;
    static constexpr int SuggestionCount = 3;

    // A view of store's training table, through the store's table model.
    explicit frmUnAns(TrainingStore &store, QWidget *parent = nullptr);

    // What the bot would answer to a message today, empty for none. With it, a message that
    // the training answers by now says so instead of showing suggestions.
    void setLookup(std::function<QString(const QString &)> lookup);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Larger than the design size, the list takes the extra room; the size is kept.
    void makeResizable();
    void fitColumns();

    QString rowText(int row, int column) const;
    int selectedRow() const;
    void showSuggestions();

    void lstUnAns_Click();
    void cmdSave_MouseDown();
    // Train.
    void cmdClose_MouseDown();

    TrainingStore &m_store;
    TrainingTableModel &m_table;
    QGroupBox *m_fUnAns;
    QStandardItemModel *m_rows;
    MessageList *m_lstUnAns;
    QGroupBox *m_fEdit;
    QLineEdit *m_txtMessage;
    QLineEdit *m_txtResponse1;
    Command *m_cmdSave;
    QGroupBox *m_fSuggestions;
    QLabel *m_lblSuggestions;
    QList<QPushButton *> m_suggestionButtons;
    Command *m_cmdClose;
    HelpLink *m_helpLink;
    FormStretch *m_stretch = nullptr;

    // The lines of UnAns.dat as the list was filled from them.
    QStringList m_listedLines;
    SuggestionIndex m_index;
    QList<SuggestionIndex::Suggestion> m_shown;
    std::function<QString(const QString &)> m_lookup;
};
