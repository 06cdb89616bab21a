/*
 * Builds the three-page settings dialog and moves values between its controls and a BotSettings
 * value. showValues fills the controls, values() reads them back, and the SettingsKeeper supplies
 * the values to show and saves the result. A row of radio buttons chooses which of three group
 * boxes, stacked at the same place, is visible. selectPage is the one place that checks a button
 * and swaps the pages, and m_selectingPage keeps its own check from coming back through the
 * toggled handler. The store is read on the first ShowSettingsPage call; the dialog deletes itself
 * when closed, so each instance loads at most once.
 */
#include "dialogs/frmSettings.h"

#include "controls/command.h"
#include "dialogs/formparts.h"
#include "dialogs/helplink.h"
#include "settings/schema.h"
#include "settings/settingskeeper.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSlider>

#include <limits>

using namespace FormParts;

namespace {

// Sizes the radio-button and page arrays and bounds the page index that selectPage accepts.
constexpr int PageCount = 3;

const QColor OptionBackground(224, 224, 224); // &H00E0E0E0&

// Every literal caption in this file is Latin-1 and passes through here.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QFont arial(bool bold = false)
{
    return designFont(QStringLiteral("Arial"), 8.25, bold ? QFont::Bold : QFont::Normal);
}

// A label of the pages: Arial 8.25 on the page's own background, never read as markup.
QLabel *newLabel(QWidget *parent, const char *caption, const QRect &geometry, bool bold = false)
{
    auto *label = new QLabel(text(caption), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(arial(bold));
    label->setGeometry(geometry);
    return label;
}

QLineEdit *newTextBox(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(text(name));
    box->setGeometry(geometry);
    // No length limit of its own: a value is stored however long it is.
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

// A gradient button of the dialog at its place.
Command *newButton(
    QWidget *parent, const char *name, const char *caption, quint32 faceEnd, const QRect &geometry)
{
    return button(parent, name, text(caption), faceEnd, geometry);
}

QListWidget *newList(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(text(name));
    list->setGeometry(geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFont(arial());
    // A text longer than the list is wide wraps onto more lines instead of running under a
    // scroll bar: a message reads whole at the design size.
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the items out again whenever the list is resized, so the wrapping follows the
    // list's current width.
    list->setResizeMode(QListView::Adjust);
    return list;
}

// Removes the selected item; afterwards no item is selected. Without a selection, nothing.
void deleteSelected(QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    // takeItem only unlinks the item from the list; deleting it frees it. In a single-selection
    // list there is at most one selected item.
    delete list->takeItem(list->row(selected.constFirst()));
    // Clearing drops both the selection and the current item, so a second Delete cannot remove the
    // neighbour that removal made current.
    list->selectionModel()->clear();
}

// The artwork of the Training page: speech bubbles for conversation training, a bubble with a
// question mark for the unanswered messages.
QPixmap trainingPicture(bool unanswered, qreal pixelRatio)
{
    constexpr int Size = 48;
    // The pixmap holds the logical 48x48 in device pixels: a ratio of 1.5 gives 72x72, drawn as
    // 48x48.
    QPixmap picture(QSize(Size, Size) * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.2));

    // The rounded body and a triangular tail under it are joined into one path, so the outline
    // runs around both with no line between them.
    const auto bubble = [&](const QRectF &body, bool tailLeft, const QColor &fill) {
        QPainterPath path;
        path.addRoundedRect(body, 6, 6);
        QPolygonF tail;
        const qreal x = tailLeft ? body.left() + 8 : body.right() - 8;
        const qreal dx = tailLeft ? -4 : 4;
        // The tail's top corners lie one unit inside the body so that the union has no gap.
        // Example: a body from x 2.5 to 32.5 with its tail to the left gives x 10.5, corners at
        // 6.5 and 14.5, and the tip 7 below the body at 6.5.
        tail << QPointF(x - 4, body.bottom() - 1) << QPointF(x + dx, body.bottom() + 7)
             << QPointF(x + 4, body.bottom() - 1);
        QPainterPath tailPath;
        tailPath.addPolygon(tail);
        tailPath.closeSubpath();
        painter.setBrush(fill);
        painter.drawPath(path.united(tailPath));
    };

    // The unanswered picture is a single large bubble with a red question mark centred in it.
    if (unanswered) {
        bubble(QRectF(4.5, 6.5, 39, 28), true, QColor(255, 224, 160));
        QFont mark = designFont(QStringLiteral("Arial Black"), 16, QFont::Black);
        painter.setFont(mark);
        painter.setPen(QColor(192, 0, 0));
        painter.drawText(QRectF(4.5, 6.5, 39, 28), Qt::AlignCenter, QStringLiteral("?"));
    } else {
        bubble(QRectF(2.5, 4.5, 30, 20), true, QColor(192, 192, 255));
        bubble(QRectF(15.5, 20.5, 30, 18), false, QColor(255, 192, 192));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        // Three dots 7 apart in each bubble (x 10.5, 17.5, 24.5 in the upper one, at y 14.5), each
        // row lying inside its own bubble.
        for (int dot = 0; dot < 3; ++dot) {
            painter.drawEllipse(QPointF(10.5 + 7 * dot, 14.5), 1.6, 1.6);
            painter.drawEllipse(QPointF(23.5 + 7 * dot, 29.5), 1.6, 1.6);
        }
    }
    return picture;
}

} // namespace

frmSettings::frmSettings(SettingsKeeper &keeper, QWidget *parent)
    : QDialog(parent)
    , m_keeper(keeper)
{
    setObjectName(QStringLiteral("frmSettings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setUpToolWindow(*this, QStringLiteral(" Natterly Settings"), QSize(366, 366));

    createOptions();
    createGeneralPage();
    createTrainingPage();
    createRoomPostPage();
    createBottomRow();
    // The controls start at the built-in values; the store's values replace them on loading.
    showValues(modSettings::builtIn());
    // Makes the first page the visible one, with its radio button checked, before the dialog is
    // shown.
    selectPage(0);
}

void frmSettings::createOptions()
{
    m_fOptSelect = new QGroupBox(QStringLiteral("Options"), this);
    m_fOptSelect->setObjectName(QStringLiteral("fOptSelect"));
    m_fOptSelect->setGeometry(6, 2, 354, 46);

    static const char *const options[PageCount]
        = { "General Settings", "Training", "RP Mode Settings" };
    for (int index = 0; index < PageCount; ++index) {
        auto *option = new QRadioButton(text(options[index]), m_fOptSelect);
        option->setObjectName(QStringLiteral("optOptions%1").arg(index));
        option->setFont(arial());
        // 19 pixels high, and 4 pixels wider than the size hint so the caption is never clipped.
        option->resize(option->sizeHint().width() + 4, 19);
        QPalette palette = option->palette();
        palette.setColor(QPalette::Window, OptionBackground);
        option->setPalette(palette);
        option->setAutoFillBackground(true);
        // Every way of selecting a button (click, arrow keys, a call) shows its page.
        connect(option, &QRadioButton::toggled, this, [this, index](bool checked) {
            // The button being unchecked also emits toggled, with false, and is ignored.
            if (checked && !m_selectingPage)
                optOptions_Click(index);
        });
        m_optOptions[index] = option;
    }
    // From left to right across the frame: the first at its left edge, the last at its right
    // edge, the middle one halfway between them.
    constexpr int OptionsTop = 19;
    constexpr int OptionsMargin = 12;
    QRadioButton *first = m_optOptions[0];
    QRadioButton *middle = m_optOptions[1];
    QRadioButton *last = m_optOptions[2];
    first->move(OptionsMargin, OptionsTop);
    // With the frame 354 wide and a margin of 12, the last button ends at x 342. The middle one is
    // centred in the gap between the first and the last.
    last->move(m_fOptSelect->width() - OptionsMargin - last->width(), OptionsTop);
    const int gap = last->x() - (first->x() + first->width());
    middle->move(first->x() + first->width() + (gap - middle->width()) / 2, OptionsTop);

    static const char *const captions[PageCount]
        = { "General Settings", "Natterly Training", "Room Post Mode Settings" };
    for (int index = 0; index < PageCount; ++index) {
        auto *page = new QGroupBox(text(captions[index]), this);
        page->setObjectName(QStringLiteral("fOptions%1").arg(index));
        // All three pages share one rectangle; selectPage shows one and hides the others.
        page->setGeometry(6, 52, 354, 274);
        m_fOptions[index] = page;
    }
}

void frmSettings::createGeneralPage()
{
    QGroupBox *page = m_fOptions[0];

    newLabel(page, "Reply Speed :", QRect(14, 26, 326, 16));
    m_HSSpeed = new QSlider(Qt::Horizontal, page);
    m_HSSpeed->setObjectName(QStringLiteral("HSSpeed"));
    m_HSSpeed->setGeometry(14, 44, 326, 30);
    const modSettings::KeyRow &speed = modSettings::row(modSettings::Key::Speed);
    // The slider's range comes from the schema's row for Speed, so the control cannot hold a value
    // outside it.
    m_HSSpeed->setRange(speed.minimum, speed.maximum);
    m_HSSpeed->setSingleStep(1);
    // A page step of 1 means a click in the groove moves one step, like the arrow keys.
    m_HSSpeed->setPageStep(1);
    m_HSSpeed->setTickPosition(QSlider::TicksBelow);
    m_HSSpeed->setTickInterval(1);

    newLabel(page, "Default Response :", QRect(14, 90, 326, 16));
    m_txtDefault = newTextBox(page, "txtDefault", QRect(14, 108, 326, 21));

    m_chkAutoReplyInAdv = new QCheckBox(
        QStringLiteral("Automatically Reply Incoming Messages in Room Post Mode."), page);
    m_chkAutoReplyInAdv->setObjectName(QStringLiteral("chkAutoReplyInAdv"));
    m_chkAutoReplyInAdv->setGeometry(14, 148, 326, 20);
    m_chkAutoReplyInAdv->setFont(arial());

    m_chkStartInAdv = new QCheckBox(QStringLiteral("Start in Room Post Mode."), page);
    m_chkStartInAdv->setObjectName(QStringLiteral("chkStartInAdv"));
    m_chkStartInAdv->setGeometry(14, 174, 326, 20);
    m_chkStartInAdv->setFont(arial());

    m_chkReconnect = new QCheckBox(QStringLiteral("Reconnect when the connection drops."), page);
    m_chkReconnect->setObjectName(QStringLiteral("chkReconnect"));
    m_chkReconnect->setGeometry(14, 200, 326, 20);
    m_chkReconnect->setFont(arial());
}

void frmSettings::createTrainingPage()
{
    QGroupBox *page = m_fOptions[1];

    static const struct
    {
        const char *pictureName;
        const char *title;
        const char *description;
        const char *buttonName;
        bool unanswered;
    } sections[] = {
        { "picConversation", "Conversation Training",
            "Basic Conversation Training. Train Bot to Chat on various topics. Train for "
            "Unanswered Messages.",
            "cmdGoConversation", false },
        { "picUnAns", "Un-Answered Message",
            "Natterly stores all UnAnswered messages in a seperate database. You can manually "
            "train it to answer them in future.",
            "cmdUnAns", true },
    };

    int top = 22;
    for (const auto &section : sections) {
        auto *picture = new QLabel(page);
        picture->setObjectName(text(section.pictureName));
        picture->setGeometry(12, top + 4, 48, 48);
        // The picture is drawn at the dialog's pixel ratio at the time it is built.
        picture->setPixmap(trainingPicture(section.unanswered, devicePixelRatioF()));

        auto *title = new QLabel(text(section.title), page);
        title->setTextFormat(Qt::PlainText);
        title->setFont(designFont(QStringLiteral("Arial Black"), 14.25, QFont::Black));
        title->setGeometry(70, top, 272, 28);

        QLabel *description = newLabel(page, section.description, QRect(70, top + 30, 272, 44));
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        Command *button = newButton(
            page, section.buttonName, "Go >", Command::LightRed, QRect(262, top + 78, 80, 24));
        // The flag that picks the picture also tells which member keeps the button.
        if (section.unanswered)
            m_cmdUnAns = button;
        else
            m_cmdGoConversation = button;
        // The second section starts 122 below the first, at 144. Within each section, the picture
        // is 4 below the top, the description 30 and the button 78.
        top += 122;
    }

    connect(
        m_cmdGoConversation, &Command::MouseDown, this, &frmSettings::cmdGoConversation_MouseDown);
    connect(m_cmdUnAns, &Command::MouseDown, this, &frmSettings::cmdUnAns_MouseDown);
}

void frmSettings::createRoomPostPage()
{
    QGroupBox *page = m_fOptions[2];

    newLabel(page, "Dummy Message to Prevent SPAM Detection :", QRect(12, 22, 330, 16));
    m_txtDummyMessage = newTextBox(page, "txtDummyMessage", QRect(12, 40, 330, 21));

    newLabel(page, "Open Room Repeat Duration (Minutes):", QRect(12, 73, 236, 16));
    m_txtRoomRepeat = newTextBox(page, "txtRoomRepeat", QRect(252, 70, 90, 21));

    newLabel(page, "Room Cycle Time (Switch to Next Room) : ", QRect(12, 100, 236, 16));
    m_txtPMDuration = newTextBox(page, "txtPMDuration", QRect(252, 97, 90, 21));

    // The two lists side by side, each with its bold title above it and its "&Add" and
    // "&Delete" buttons at its right.
    const struct
    {
        // A reference to the member pointer: assigning group.list below stores the new list in
        // m_lstRooms or m_lstMsg itself, even though each group is taken as const.
        QListWidget *&list;
        int left;
        const char *title;
        const char *listName;
        const char *addName;
        const char *deleteName;
        // Pointers to the slots, so one loop can connect the buttons of both lists.
        void (frmSettings::*add)();
        void (frmSettings::*remove)();
    } lists[] = {
        { m_lstRooms, 12, "Rooms to Cycle", "lstRooms", "cmdAddRoom", "cmdDeleteRoom",
            &frmSettings::cmdAddRoom_MouseDown, &frmSettings::cmdDeleteRoom_MouseDown },
        { m_lstMsg, 180, "Default Messages", "lstMsg", "cmdAddMsg", "cmdDeleteMsg",
            &frmSettings::cmdAddMsg_MouseDown, &frmSettings::cmdDeleteMsg_MouseDown },
    };
    for (const auto &group : lists) {
        newLabel(page, group.title, QRect(group.left, 130, 112, 16), true);
        group.list = newList(page, group.listName, QRect(group.left, 148, 106, 114));
        Command *add = newButton(
            page, group.addName, "&Add", Command::LightRed, QRect(group.left + 110, 148, 52, 24));
        Command *remove = newButton(page, group.deleteName, "&Delete", Command::LightRed,
            QRect(group.left + 110, 176, 52, 24));
        connect(add, &Command::MouseDown, this, group.add);
        connect(remove, &Command::MouseDown, this, group.remove);
    }
}

void frmSettings::createBottomRow()
{
    // The "?" box and the "Need Help ?" link at the left.
    new HelpLink(*this, QPoint(8, 334));

    m_cmdCancel
        = newButton(this, "cmdCancel", "Cancel", Command::LightBlue, QRect(196, 333, 78, 26));
    m_cmdSave = newButton(this, "cmdSave", "&Save", Command::LightBlue, QRect(282, 333, 78, 26));

    connect(m_cmdCancel, &Command::Click, this, &frmSettings::cmdCancel_Click);
    // Save is connected to MouseDown, unlike Cancel, which waits for Click.
    connect(m_cmdSave, &Command::MouseDown, this, &frmSettings::cmdSave_MouseDown);
}

void frmSettings::ShowSettingsPage(int page)
{
    if (!m_loaded) {
        // The flag is set before loading, so later calls show the dialog with whatever has been
        // edited since, not the stored values.
        m_loaded = true;
        load();
    }
    show();
    selectPage(page);
}

BotSettings frmSettings::values() const
{
    BotSettings v;
    // The slider's range comes from the schema row for Speed, so the narrowing to qint16 keeps the
    // value as long as that row fits.
    v.Speed = qint16(m_HSSpeed->value());
    v.StartInAdv = m_chkStartInAdv->isChecked();
    v.DefaultResponse = m_txtDefault->text();
    v.DummyMsg = m_txtDummyMessage->text();
    // The minute counts as typed; the numbers are what they give, 0 when they give none.
    modSettings::takeMinutes(m_txtRoomRepeat->text(), v.roomRepeatText, v.RoomRepeat);
    modSettings::takeMinutes(m_txtPMDuration->text(), v.pmDurationText, v.PMDuration);
    v.AutoReply = m_chkAutoReplyInAdv->isChecked();
    v.reconnect = m_chkReconnect->isChecked();
    // Items are taken in list order, top row first.
    for (int row = 0; row < m_lstRooms->count(); ++row)
        v.RoomList.append(m_lstRooms->item(row)->text());
    for (int row = 0; row < m_lstMsg->count(); ++row)
        v.DefaultMessages.append(m_lstMsg->item(row)->text());
    return v;
}

void frmSettings::showValues(const BotSettings &v)
{
    m_HSSpeed->setValue(v.Speed);
    m_chkStartInAdv->setChecked(v.StartInAdv);
    m_txtDefault->setText(v.DefaultResponse);
    m_txtDummyMessage->setText(v.DummyMsg);
    m_txtRoomRepeat->setText(v.roomRepeatText);
    m_txtPMDuration->setText(v.pmDurationText);
    m_chkAutoReplyInAdv->setChecked(v.AutoReply);
    m_chkReconnect->setChecked(v.reconnect);
    // Clearing first means that showing values twice does not list the rooms or messages twice.
    m_lstRooms->clear();
    m_lstRooms->addItems(v.RoomList);
    m_lstMsg->clear();
    m_lstMsg->addItems(v.DefaultMessages);
}

void frmSettings::load()
{
    // Page 0 is shown while loading; ShowSettingsPage then switches to the page that was asked
    // for.
    selectPage(0);
    showValues(m_keeper.shownValues());
}

void frmSettings::selectPage(int page)
{
    // Only the three pages exist; any other index leaves the page shown.
    if (page < 0 || page >= PageCount)
        return;
    {
        // The rollback puts the flag back when the block ends. setChecked emits toggled at once,
        // and the handler sees the flag set and skips optOptions_Click, which would otherwise
        // reach selectPage again through ShowSettingsPage.
        const QScopedValueRollback<bool> selecting(m_selectingPage, true);
        m_optOptions[page]->setChecked(true);
    }
    // Hiding every page, then showing the chosen one, also covers choosing the page that is
    // already shown.
    for (QGroupBox *frame : m_fOptions)
        frame->hide();
    m_fOptions[page]->show();
}

void frmSettings::optOptions_Click(int index)
{
    // Going through ShowSettingsPage means that a page chosen before anything was loaded still
    // triggers the one-time load.
    ShowSettingsPage(index);
}

void frmSettings::cmdSave_MouseDown()
{
    // The dialog closes only after the values have been handed over; closing deletes it.
    m_keeper.SaveSettings(values());
    close();
}

void frmSettings::cmdCancel_Click()
{
    close();
}

QString frmSettings::InputBox(
    const QString &prompt, const QString &title, const QString &defaultText)
{
    return inputBox(this, prompt, title, defaultText);
}

void frmSettings::cmdAddRoom_MouseDown()
{
    // Added as typed: not trimmed, and a room may be listed twice.
    const QString room = InputBox(
        QStringLiteral("Room Name :"), QStringLiteral("Add Room"), QStringLiteral("Programming"));
    // Cancel, or OK with nothing typed, adds nothing.
    if (!room.isEmpty())
        m_lstRooms->addItem(room);
}

void frmSettings::cmdAddMsg_MouseDown()
{
    const QString message = InputBox(QStringLiteral("Enter Message :"),
        QStringLiteral("Add Default Message"), QStringLiteral("Type your Message Here."));
    if (!message.isEmpty())
        m_lstMsg->addItem(message);
}

void frmSettings::cmdDeleteRoom_MouseDown()
{
    deleteSelected(m_lstRooms);
}

void frmSettings::cmdDeleteMsg_MouseDown()
{
    deleteSelected(m_lstMsg);
}

void frmSettings::cmdGoConversation_MouseDown()
{
    close();
    // With delete-on-close, Qt defers the deletion, so the object is still alive when the signal
    // is emitted after close().
    Q_EMIT conversationTrainingRequested();
}

void frmSettings::cmdUnAns_MouseDown()
{
    close();
    // Closes before emitting, like the conversation button, so the settings dialog is gone from
    // view when the unanswered messages are shown.
    Q_EMIT unansweredMessagesRequested();
}
