#include "window/frmMain.h"

#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/chattermodel.h"
#include "bot/conversationmodel.h"
#include "bot/replyengine.h"
#include "bot/statusboard.h"
#include "controls/command.h"
#include "controls/statuspage.h"
#include "controls/tabstrip.h"
#include "core/product.h"
#include "core/textfunctions.h"
#include "dialogs/formparts.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmLogin.h"
#include "dialogs/frmSettings.h"
#include "dialogs/frmTraining.h"
#include "settings/settingskeeper.h"
#include "dialogs/frmUnAns.h"
#include "dialogs/helplink.h"
#include "settings/modsettings.h"
#include "training/trainingstore.h"
#include "window/activitywindow.h"
#include "window/statushistory.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int WindowWidth = 640;
constexpr int WindowHeight = 340;
// The column of tabs and pages on the right; the chat log takes the rest.
constexpr int RightColumnWidth = 214;
constexpr int StatusBarDateWidth = 104;
constexpr int StatusBarClockWidth = 100;

// The window's size and place, in a section of the store of its own.
const QString WindowSection = QStringLiteral("Window");
const QString WindowGeometryKey = QStringLiteral("Geometry");

enum Tab { ChatRoomUsersTab = 1, CurrentStatusTab = 2, ActiveConversationTab = 3 };

