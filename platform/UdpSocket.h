#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QUdpSocket;
class QNetworkDatagram;

// A failure of the socket: a Winsock-style error number, its source and its text.
struct SocketError
{
    int number = 0;
    QString source;
    QString description;
};

// The UDP socket of a control, after the Winsock control in UDP mode.
//
// - bind() takes one local IPv4 address and port exclusively: a port that is taken, or an
//   address this machine does not have, fails.
// - Sends go to the destination last set (setRemoteHost/setRemotePort); an arriving
//   datagram never changes it.
// - Each arriving datagram raises dataArrival() once; inside that signal getData() yields
//   its bytes (the controls read them as Latin-1 text, one character per byte) and
//   senderIP()/senderPort() its sender as dotted IPv4 text and port.
// - Failures throw SocketError. A refused connection (the network reporting an earlier
//   datagram as undeliverable) is number 10054.
//
// Everything runs on the thread of the event loop; signals are delivered directly.
class UdpSocket : public QObject
{
    Q_OBJECT
public:
    enum : int {
        ErrConnectionReset = 10054,
        ErrAddressInUse = 10048,
        ErrAddressNotAvailable = 10049,
        ErrMessageTooLong = 10040,
        ErrNetworkDown = 10050,
        ErrAccess = 10013,
        ErrNoBuffers = 10055,
        ErrWouldBlock = 10035,
        ErrInvalidArgument = 10022,
        ErrHostNotFound = 11001,
        ErrInvalidState = 40020,
    };

    explicit UdpSocket(QObject *parent = nullptr);
    ~UdpSocket() override;

    // Binds localIp:localPort (port 0: any free port; "" or "0.0.0.0": every address).
    void bind(int localPort, const QString &localIp);
    // Set-up mode, for a control that must hear broadcasts on its card: binds every
    // address on the port, keeps only datagrams that arrived on the card of localIp (sent
    // to localIp, or broadcast on that card's interface), sends from localIp, and reports
    // localIp as the local address. The same failures as bind(): a taken port, an address
    // this machine does not have. "" or "0.0.0.0" is a plain bind of every address.
    void bindSetup(int localPort, const QString &localIp);
    void close();
    bool isBound() const;

    void setRemoteHost(const QString &host);
    void setRemotePort(int port);
    const QString &remoteHost() const { return m_remoteHost; }
    int remotePort() const { return m_remotePort; }

    // Sends the bytes as one datagram to the destination.
    void sendData(const QByteArray &bytes);

    // Inside dataArrival: the datagram and its sender. getData() throws the receive error
    // that dataArrival reports, if any.
    const QByteArray &getData() const;
    const QString &senderIP() const { return m_senderIp; }
    int senderPort() const { return m_senderPort; }

    const QString &localIP() const { return m_localIp; }
    int localPort() const;

    // Test hooks: deliver a datagram or a receive error as if it had arrived, synchronously.
    void injectDatagram(const QByteArray &bytes, const QString &senderIp, int senderPort);
    void injectError(int number, const QString &description);

signals:
    void dataArrival(int bytesTotal);

private:
    void onReadyRead();
    void onErrorOccurred();
    void deliver(const QByteArray &bytes, const QString &ip, int port);
    void deliverError(const SocketError &error);
    SocketError lastSocketError() const;
    // Whether an arrived datagram is handed to the control (in set-up mode: only what
    // arrived on the chosen card).
    bool keep(const QNetworkDatagram &datagram) const;
    // Set-up mode: sends from the chosen card's address.
    void sendFromCard(const QByteArray &bytes, quint32 to, quint16 port);

    // Set-up mode: the chosen card (interface index 0: not in set-up mode).
    int m_cardIndex = 0;
    quint32 m_cardAddress = 0;
    quint32 m_cardBroadcast = 0;

    QUdpSocket *m_socket = nullptr;
    QString m_localIp;
    QString m_remoteHost;
    int m_remotePort = 0;

    // The datagram being delivered.
    QByteArray m_data;
    QString m_senderIp;
    int m_senderPort = 0;
    bool m_hasError = false;
    SocketError m_error;
    bool m_reading = false;
    bool m_sending = false;
};
