/*
 * Collects a Yahoo ID and a password in a small tool window, and accepts only when both are
 * non-empty, leaving the values to be read through userId() and password(). An event filter on the
 * two fields routes Enter: in the ID field it moves focus to the password, and in the password
 * field it runs the same check as the Login button. The outcome of the check goes out through
 * statusLine before the dialog either shows an error box or accepts.
 */
#include "dialogs/frmLogin.h"

#include "controls/command.h"
#include "core/product.h"
#include "dialogs/formparts.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

using namespace FormParts;

namespace {

const char ConnectingText[] = "Connecting...Please wait.";
const char InvalidEntriesText[] = "Please Enter valid Username and Password.";

// Only the ID is limited; the password keeps QLineEdit's default maximum length.
constexpr int UserIdMaxLength = 32;

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    // Both the main Return key and the keypad's Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent)
    , m_fLogin(new QGroupBox(QStringLiteral("Yahoo Login"), this))
    , m_txtID(new QLineEdit(m_fLogin))
    , m_txtPassword(new QLineEdit(m_fLogin))
    , m_cmdLogin(Command::create(this, "cmdLogin", QStringLiteral("&Login"), Command::LightRed))
{
    setObjectName(QStringLiteral("frmLogin"));
    setUpToolWindow(*this, QStringLiteral("Yahoo Login"), QSize(210, 136));

    m_fLogin->setObjectName(QStringLiteral("fLogin"));
    m_fLogin->setGeometry(8, 4, 194, 88);

    // The labels and fields are children of the group box, so their coordinates are relative to
    // the frame.
    label(m_fLogin, QStringLiteral("Yahoo ID :"), QRect(10, 25, 60, 17));
    m_txtID->setObjectName(QStringLiteral("txtID"));
    m_txtID->setGeometry(72, 23, 112, 21);
    m_txtID->setMaxLength(UserIdMaxLength);

    label(m_fLogin, QStringLiteral("Password : "), QRect(10, 56, 60, 17));
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setGeometry(72, 54, 112, 21);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    // Masked with "*" rather than the platform's bullet.
    m_txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    // The button belongs to the dialog itself, below the frame.
    m_cmdLogin->setGeometry(121, 101, 81, 25);
    connect(m_cmdLogin, &Command::Click, this, &frmLogin::cmdLogin_Click);

    // Enter is the fields' own: it must not reach the dialog's default-button handling.
    m_txtID->installEventFilter(this);
    m_txtPassword->installEventFilter(this);
    m_txtID->setFocus();
}

QString frmLogin::userId() const
{
    return m_txtID->text();
}

QString frmLogin::password() const
{
    return m_txtPassword->text();
}

bool frmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_txtID || watched == m_txtPassword) && isEnterKey(event)) {
        if (watched == m_txtID)
            m_txtPassword->setFocus(Qt::OtherFocusReason);
        else
            cmdLogin_Click();
        // Consuming the key means the field never handles Enter itself and no default button is
        // triggered.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::cmdLogin_Click()
{
    // Blanks count as an entry: nothing is trimmed.
    if (m_txtID->text().isEmpty() || m_txtPassword->text().isEmpty()) {
        const QString text = QString::fromLatin1(InvalidEntriesText);
        // The status text is emitted before the modal box opens, so it is already showing while
        // the box waits.
        Q_EMIT statusLine(text);
        QMessageBox box(QMessageBox::Critical, QString::fromLatin1(Product::ApplicationTitle), text,
            QMessageBox::Ok, this);
        // Plain text, so nothing in the message is read as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    Q_EMIT statusLine(QString::fromLatin1(ConnectingText));
    // Accepting ends exec() with QDialog::Accepted, the caller's sign that both fields may be
    // read.
    accept();
}