QFont arial(double points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QTreeView *newReportList(QWidget *parent, const char *name)
{
    auto *list = new QTreeView(parent);
    list->setObjectName(text(name));
    list->setFont(arial(8.25));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsMovable(false);
    list->header()->setFont(arial(8.25));
    return list;
}

// The width a list's columns share: the list's width inside its border, so that columns that
// fill it exactly raise no horizontal scroll bar.
int clientWidth(const QTreeView *list)
{
    return list->width() - 2 * list->frameWidth();
}

// Shows a modeless dialog that deletes itself on close, or brings the open one to the front.
// A new one is made on the training store (and what else it takes) and handed to made first.
template<typename Dialog, typename Made, typename... Takes>
void showOneAtATime(QPointer<Dialog> &dialog, TrainingStore &training, QWidget *owner, Made made,
    const Takes &...takes)
{
    if (!dialog || !dialog->isVisible()) {
        dialog = new Dialog(training, takes..., owner);
        made(dialog);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

const QString frmMain::CutMark = QStringLiteral(" [\u2026]");

frmMain::frmMain(BotController *bot, QWidget *parent)
    : QMainWindow(parent)
    , m_bot(bot)
{
    Q_ASSERT(bot);
    Q_INIT_RESOURCE(natterly);
    setObjectName(QStringLiteral("frmMain"));

    createActions();
    createMenus();
    createChatLog();
    createPages();
    createStatusBar();
    placeWindow();
    wireBot();

    sizeListColumns();
    m_tbTabStrip->setCurrentIndex(CurrentStatusTab - 1);
    tbTabStrip_Click();

    showStatusFromBot();
}

frmMain::~frmMain() = default;

void frmMain::showAtStartUp(bool firstStart)
{
    restorePlace();
    show();
    if (!firstStart)
        return;
    // Shown after the window and owned by it, the dialog stands in front of it.
    ShowSettingsPage(0);
    m_frmSettings->activateWindow();
    // The first control that the Tab key reaches, whatever had the focus before.
    QWidget *first = m_frmSettings->nextInFocusChain();
    while (first != m_frmSettings
        && !(first->focusPolicy() & Qt::TabFocus && first->isVisibleTo(m_frmSettings)
            && first->isEnabled()))
        first = first->nextInFocusChain();
    if (first != m_frmSettings)
        first->setFocus(Qt::TabFocusReason);
}

void frmMain::createActions()
{
    const auto action = [this](const char *caption, const char *name) {
        auto *a = new QAction(text(caption), this);
        a->setObjectName(text(name));
        return a;
    };

    m_mnuFileLogin = action("Login", "mnuFileLogin");
    m_mnuFileStartStop = action("Start Bot", "mnuFileStartStop");
    m_modeGroup = new QActionGroup(this);
    static const char *const modeNames[] = { "mnuFileMode1", "mnuFileMode2", "mnuFileMode3" };
    for (int i = 0; i < 3; ++i) {
        const ModeTimers::ModeRow &row = ModeTimers::Modes[i];
        m_modeEntries[i] = action(row.menuCaption, modeNames[i]);
        m_modeEntries[i]->setCheckable(true);
        m_modeGroup->addAction(m_modeEntries[i]);
        const int mode = row.mode;
        connect(m_modeEntries[i], &QAction::triggered, this, [this, mode] {
            m_bot->SelectMode(mode);
            showMode();
        });
    }
    static const char *const settingsEntries[][2] = {
        { "General", "mnuFileSettings1" },
        { "Training", "mnuFileSettings2" },
        { "Room Post Mode Settings", "mnuFileSettings3" },
    };
    for (int page = 0; page < 3; ++page) {
        m_settingsEntries[page] = action(settingsEntries[page][0], settingsEntries[page][1]);
        connect(m_settingsEntries[page], &QAction::triggered, this,
            [this, page] { ShowSettingsPage(page); });
    }
    m_mnuFileExit = action("E&xit", "mnuFileExit");

    m_mnuToolsSendPM = action("&Send PM", "mnuToolsSendPM");
    m_mnuToolsSendRoomMsg = action("Send &Message in Room", "mnuToolsSendRoomMsg");
    m_mnuToolsChangeRoom = action("&Change Room", "mnuToolsChangeRoom");
    m_mnuToolsSaveDiscussion = action("&Save Room Discussion", "mnuToolsSaveDiscussion");
    // Ways into the two training dialogs besides the settings dialog's Training page.
    m_toolsTraining = action("Conversation Training...", "actionConversationTraining");
    m_toolsUnansweredMessages = action("Unanswered Messages...", "actionUnansweredMessages");
    m_toolsActivity = action("Activity...", "actionActivity");

    m_mnuHelpQuick = action("&Quick Help", "mnuHelpQuick");
    m_mnuHelpQuick->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works while the Help menu is closed: the window itself holds the shortcut.
    addAction(m_mnuHelpQuick);
    m_mnuHelpOnWeb = action("&Natterly On Web", "mnuHelpOnWeb");
    m_mnuHelpAbout = action("&About", "mnuHelpAbout");

    connect(m_mnuFileLogin, &QAction::triggered, this, &frmMain::mnuFileLogin_Click);
    connect(m_mnuFileStartStop, &QAction::triggered, this, [this] { m_bot->StartStop(); });
    connect(m_mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);
    connect(m_mnuToolsSendPM, &QAction::triggered, this, &frmMain::mnuToolsSendPM_Click);
    connect(m_mnuToolsSendRoomMsg, &QAction::triggered, this, &frmMain::mnuToolsSendRoomMsg_Click);
    connect(m_mnuToolsChangeRoom, &QAction::triggered, this, &frmMain::mnuToolsChangeRoom_Click);
    connect(m_mnuToolsSaveDiscussion, &QAction::triggered, this,
        &frmMain::mnuToolsSaveDiscussion_Click);
    connect(m_toolsTraining, &QAction::triggered, this, &frmMain::showConversationTraining);
    connect(m_toolsUnansweredMessages, &QAction::triggered, this, &frmMain::showUnansweredMessages);
    connect(m_toolsActivity, &QAction::triggered, this, &frmMain::showActivity);
    connect(m_mnuHelpQuick, &QAction::triggered, this, &frmMain::mnuHelpQuick_Click);
    connect(m_mnuHelpOnWeb, &QAction::triggered, this, &frmMain::mnuHelpOnWeb_Click);
    connect(m_mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
}

void frmMain::createMenus()
{
    const auto menu = [](QWidget *parent, const char *caption, const char *name) {
        auto *m = new QMenu(text(caption), parent);
        m->setObjectName(text(name));
        return m;
    };

    m_mnuFile = menu(this, "&File", "mnuFile");
    m_mnuFile->addAction(m_mnuFileLogin);
    m_mnuFile->addAction(m_mnuFileStartStop);
    m_mnuFile->addSeparator();
    m_mnuFileMode = menu(m_mnuFile, "&Mode", "mnuFileMode");
    for (QAction *entry : m_modeEntries)
        m_mnuFileMode->addAction(entry);
    m_mnuFile->addMenu(m_mnuFileMode);
    m_mnuFile->addSeparator();
    m_mnuFileSettings = menu(m_mnuFile, "&Settings", "mnuFileSettings");
    for (QAction *entry : m_settingsEntries)
        m_mnuFileSettings->addAction(entry);
    m_mnuFile->addMenu(m_mnuFileSettings);
    m_mnuFile->addSeparator();
    m_mnuFile->addAction(m_mnuFileExit);

    m_mnuTools = menu(this, "&Tools", "mnuTools");
    m_mnuTools->addAction(m_mnuToolsSendPM);
    m_mnuTools->addAction(m_mnuToolsSendRoomMsg);
    m_mnuTools->addAction(m_mnuToolsChangeRoom);
    m_mnuTools->addSeparator();
    m_mnuTools->addAction(m_mnuToolsSaveDiscussion);
    m_mnuTools->addSeparator();
    m_mnuTools->addAction(m_toolsTraining);
    m_mnuTools->addAction(m_toolsUnansweredMessages);
    m_mnuTools->addAction(m_toolsActivity);

    m_mnuHelp = menu(this, "&Help", "mnuHelp");
    m_mnuHelp->addAction(m_mnuHelpQuick);
    m_mnuHelp->addAction(m_mnuHelpOnWeb);
    m_mnuHelp->addSeparator();
    m_mnuHelp->addAction(m_mnuHelpAbout);

    menuBar()->addMenu(m_mnuFile);
    menuBar()->addMenu(m_mnuTools);
    menuBar()->addMenu(m_mnuHelp);

    // The connection-bound entries are enabled as their menu opens.
    connect(m_mnuFile, &QMenu::aboutToShow, this, &frmMain::mnuFile_Click);
    connect(m_mnuTools, &QMenu::aboutToShow, this, &frmMain::mnuTools_Click);
}

void frmMain::createChatLog()
{
    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    columns->setContentsMargins(4, 4, 4, 2);
    columns->setSpacing(4);

    m_fMain = new QFrame(central);
    m_fMain->setObjectName(QStringLiteral("fMain"));
    auto *chatLayout = new QVBoxLayout(m_fMain);
    chatLayout->setContentsMargins(0, 0, 0, 0);

    m_txtChat = new QTextEdit(m_fMain);
    m_txtChat->setObjectName(QStringLiteral("txtChat"));
    m_txtChat->setReadOnly(true);
    m_txtChat->setAcceptRichText(false);
    m_txtChat->setUndoRedoEnabled(false);
    m_txtChat->setFont(arial(ChatLog::DefaultPointSize));
    m_txtChat->document()->setDefaultFont(arial(ChatLog::DefaultPointSize));
    chatLayout->addWidget(m_txtChat);
    columns->addWidget(m_fMain, 1);

    connect(m_txtChat, &QTextEdit::textChanged, this, &frmMain::txtChat_Change);
    setCentralWidget(central);
}

void frmMain::createPages()
{
    auto *columns = static_cast<QHBoxLayout *>(centralWidget()->layout());
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    columns->addLayout(right);

    m_tbTabStrip = new TabStrip(centralWidget());
    m_tbTabStrip->setObjectName(QStringLiteral("tbTabStrip"));
    m_tbTabStrip->setFont(arial(8.25));
    m_tbTabStrip->setFixedWidth(RightColumnWidth);
    m_tbTabStrip->addTab(QStringLiteral("Chat Room Users"));
    m_tbTabStrip->addTab(QStringLiteral("Current Status"));
    m_tbTabStrip->addTab(QStringLiteral("Active Conversation"));
    right->addWidget(m_tbTabStrip);

    // The three pages lie on top of each other; the tab strip shows one and hides the others.
    auto *pages = new QGridLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    right->addLayout(pages, 1);

    m_lstChatters = newReportList(centralWidget(), "lstChatters");
    m_lstChatters->setFixedWidth(RightColumnWidth);
    ChatterModel *chatters = m_bot->chatters();
    m_lstChatters->setModel(chatters);
    // The selected user is the model's: the view shows and changes that one selection.
    QItemSelectionModel *ownSelection = m_lstChatters->selectionModel();
    m_lstChatters->setSelectionModel(chatters->selectionModel());
    delete ownSelection;
    pages->addWidget(m_lstChatters, 0, 0);

    createStatusPage();
    pages->addWidget(m_fStatus, 0, 0);

    m_lstConversation = newReportList(centralWidget(), "lstConversation");
    m_lstConversation->setFixedWidth(RightColumnWidth);
    m_lstConversation->setModel(m_bot->conversations());
    pages->addWidget(m_lstConversation, 0, 0);

    connect(m_tbTabStrip, &QTabBar::currentChanged, this, &frmMain::tbTabStrip_Click);
}

void frmMain::createStatusPage()
{
    auto *page = new StatusPage(centralWidget());
    m_fStatus = page;
    m_fStatus->setFixedWidth(RightColumnWidth);
    m_cmdMode = page->cmdMode();
    m_txtMessageSent = page->txtMessageSent();
    m_txtMessageReceived = page->txtMessageReceived();
    m_txtRoomChange = page->txtRoomChange();
    m_txtSentAt = page->txtSentAt();
    m_cmdMode->installEventFilter(this);
    connect(m_cmdMode, &Command::Click, this, &frmMain::cmdMode_Click);
}

void frmMain::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatus"));
    bar->setSizeGripEnabled(false);

    // Room names, user names and away texts reach the status line: never read as markup.
    m_statusLine = new QLabel(bar);
    m_statusLine->setObjectName(QStringLiteral("sbStatusLine"));
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A click on the status text opens its history.
    m_statusLine->setCursor(Qt::PointingHandCursor);
    m_statusLine->installEventFilter(this);
    m_datePanel = new QLabel(bar);
    m_datePanel->setObjectName(QStringLiteral("sbStatusDate"));
    m_datePanel->setTextFormat(Qt::PlainText);
    m_datePanel->setAlignment(Qt::AlignCenter);
    m_datePanel->setFixedWidth(StatusBarDateWidth);
    m_clockPanel = new QLabel(bar);
    m_clockPanel->setObjectName(QStringLiteral("sbStatusClock"));
    m_clockPanel->setTextFormat(Qt::PlainText);
    m_clockPanel->setAlignment(Qt::AlignCenter);
    m_clockPanel->setFixedWidth(StatusBarClockWidth);
    bar->addWidget(m_statusLine, 1);
    bar->addPermanentWidget(m_datePanel);
    bar->addPermanentWidget(m_clockPanel);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &frmMain::refreshDateAndClock);
    m_clockTimer->start();
}

void frmMain::placeWindow()
{
    setWindowIcon(QIcon(QStringLiteral(":/natterly.png")));
    // The design's size is the least; larger, the chat log takes the extra width and height,
    // the right column's lists the extra height.
    setMinimumSize(WindowWidth, WindowHeight);
    resize(WindowWidth, WindowHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The pages get their sizes now, before the window is first shown, so that start-up can
    // size the lists' columns from their widths.
    layout()->activate();
    centralWidget()->layout()->activate();
}

void frmMain::restorePlace()
{
    const QByteArray stored = QByteArray::fromBase64(
        modSettings::ReadSetting(WindowSection, WindowGeometryKey).toLatin1());
    // Nothing stored, or nothing usable: the design's place in the middle of the screen.
    if (stored.isEmpty() || !restoreGeometry(stored))
        return;
    resize(size().expandedTo(minimumSize()));
}

void frmMain::savePlace() const
{
    modSettings::WriteSetting(
        WindowSection, WindowGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
}

void frmMain::wireBot()
{
    StatusBoard *board = m_bot->board();
    connect(board, &StatusBoard::titleChanged, this, &QWidget::setWindowTitle);
    // The line the board shows (an error is held a while against routine lines). A line longer
    // than its panel shows whole under the pointer, as text, never as markup.
    connect(board, &StatusBoard::shownLineChanged, this, &frmMain::showStatusLine);
    connect(board, &StatusBoard::runningChanged, this,
        [this] { m_mnuFileStartStop->setText(m_bot->board()->startStopCaption()); });
    connect(board, &StatusBoard::modeChanged, this, &frmMain::showMode);
    connect(board, &StatusBoard::statusFieldsChanged, this, &frmMain::showStatusFields);

    ChatLog *log = m_bot->chatLog();
    // The view holds what the log holds: the oldest pieces leave it as they leave the log, by
    // its line bound or its character bound.
    for (const ChatPiece &piece : log->pieces())
        showChatPiece(piece);
    connect(log, &ChatLog::appended, this, &frmMain::showChatPiece);
    connect(log, &ChatLog::trimmed, this, &frmMain::dropOldestChatPieces);
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitRightColumn();
}

// The chat log takes the extra width, the right column keeps the design's; in a window wide
// enough that the chat log keeps three quarters of it, the right column widens so that its tab
// captions stand on one line.
void frmMain::fitRightColumn()
{
    if (!m_tbTabStrip || !m_lstChatters || !m_fStatus || !m_lstConversation)
        return;
    const int oneLine = static_cast<const TabStrip *>(m_tbTabStrip)->oneLineWidth();
    const QMargins margins = centralWidget()->layout()->contentsMargins();
    const int chatIfWide = width() - oneLine - margins.left() - margins.right()
        - centralWidget()->layout()->spacing();
    const int column
        = oneLine > RightColumnWidth && 4 * chatIfWide >= 3 * width() ? oneLine : RightColumnWidth;
    if (column == m_tbTabStrip->width() && column == m_lstChatters->width())
        return;
    for (QWidget *part :
        { static_cast<QWidget *>(m_tbTabStrip), static_cast<QWidget *>(m_lstChatters),
            static_cast<QWidget *>(m_fStatus), static_cast<QWidget *>(m_lstConversation) })
        part->setFixedWidth(column);
    sizeListColumns();
}

void frmMain::sizeListColumns()
{
    m_lstChatters->setColumnWidth(0, clientWidth(m_lstChatters));
    const int width = clientWidth(m_lstConversation);
    const int lastResponse = qRound(width / 2.5 - 10);
    m_lstConversation->setColumnWidth(1, lastResponse);
    m_lstConversation->setColumnWidth(0, width - lastResponse);
}

void frmMain::showStatusFromBot()
{
    const StatusBoard *board = m_bot->board();
    setWindowTitle(board->title());
    showStatusLine(board->shownLine(), board->shownLineIsError());
    m_mnuFileStartStop->setText(board->startStopCaption());
    showMode();
    showStatusFields();
    refreshDateAndClock();
}

void frmMain::ShowSettingsPage(int page)
{
    // A closed dialog is gone, or about to go: the next opening makes a new one, which reads
    // the store again.
    if (!m_frmSettings || !m_frmSettings->isVisible()) {
        m_frmSettings = new frmSettings(*m_bot->keeper(), this);
        reportHelpFailures(m_frmSettings);
        connect(m_frmSettings, &frmSettings::conversationTrainingRequested, this,
            &frmMain::showConversationTraining);
        connect(m_frmSettings, &frmSettings::unansweredMessagesRequested, this,
            &frmMain::showUnansweredMessages);
    }
    m_frmSettings->ShowSettingsPage(page);
}

void frmMain::showConversationTraining()
{
    // The default response as the settings give it at each question.
    showOneAtATime(
        m_frmTraining, m_bot->training(), this,
        [this](QDialog *made) { reportHelpFailures(made); }, m_bot->keeper()->settings());
}

void frmMain::showUnansweredMessages()
{
    showOneAtATime(m_frmUnAns, m_bot->training(), this, [this](frmUnAns *made) {
        reportHelpFailures(made);
        // A line that the training answers by now says so instead of suggesting answers.
        EntryTable &table = m_bot->training().table();
        made->setLookup(
            [&table](const QString &line) { return ReplyEngine::ChooseResponse(table, line, 1); });
    });
}

void frmMain::showChatPiece(const ChatPiece &piece)
{
    QTextCharFormat format;
    QFont font = arial(piece.pointSize, piece.bold);
    font.setItalic(piece.italic);
    format.setFont(font);
    format.setForeground(QColor::fromRgb(piece.colour));

    // Line by line, each cut at the view's bound with a mark once; the rest of a cut line is
    // left out until its line break.
    const QString lineBreak = QStringLiteral("\r\n");
    QString shown;
    qsizetype from = 0;
    while (from <= piece.text.size()) {
        const qsizetype breakAt = piece.text.indexOf(lineBreak, from);
        const qsizetype end = breakAt < 0 ? piece.text.size() : breakAt;
        const qsizetype room = ViewLineLimit - m_viewLineLength;
        const qsizetype length = end - from;
        if (!m_viewLineCut) {
            if (length <= room) {
                shown += QStringView(piece.text).mid(from, length);
                m_viewLineLength += length;
            } else {
                shown += QStringView(piece.text).mid(from, room);
                shown += CutMark;
                m_viewLineLength = ViewLineLimit;
                m_viewLineCut = true;
            }
        }
        if (breakAt < 0)
            break;
        shown += QChar(QChar::ParagraphSeparator);
        m_viewLineLength = 0;
        m_viewLineCut = false;
        from = breakAt + lineBreak.size();
    }

    // Chat text goes in as text, never as markup.
    QTextCursor cursor(m_txtChat->document());
    cursor.movePosition(QTextCursor::End);
    const int before = cursor.position();
    cursor.insertText(shown, format);
    m_viewPieceLengths.push_back(cursor.position() - before);
}

void frmMain::dropOldestChatPieces(int count)
{
    int characters = 0;
    for (; count > 0 && !m_viewPieceLengths.empty(); --count) {
        characters += m_viewPieceLengths.front();
        m_viewPieceLengths.pop_front();
    }
    if (characters == 0)
        return;
    // One edit for the whole chunk: the view lays out again what follows an edit at its start,
    // so an edit per line would cost the whole view each time (the log trims in chunks).
    QTextCursor cursor(m_txtChat->document());
    cursor.setPosition(characters, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void frmMain::showMode()
{
    const int mode = m_bot->BotMode();
    for (int i = 0; i < 3; ++i)
        m_modeEntries[i]->setChecked(ModeTimers::Modes[i].mode == mode);
    m_cmdMode->setCaption(m_bot->board()->modeButtonCaption());
}

void frmMain::showStatusFields()
{
    const StatusBoard *board = m_bot->board();
    m_txtMessageSent->setText(board->messageSentText());
    m_txtMessageReceived->setText(board->messageReceivedText());
    m_txtRoomChange->setText(board->roomChangeText());
    m_txtSentAt->setText(board->sentAtText());
}

void frmMain::refreshDateAndClock()
{
    m_datePanel->setText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    m_clockPanel->setText(m_bot->board()->timeText());
}

void frmMain::tbTabStrip_Click()
{
    const int tab = m_tbTabStrip->currentIndex() + 1;
    if (tab < ChatRoomUsersTab || tab > ActiveConversationTab)
        return;
    m_lstChatters->setVisible(tab == ChatRoomUsersTab);
    m_fStatus->setVisible(tab == CurrentStatusTab);
    m_lstConversation->setVisible(tab == ActiveConversationTab);
}

void frmMain::txtChat_Change()
{
    // The newest text in view, and the insertion point where the next text lands.
    m_txtChat->moveCursor(QTextCursor::End);
    QScrollBar *scroll = m_txtChat->verticalScrollBar();
    scroll->setValue(scroll->maximum());
}

void frmMain::cmdMode_Click()
{
    m_mnuFileMode->exec(QCursor::pos());
}

void frmMain::cmdMode_GotFocus()
{
    m_tbTabStrip->setFocus(Qt::OtherFocusReason);
    m_mnuFileMode->exec(QCursor::pos());
}

void frmMain::showStatusLine(const QString &text, bool error)
{
    m_statusLine->setText(text);
    m_statusLine->setToolTip(FormParts::plainToolTip(text));
    // An error stands out on the status line as in its history.
    QPalette palette;
    if (error)
        palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    m_statusLine->setPalette(palette);
}

void frmMain::showStatusHistory()
{
    if (!m_statusHistory)
        m_statusHistory = new StatusHistoryWindow(m_bot->board(), this);
    m_statusHistory->show();
    m_statusHistory->raise();
    m_statusHistory->activateWindow();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_statusLine && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_statusLine->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        showStatusHistory();
        return true;
    }
    if (watched == m_cmdMode && event->type() == QEvent::FocusIn) {
        // The button never keeps the focus. A click pops the Mode menu up through Click; any
        // other way of reaching the button (the keyboard) pops it up here, once the focus
        // event is over.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, m_tbTabStrip, [this] { m_tbTabStrip->setFocus(); });
        else
            QTimer::singleShot(0, this, &frmMain::cmdMode_GotFocus);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::mnuFile_Click()
{
    const bool connected = m_bot->isConnected();
    m_mnuFileStartStop->setEnabled(connected);
    m_mnuFileMode->menuAction()->setEnabled(connected);
}

void frmMain::mnuTools_Click()
{
    const bool connected = m_bot->isConnected();
    m_mnuToolsSendPM->setEnabled(connected);
    m_mnuToolsSendRoomMsg->setEnabled(connected);
    m_mnuToolsChangeRoom->setEnabled(connected);
    m_mnuToolsSaveDiscussion->setEnabled(connected);
    // The lines waiting for an answer, as UnAns.dat keeps their count.
    const qint64 waiting = m_bot->training().unanswered().lineCount();
    m_toolsUnansweredMessages->setText(waiting > 0
            ? QStringLiteral("Unanswered Messages (%1)...").arg(waiting)
            : QStringLiteral("Unanswered Messages..."));
}

void frmMain::mnuFileLogin_Click()
{
    frmLogin login(this);
    connect(&login, &frmLogin::statusLine, m_bot->board(), &StatusBoard::AddLog);
    if (login.exec() == QDialog::Accepted)
        m_bot->login(login.userId(), login.password());
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program, whatever other window is open. The training
    // dialogs close as their close boxes would, which writes the training file; the settings
    // dialog closes without saving. A dialog that stays open (the operator went back to the
    // responses typed in it) keeps the window open too, so that nothing typed is lost.
    const QList<QDialog *> dialogs
        = { m_frmTraining.data(), m_frmUnAns.data(), m_frmSettings.data() };
    for (QDialog *dialog : dialogs) {
        if (dialog && dialog->isVisible() && !dialog->close()) {
            event->ignore();
            return;
        }
    }
    savePlace();
    event->accept();
    QCoreApplication::quit();
}

QString frmMain::InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return FormParts::inputBox(this, prompt, title, defaultText);
}

void frmMain::showMessage(int icon, const QString &message)
{
    QMessageBox box(
        QMessageBox::Icon(icon), text(Product::ApplicationTitle), message, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void frmMain::mnuToolsSendPM_Click()
{
    // Without a chosen recipient there is nothing to ask: the bot says so in the status line.
    if (m_bot->chatters()->selectedRow() < 0) {
        m_bot->sendPrivateMessageToSelected(QString());
        return;
    }
    const QString message = InputBox(QStringLiteral("Enter Message :"), QStringLiteral("Send PM"),
        QStringLiteral("Type Your Message Here"));
    // Cancel, or an empty answer, sends nothing.
    if (isBlank(message))
        return;
    // The recipient is the user selected now, after the question.
    m_bot->sendPrivateMessageToSelected(message);
}

void frmMain::mnuToolsSendRoomMsg_Click()
{
    const QString message = InputBox(QStringLiteral("Enter Message :"),
        QStringLiteral("Send Message in Room"), QStringLiteral("Type Your Message Here"));
    // Cancel, or an empty answer, sends nothing.
    if (isBlank(message))
        return;
    m_bot->sendRoomMessage(message);
}

void frmMain::mnuToolsChangeRoom_Click()
{
    const QString room = InputBox(QStringLiteral("Room Name :"), QStringLiteral("Change Room"),
        QStringLiteral("Programming"));
    // Cancel, or an empty answer, leaves the room as it is.
    if (isBlank(room))
        return;
    m_bot->changeRoom(room);
}

void frmMain::showActivity()
{
    if (!m_activityWindow)
        m_activityWindow = new ActivityWindow(m_bot->activity(), this);
    m_activityWindow->show();
    m_activityWindow->raise();
    m_activityWindow->activateWindow();
}

void frmMain::mnuToolsSaveDiscussion_Click()
{
    const QString path = m_bot->discussionPath();
    QString error;
    if (!m_bot->saveDiscussion(&error)) {
        showMessage(QMessageBox::Warning,
            QStringLiteral("The discussion could not be saved at %1:\n%2")
                .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    showMessage(QMessageBox::Information,
        QStringLiteral("Discussion Saved at ") + QDir::toNativeSeparators(path));
    openDocument(QUrl::fromLocalFile(path), QDir::toNativeSeparators(path));
}

void frmMain::mnuHelpQuick_Click()
{
    const QString path = Product::helpFilePath();
    openDocument(QUrl::fromLocalFile(path), QDir::toNativeSeparators(path));
}

void frmMain::mnuHelpOnWeb_Click()
{
    openDocument(QUrl(text(Product::WebAddress)), text(Product::WebAddress));
}

void frmMain::mnuHelpAbout_Click()
{
    frmAbout about(this);
    connect(&about, &frmAbout::openFailed, this,
        [this](const QString &address) { openDocument(QUrl(), address); });
    about.exec();
}

void frmMain::reportHelpFailures(QDialog *dialog)
{
    for (HelpLink *link : dialog->findChildren<HelpLink *>()) {
        connect(link, &HelpLink::openFailed, this,
            [this](const QString &path) { openDocument(QUrl(), QDir::toNativeSeparators(path)); });
    }
}

void frmMain::openDocument(const QUrl &url, const QString &shown)
{
    if (url.isValid() && QDesktopServices::openUrl(url))
        return;
    m_bot->board()->AddError(QStringLiteral("Could not open %1: no program to show it").arg(shown));
}
