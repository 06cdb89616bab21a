#pragma once

#include "dialogs/formparts.h"
#include "training/knownmessages.h"
#include "training/suggestions.h"

#include <QStringList>

#include <functional>
#include <optional>

class Command;
class FormStretch;
class HelpLink;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTimer;
class QTreeWidget;
class TrainingStore;
class TrainingTableModel;

// The messages the bot had no answer for: the operator writes a response to each and trains the
// answered ones into the live training table. Identical lines of UnAns.dat are one row with
// their count: one response trains them all, and Train takes every listed line out of the
// file. A row that the training answers by now shows that answer; "Remove Answered" takes such
// rows out of the list. For the selected message it suggests up to three responses of the most
// similar trained messages; a click on one puts it into the response box. The answers and the
// suggestions follow the table as it changes (a Save in the training dialog).
// Below them, what training the selected row would do, before Train: the known messages (the
// trained ones, the private messages of the last days, the lines of UnAns.dat) whose answer
// the entry of its message and response (as typed, or as saved into the row) changes, with the
// answers before and after; the row's own message, which the entry is meant to answer, is not
// among them.
// Modeless; it deletes itself when it closes, and every close writes the training file. A close
// other than Train, with responses given to rows, first asks whether to train them (Save),
// drop them (Discard) or stay (Cancel).
class frmUnAns : public ToolDialog
{
    Q_OBJECT

public:
    // The most lines of UnAns.dat that the list shows (the file's own bound); the lines behind
    // them stay in the file for a later round.
    static constexpr int MaxListedLines = 20000;
    static constexpr int SuggestionCount = 3;

    // The list's columns.
    enum Column { MessageColumn, ResponseColumn, CountColumn, AnswerColumn, ColumnCount };
    // On a row's message item: the text of its lines in UnAns.dat, as listed.
    static constexpr int ListedTextRole = Qt::UserRole + 1;

    // A view of store's training table, through the store's table model.
    explicit frmUnAns(TrainingStore &store, QWidget *parent = nullptr);

    // What the bot would answer to a message today (the response the chain finds first,
    // Response1 of its entry), empty for none. With it, each row that the training answers by
    // now shows that answer and says so instead of showing suggestions.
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
    // The answers and the suggestions over the table as it stands now.
    void followTable();
    void showAnswers();
    // What training the selected row's message with its response would change.
    void showImpact();
    const KnownMessages &knownMessages();
    // Rows with a response that Train would take in.
    int answeredRowCount() const;
    // Appends the answered rows to the table and takes the listed lines out of UnAns.dat.
    void train();

    void lstUnAns_Click();
    void cmdSave_MouseDown();
    void cmdRemoveAnswered_MouseDown();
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
    Command *m_cmdRemoveAnswered;
    QGroupBox *m_fSuggestions;
    QLabel *m_lblSuggestions;
    QList<QPushButton *> m_suggestionButtons;
    QGroupBox *m_fImpact;
    QLabel *m_lblImpact;
    QTreeWidget *m_lstImpact;
    Command *m_cmdClose;
    HelpLink *m_helpLink;
    FormStretch *m_stretch = nullptr;

    // The lines of UnAns.dat as the list was filled from them.
    QStringList m_listedLines;
    SuggestionIndex m_index;
    QList<SuggestionIndex::Suggestion> m_shown;
    std::function<QString(const QString &)> m_lookup;
    // Gathered when first needed; gathered again after the table changes.
    std::optional<KnownMessages> m_known;
    // Set once the table changed: the index and the answers are brought up to date soon.
    QTimer *m_tableChanged;
    // Set while the answers wait for the table's index.
    QTimer *m_indexWait;
    bool m_trained = false;
};
