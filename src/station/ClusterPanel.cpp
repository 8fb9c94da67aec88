/*
 * Builds the cluster page of a log window and ties its boxes and buttons to one ClusterConnection.
 * The connect button dials the host and port typed. Once the connection opens, the filter list and
 * both send buttons come on, and they go off again when it closes, fails or is given up. Received
 * bytes pass through screen_, which holds the text shown and judges the node's encoding, and that
 * verdict is handed back to the connection for later sends. Commands, spots and filter lines go
 * out through the same connection, but not all of them are counted.
 */
#include "station/ClusterPanel.h"

#include "log/LogWindow.h"
#include "shell/KeySender.h"
#include "shell/Messages.h"
#include "shell/ProgramState.h"
#include "shell/Translation.h"
#include "shell/WindowRoutines.h"
#include "station/ClusterConnection.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

namespace kx::station {

namespace {

QLabel* addLabel(QWidget* page, int n, const QString& text, const QRect& at)
{
    auto* l = new QLabel(text, page);
    l->setObjectName(QStringLiteral("Label%1").arg(n));
    l->setGeometry(at);
    return l;
}

QPushButton* addButton(QWidget* page, const char* name, const QString& text, const QRect& at)
{
    auto* b = new QPushButton(text, page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(at);
    // Buttons start disabled: the connect button waits for a host and a port, the two send buttons
    // for an open connection.
    b->setEnabled(false);
    return b;
}

QLineEdit* addBox(QWidget* page, const QString& array, int index, const QRect& at)
{
    auto* t = new QLineEdit(page);
    setArrayMember(t, array, index);
    t->setGeometry(at);
    return t;
}

QString connectCaption()
{
    return state().Idioma == 0 ? QStringLiteral("Conectar!") : QStringLiteral("Connectar!");
}

}  // namespace

ClusterPanel::ClusterPanel(LogWindow& log, QWidget* page)
    : QObject(&log), log_(log), connection_(new ClusterConnection(this))
{
    addLabel(page, 34, QStringLiteral("Servidor"), {8, 10, 60, 20});
    text6_[0] = addBox(page, QStringLiteral("Text6"), 0, {70, 8, 200, 24});
    addLabel(page, 35, QStringLiteral("Port"), {280, 10, 34, 20});
    text6_[1] = addBox(page, QStringLiteral("Text6"), 1, {316, 8, 70, 24});
    command6_ = addButton(page, "Command6", QStringLiteral("Conectar!"), {396, 6, 150, 28});

    text4_ = new QPlainTextEdit(page);
    text4_->setObjectName(QStringLiteral("Text4"));
    text4_->setGeometry(8, 38, 380, 148);
    text4_->setReadOnly(true);
    outlinedWhileFocused(text4_);
    text4_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text4_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(9);
    text4_->setFont(fixed);

    addLabel(page, 36, QStringLiteral("Mostrar spots de :"), {396, 40, 150, 18});
    list1_ = new QListWidget(page);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setGeometry(396, 60, 150, 64);
    for (const char* band : {"144 Mhz", "432 Mhz", "1,2 Ghz"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(band), list1_);
        // Without the selectable flag a band can be ticked but not highlighted. The order of the
        // rows matters, since sendFilter passes the ticks on by position.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list1_->setEnabled(false);
    addLabel(page, 37, QStringLiteral("Bytes Send / Rcvd"), {396, 132, 150, 18});
    label38_ = addLabel(page, 38, QStringLiteral("(0 / 0)"), {396, 152, 150, 20});

    addLabel(page, 33, QStringLiteral("Texto / Comando a enviar"), {8, 190, 300, 16});
    text5_ = new QLineEdit(page);
    text5_->setObjectName(QStringLiteral("Text5"));
    text5_->setGeometry(8, 206, 300, 24);
    command4_ = addButton(page, "Command4", QStringLiteral("Enviar"), {316, 204, 72, 28});

    addLabel(page, 47, QStringLiteral("Envío spot"), {396, 236, 150, 16})->setStyleSheet(
        QStringLiteral("font-weight: bold;"));
    addLabel(page, 44, QStringLiteral("Estación DX"), {8, 236, 110, 16});
    addLabel(page, 45, QStringLiteral("Frecuencia"), {124, 236, 90, 16});
    addLabel(page, 46, QStringLiteral("Comentario"), {220, 236, 170, 16});
    text7_[0] = addBox(page, QStringLiteral("Text7"), 0, {8, 252, 110, 24});
    text7_[1] = addBox(page, QStringLiteral("Text7"), 1, {124, 252, 90, 24});
    text7_[2] = addBox(page, QStringLiteral("Text7"), 2, {220, 252, 168, 24});
    command7_ = addButton(page, "Command7", QStringLiteral("Enviar"), {396, 252, 72, 28});

    // The command box is left out on purpose: there Enter sends, and this filter would turn it
    // into a Tab.
    for (QLineEdit* box : {text6_[0], text6_[1], text7_[0], text7_[1], text7_[2]})
        box->installEventFilter(this);
    // Connected before the last node is filled in below, so that setting those texts already
    // enables the connect button.
    for (QLineEdit* box : text6_)
        connect(box, &QLineEdit::textChanged, this, &ClusterPanel::enableConnect);
    connect(command6_, &QPushButton::clicked, this, &ClusterPanel::connectOrDisconnect);
    connect(command4_, &QPushButton::clicked, this, &ClusterPanel::sendCommand);
    // Enter in the command box sends, as "Enviar" does, and like it only while connected.
    connect(text5_, &QLineEdit::returnPressed, command4_, &QPushButton::click);
    connect(command7_, &QPushButton::clicked, this, &ClusterPanel::sendSpot);
    // Connected only after the bands were added and unticked, so building the list sends no
    // filter.
    connect(list1_, &QListWidget::itemChanged, this, &ClusterPanel::sendFilter);

    connect(connection_, &ClusterConnection::opened, this, &ClusterPanel::onOpened);
    connect(connection_, &ClusterConnection::received, this, &ClusterPanel::onReceived);
    connect(connection_, &ClusterConnection::countersChanged, this, &ClusterPanel::showCounters);
    connect(connection_, &ClusterConnection::closed, this, &ClusterPanel::showDisconnected);
    connect(connection_, &ClusterConnection::failed, this,
            [this](QAbstractSocket::SocketError e, const QString& reason) { onFailed(int(e), reason); });

    if (!log.isSearchView()) {
        if (const std::optional<ClusterEndpoint> node = lastClusterEndpoint()) {
            // A stored node may lack its port. The port box then stays empty and the connect
            // button off until one is typed.
            text6_[0]->setText(node->host);
            if (node->port)
                text6_[1]->setText(*node->port);
        }
    }
}

ClusterPanel::~ClusterPanel()
{
    // Dropped without signals, so that showDisconnected is not run on a panel being destroyed. The
    // widgets it would touch belong to the page, not to this object.
    connection_->drop();
}

bool ClusterPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the host, port and spot boxes moves on, as a Tab would.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EnviarTecles(QStringLiteral("\t"));
            // The key is consumed here, so the box itself never handles Enter.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ClusterPanel::enableConnect()
{
    // Only emptiness is tested while typing; whether the port is a usable number is judged at the
    // click.
    command6_->setEnabled(!text6_[0]->text().isEmpty() && !text6_[1]->text().isEmpty());
}

void ClusterPanel::connectOrDisconnect()
{
    // One button serves three states: open, it says goodbye; idle, it dials; in between,
    // connecting or still closing, a click does nothing.
    if (connection_->isOpen()) {
        connection_->sayGoodbye();
        // The controls go off at once, without waiting for "BYE" to leave. When closed arrives
        // later, the same settings are merely applied again.
        showDisconnected();
        return;
    }
    if (!connection_->isIdle())
        return;  // a connection is being made already
    const std::optional<quint16> port = clusterPort(text6_[1]->text());
    if (!port) {
        refuse(&log_, QStringLiteral("El puerto ha de ser un número de 1 a 65535"),
               QStringLiteral("El port ha de ser un número de 1 a 65535"));
        return;
    }
    connection_->open(text6_[0]->text().trimmed(), *port);
}

void ClusterPanel::onOpened()
{
    command6_->setText(state().Idioma == 0 ? QStringLiteral("Desconectar") : QStringLiteral("Desconnectar"));
    for (QWidget* w : {static_cast<QWidget*>(list1_), static_cast<QWidget*>(command4_),
                       static_cast<QWidget*>(command7_)})
        w->setEnabled(true);
    // Matches the counters, which the connection zeroed just before it emitted opened.
    label38_->setText(QStringLiteral("(0 / 0)"));
    // The next node may write in another encoding. The connection has gone back to Latin-1 too,
    // until the screen reaches a new verdict.
    screen_.forgetEncoding();
    // Remembered only once connected, so an address that failed does not replace the last one that
    // worked. If the file cannot be written, the operator is told and the connection stays up.
    if (!rememberClusterEndpoint(text6_[0]->text(), text6_[1]->text()))
        say(&log_, MsgIcon::Exclamation, QStringLiteral("No se ha podido escribir Telnet.dat"),
            QStringLiteral("No s'ha pogut escriure Telnet.dat"), QStringLiteral("Cluster"), QStringLiteral("Cluster"));
}

void ClusterPanel::onReceived(const QByteArray& data)
{
    // The connection adds the block to its count before emitting received, so the label already
    // includes these bytes.
    showCounters();
    QString added;
    const bool trimmed = screen_.append(data, &added);
    // No value means the screen cannot tell yet, and the connection keeps the encoding it has.
    if (const std::optional<bool> utf8 = screen_.nodeWritesUtf8())
        connection_->setNodeUtf8(*utf8);
    // When old text was cut from the screen, the box no longer matches it and is filled anew.
    // Otherwise only the new text is added, which spares redrawing the whole.
    if (trimmed) {
        text4_->setPlainText(screen_.text());
    } else {
        QTextCursor end(text4_->document());
        end.movePosition(QTextCursor::End);
        // Inserted at the end rather than appended as a paragraph: a block from the socket can
        // stop in the middle of a line, and the next must continue it.
        end.insertText(added);
    }
    text4_->moveCursor(QTextCursor::End);
    text4_->ensureCursorVisible();
}

void ClusterPanel::onFailed(int error, const QString& reason)
{
    // A failure is not followed by closed, because the connection aborts its socket with signals
    // blocked, so the controls are put back here.
    showDisconnected();
    const QString host = text6_[0]->text();
    if (error == QAbstractSocket::HostNotFoundError) {
        say(&log_, MsgIcon::Exclamation, QStringLiteral("No se ha podido estrablecer conexión con ") + host,
            QStringLiteral("No s'ha pogut establir connexió amb ") + host, QStringLiteral("Error conexión"),
            QStringLiteral("Error connexió"));
        return;
    }
    say(&log_, MsgIcon::Exclamation,
        QStringLiteral("Error en la conexión con ") + host + QStringLiteral(": ") + reason,
        QStringLiteral("Error en la connexió amb ") + host + QStringLiteral(": ") + reason,
        QStringLiteral("Error conexión"), QStringLiteral("Error connexió"));
}

void ClusterPanel::showDisconnected()
{
    command6_->setText(connectCaption());
    for (QWidget* w : {static_cast<QWidget*>(list1_), static_cast<QWidget*>(command4_),
                       static_cast<QWidget*>(command7_)})
        w->setEnabled(false);
}

void ClusterPanel::showCounters()
{
    label38_->setText(byteCounters(connection_->bytesSent(), connection_->bytesReceived()));
}

void ClusterPanel::sendCommand()
{
    // Sending does nothing while unconnected, yet the box is cleared all the same. The button
    // being on only while connected keeps typed text from being lost that way.
    connection_->send(commandLine(text5_->text()), true);
    text5_->clear();
}

void ClusterPanel::sendSpot()
{
    // Spots are left out of the bytes sent.
    connection_->send(spotLine(text7_[0]->text(), text7_[1]->text(), text7_[2]->text()), false);
    for (QLineEdit* box : text7_)
        box->clear();
}

void ClusterPanel::sendFilter()
{
    // One entry for each row, in list order: with only "432 Mhz" ticked it is false, true, false.
    QList<bool> ticked;
    for (int i = 0; i < list1_->count(); ++i)
        ticked << (list1_->item(i)->checkState() == Qt::Checked);
    const QStringList lines = filterLines(spotFilter(ticked));
    // Marking the first line is enough, as the next socket report also counts what still waits.
    // With lines of 20 and 15 bytes both queued before that report, 35 are added. Marking each
    // could count waiting bytes twice.
    for (int i = 0; i < lines.size(); ++i)
        connection_->send(lines.at(i), i == 0);
}

}  // namespace kx::station
