/*
 * Puts one TCP socket behind a few signals for its owner to follow. Each new connection zeroes the
 * byte counters and the encoding choice before opened goes out, and incoming bytes are counted
 * before they are passed on. An ordinary end is told by closed and an error by failed, while drop
 * ends the connection without a signal. Text sent while not connected is discarded.
 */
#include "station/ClusterConnection.h"

#include "station/ClusterText.h"

#include <QSignalBlocker>
#include <QTcpSocket>

namespace kx::station {

ClusterConnection::ClusterConnection(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, [this] {
        sent_ = 0;
        received_ = 0;
        countNextReport_ = false;
        utf8_ = false;
        emit opened();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &ClusterConnection::onReadyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, &ClusterConnection::onBytesWritten);
    connect(socket_, &QTcpSocket::disconnected, this, &ClusterConnection::closed);
    connect(socket_, &QTcpSocket::errorOccurred, this, &ClusterConnection::onError);
}

bool ClusterConnection::open(const QString& host, quint16 port)
{
    if (!isIdle())
        return false;
    socket_->connectToHost(host, port);
    return true;
}

bool ClusterConnection::isOpen() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

bool ClusterConnection::isIdle() const
{
    return socket_->state() == QAbstractSocket::UnconnectedState;
}

void ClusterConnection::send(const QString& text, bool counted)
{
    if (!isOpen())
        return;
    if (counted)
        countNextReport_ = true;
    socket_->write(nodeBytes(text, utf8_));
}

void ClusterConnection::sayGoodbye()
{
    send(commandLine(QStringLiteral("BYE")), true);
    // Leaves once "BYE" has gone out; the socket reports `closed`.
    socket_->disconnectFromHost();
}

void ClusterConnection::drop()
{
    if (isIdle())
        return;
    // With its signals blocked, the abort emits no disconnected, so no closed follows an end the
    // caller asked for.
    const QSignalBlocker quiet(socket_);
    socket_->abort();
}

void ClusterConnection::onReadyRead()
{
    const QByteArray data = socket_->readAll();
    if (data.isEmpty())
        return;
    received_ += double(data.size());
    emit received(data);
}

void ClusterConnection::onBytesWritten(qint64 bytes)
{
    if (!countNextReport_)
        return;
    countNextReport_ = false;
    // Of 300 bytes queued, a first report of 200 leaves 100 waiting: 200 + 100 are added at once,
    // and the later report of 100 is skipped because the flag is down.
    sent_ += double(bytes + socket_->bytesToWrite());
    emit countersChanged();
}

void ClusterConnection::onError(QAbstractSocket::SocketError error)
{
    // A node that closes the connection is reported by `closed` alone.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    const QString reason = socket_->errorString();
    {
        // Unblocked, the abort could emit disconnected as well, and the listener would get closed
        // besides failed.
        const QSignalBlocker quiet(socket_);
        socket_->abort();
    }
    emit failed(error, reason);
}

}  // namespace kx::station
