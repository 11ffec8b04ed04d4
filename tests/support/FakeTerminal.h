#pragma once

// A terminal on the loopback network for tests: it binds this test's terminal address
// (testnet::terminalIp(), 127.0.0.2 when started by hand; the control binds
// testnet::controlIp() and drops datagrams from its own address), checks every request
// frame it receives (HEAD, length field, digest, 00TAIL), records it and answers with
// whatever frame text the test gives it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "tests/support/TestNet.h"

class QUdpSocket;

struct RecordedRequest
{
    QString frame;        // the datagram text as it arrived
    QByteArray bytes;     // the request: PayloadHeader and data
    int code = -1;        // byte 8
    quint32 time = 0;     // the time field, least significant byte first
    QString senderIp;
    int senderPort = 0;
};

class FakeTerminal : public QObject
{
    Q_OBJECT
public:
    // This test's terminal address, testnet::terminalIp().
    static const char *const kAddress;

    // Binds address:port (port 0: any free port).
    explicit FakeTerminal(int port = 0, const QString &address = QString::fromLatin1(kAddress),
                          QObject *parent = nullptr);
    ~FakeTerminal() override;

    bool isBound() const;
    QString ip() const { return m_address; }
    int port() const;

    const QList<RecordedRequest> &requests() const { return m_requests; }
    // Every datagram that was not a well-formed request, with the reason.
    const QStringList &failures() const { return m_failures; }
    void clear();

    // Waits (running the event loop) until at least count requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 2000);
    // Lets the event loop deliver whatever is under way, then reports whether nothing
    // more than count requests arrived.
    bool noMoreThan(int count, int settleMs = 100);

    // Sends text as one datagram (Latin-1) to ip:port.
    void sendText(const QString &text, const QString &toIp, int toPort);
    void sendBytes(const QByteArray &bytes, const QString &toIp, int toPort);

    // Checks a request frame; on success fills out, else says why.
    static bool decodeRequest(const QString &frame, RecordedRequest &out, QString *why = nullptr);

    // A reply frame: "HEAD", length field, the 10 header bytes (MAC, type1, type2, code,
    // status), the data, a 24-byte trailer, "00TAIL".
    static QString replyFrame(const QString &mac, int type1, int type2, int code, int status,
                              const QByteArray &data,
                              const QByteArray &trailer = QByteArray(24, '\0'));
    // The same from "HH HH ..." text of the data.
    static QString replyFrame(const QString &mac, int type1, int type2, int code, int status,
                              const char *dataHex);
    // A frame around hexadecimal payload text given as it is to stand (any case, any
    // characters): "HEAD", the length field, payload, trailer text (48 characters by
    // default), "00TAIL".
    static QString frameText(const QString &payloadText,
                             const QString &trailerText = QString(48, QLatin1Char('0')));
    static QByteArray hexBytes(const char *spacedHex);
    static QString upperHex(const QByteArray &bytes);

signals:
    void requestReceived(const RecordedRequest &request);

private:
    void onReadyRead();

    QString m_address;
    QUdpSocket *m_socket;
    QList<RecordedRequest> m_requests;
    QStringList m_failures;
};
