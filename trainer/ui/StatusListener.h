#pragma once
// Listens for status datagrams while a run is under way and passes their texts on; the end
// code ends the listener (the run goes on). It lives on the user-interface thread: decrypting
// at most 1 KiB per datagram costs nothing there.
#include "foundation/CAESNoWnd.h"

#include <QObject>
#include <QString>
#include <QUdpSocket>

class CStatusListener : public QObject {
    Q_OBJECT
public:
    explicit CStatusListener(QObject* parent = nullptr);

    // Binds to the profile's "StatusListener/Address" (default every IPv4 address) and
    // "StatusListener/Port" (default 12163). A failure is written to the standard error
    // stream only, as the operator needs nothing from it.
    bool start();
    bool isListening() const { return m_socket.state() == QAbstractSocket::BoundState; }
    quint16 port() const { return m_socket.localPort(); }

    static QString configuredAddress();
    static quint16 configuredPort();

signals:
    // The text of a status datagram, in the order they arrived.
    void statusText(const QString& text);
    // The end code arrived (after its text): the listener has closed.
    void endReceived();

private:
    void onReadyRead();

    CAESNoWnd m_cipher; // the UDP status key, read once for the listener's whole life
    QUdpSocket m_socket;
};
