#pragma once

#include "settings/botsettings.h"

#include <QDialog>

class Command;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSlider;
class SettingsKeeper;

// The settings dialog: the operator settings on three pages (General Settings, Training,
// Room Post Mode Settings). Modeless; it deletes itself when it closes, and the next opening
// reads the settings again. It holds no data of its own: it shows what the settings keeper it
// is handed reads, and Save hands the controls' values to the keeper, which stores and applies
// them.
class frmSettings : public QDialog
{
    Q_OBJECT

public:
    explicit frmSettings(SettingsKeeper &keeper, QWidget *parent = nullptr);

    // Shows the dialog on page 0 (General Settings), 1 (Training) or 2 (Room Post Mode
    // Settings). The first call loads the dialog: the keeper's values into the controls. Later
    // calls only switch the page; edits stay in the controls.
    void ShowSettingsPage(int page);

    // The values the controls hold now, as Save hands them on.
    BotSettings values() const;

Q_SIGNALS:
    // Go > on the Training page, after the dialog has closed without saving.
    void conversationTrainingRequested();
    void unansweredMessagesRequested();

private:
    void createOptions();
    void createGeneralPage();
    void createTrainingPage();
    void createRoomPostPage();
    void createBottomRow();

    void load();
    void showValues(const BotSettings &values);
    void selectPage(int page);

    void optOptions_Click(int index);
    void cmdSave_MouseDown();
    void cmdCancel_Click();
    void cmdAddRoom_MouseDown();
    void cmdDeleteRoom_MouseDown();
    void cmdAddMsg_MouseDown();
    void cmdDeleteMsg_MouseDown();
    void cmdGoConversation_MouseDown();
    void cmdUnAns_MouseDown();

    QString InputBox(const QString &prompt, const QString &title, const QString &defaultText);

    SettingsKeeper &m_keeper;
    bool m_loaded = false;
    // The page is being selected by a call, not by the operator.
    bool m_selectingPage = false;

    QGroupBox *m_fOptSelect = nullptr;
    QRadioButton *m_optOptions[3] = {};
    QGroupBox *m_fOptions[3] = {};

    QSlider *m_HSSpeed = nullptr;
    QLineEdit *m_txtDefault = nullptr;
    QCheckBox *m_chkAutoReplyInAdv = nullptr;
    QCheckBox *m_chkStartInAdv = nullptr;
    QCheckBox *m_chkReconnect = nullptr;

    Command *m_cmdGoConversation = nullptr;
    Command *m_cmdUnAns = nullptr;

    QLineEdit *m_txtDummyMessage = nullptr;
    QLineEdit *m_txtRoomRepeat = nullptr;
    QLineEdit *m_txtPMDuration = nullptr;
    QListWidget *m_lstRooms = nullptr;
    QListWidget *m_lstMsg = nullptr;

    Command *m_cmdCancel = nullptr;
    Command *m_cmdSave = nullptr;
};
