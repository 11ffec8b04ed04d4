#pragma once

// A stop request of the system (SIGTERM from a service manager, SIGINT from a terminal,
// SIGHUP when the session ends) turned into a Qt signal on the event loop's thread. The
// handler itself only writes one byte into a socket pair, which is safe inside a signal
// handler; a notifier on the other end raises stopRequested from the event loop.

#include <QObject>

class QSocketNotifier;

class StopSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers (one instance per program at a time).
    explicit StopSignals(QObject *parent = nullptr);
    // Puts back the signals' default handling.
    ~StopSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void stopRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};
