#pragma once

#include <QMainWindow>
#include <QPointer>

#include <deque>

class ActivityWindow;
class StatusHistoryWindow;
class BotController;
class Command;
class QAction;
class QDialog;
class QActionGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTextEdit;
class QTimer;
class QTreeView;
class QUrl;
class frmSettings;
class frmTraining;
class frmUnAns;
struct ChatPiece;

// The operator's window over the bot: the chat log, the room's users, the status page, the
// active conversations and the status bar, with the menus that reach the bot's commands and
// the operator's tools. It shows what the bot holds and forwards what the operator chooses.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    // The chat log view shows at most this many characters of one line, then a mark; the log
    // and the transcript keep the line whole. Qt lays a line out in one piece, and a line
    // without blanks costs it time that grows faster than its length (bench_chatview).
    static constexpr int ViewLineLimit = 4000;
    static const QString CutMark;

    // Shows the bot, which has run its start-up and outlives the window; the window starts
    // nothing itself.
    explicit frmMain(BotController *bot, QWidget *parent = nullptr);
    ~frmMain() override;

    BotController *bot() const { return m_bot; }

    // Shows the window; on a first start then the settings dialog on its General page, in
    // front of the window, active, with the focus on its first control.
    void showAtStartUp(bool firstStart);

    // Opens the settings dialog on page 0 (General), 1 (Training) or 2 (Room Post Mode), or
    // only switches its page while it is open. It is modeless; its Save goes to the bot.
    void ShowSettingsPage(int page);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The right column's width for the window's width (see the definition).
    void fitRightColumn();

    void createActions();
    void createMenus();
    void createChatLog();
    void createPages();
    void createStatusPage();
    void createStatusBar();
    void placeWindow();
    void restorePlace();
    void savePlace() const;
    void wireBot();
    void sizeListColumns();
    void showStatusFromBot();

    // What the bot reports.
    void showChatPiece(const ChatPiece &piece);
    void dropOldestChatPieces(int count);
    void showMode();
    void showStatusFields();
    void refreshDateAndClock();

    // The window's own events.
    void tbTabStrip_Click();
    void txtChat_Change();
    void cmdMode_Click();
    void cmdMode_GotFocus();
    void mnuFile_Click();
    void mnuTools_Click();
    void mnuFileLogin_Click();
    void mnuFileExit_Click();
    void mnuToolsSendPM_Click();
    void mnuToolsSendRoomMsg_Click();
    void mnuToolsChangeRoom_Click();
    void mnuToolsSaveDiscussion_Click();
    void mnuHelpQuick_Click();
    void mnuHelpOnWeb_Click();
    void mnuHelpAbout_Click();
    // Opens a file or address with the program the desktop has for it; when there is none,
    // the status line says so with the path.
    void openDocument(const QUrl &url, const QString &shown);
    // The dialog's "Need Help ?" link reports on the status line when nothing can show the page.
    void reportHelpFailures(QDialog *dialog);

    // The training dialogs, modeless, one of each at a time; an open one comes to the front.
    void showConversationTraining();
    void showUnansweredMessages();
    // Tools > Activity: modeless, one at a time.
    void showActivity();
    // The status line as the board shows it; a click on it opens its history.
    void showStatusLine(const QString &text, bool error);
    void showStatusHistory();

    QString InputBox(const QString &prompt, const QString &title, const QString &defaultText);
    void showMessage(int icon, const QString &text);

    BotController *m_bot;

    QAction *m_mnuFileLogin;
    QAction *m_mnuFileStartStop;
    QAction *m_modeEntries[3];
    QActionGroup *m_modeGroup;
    QAction *m_settingsEntries[3];
    QAction *m_mnuFileExit;
    QAction *m_mnuToolsSendPM;
    QAction *m_mnuToolsSendRoomMsg;
    QAction *m_mnuToolsChangeRoom;
    QAction *m_mnuToolsSaveDiscussion;
    QAction *m_toolsTraining;
    QAction *m_toolsUnansweredMessages;
    QAction *m_toolsActivity;
    QAction *m_mnuHelpQuick;
    QAction *m_mnuHelpOnWeb;
    QAction *m_mnuHelpAbout;
    QMenu *m_mnuFile = nullptr;
    QMenu *m_mnuFileMode = nullptr;
    QMenu *m_mnuFileSettings = nullptr;
    QMenu *m_mnuTools = nullptr;
    QMenu *m_mnuHelp = nullptr;

    QFrame *m_fMain = nullptr;
    QTextEdit *m_txtChat = nullptr;
    QTabBar *m_tbTabStrip = nullptr;
    QTreeView *m_lstChatters = nullptr;
    QFrame *m_fStatus = nullptr;
    QTreeView *m_lstConversation = nullptr;
    Command *m_cmdMode = nullptr;
    QLineEdit *m_txtMessageSent = nullptr;
    QLineEdit *m_txtMessageReceived = nullptr;
    QLineEdit *m_txtRoomChange = nullptr;
    QLineEdit *m_txtSentAt = nullptr;

    QLabel *m_statusLine = nullptr;
    QLabel *m_datePanel = nullptr;
    QLabel *m_clockPanel = nullptr;
    QTimer *m_clockTimer = nullptr;

    QPointer<frmSettings> m_frmSettings;
    QPointer<frmTraining> m_frmTraining;
    QPointer<frmUnAns> m_frmUnAns;
    QPointer<ActivityWindow> m_activityWindow;
    QPointer<StatusHistoryWindow> m_statusHistory;

    // What the chat log view holds of each of the log's pieces, oldest first, so that the
    // view lets go of what the log lets go of; and how far the view's last line has come.
    std::deque<int> m_viewPieceLengths;
    qsizetype m_viewLineLength = 0;
    bool m_viewLineCut = false;
};
