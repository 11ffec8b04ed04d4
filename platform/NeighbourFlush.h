#pragma once

// Empties the neighbour (address-resolution) cache of one network card, so that
// terminals that have just changed their address are looked up afresh. Runs the `ip`
// command with an argument list (no shell), with no setting in its environment, and does
// not wait for it. Only a process that may change the cache (root or CAP_NET_ADMIN) runs
// it; otherwise the flush is skipped.

#include <QString>
#include <QStringList>

#include <functional>

namespace neighbour {

enum class FlushResult {
    Started,      // the command was started
    NotPermitted, // the process may not change the cache: skipped
    NoCard,       // no card of this PC holds the address: skipped
    NoCommand,    // no `ip` command found: skipped
    Failed,       // the command could not be started
};

// The arguments of `ip` that flush the cache of the named interface.
QStringList flushArguments(const QString &interfaceName);

// The name of the interface that holds the IPv4 address; empty when none does.
QString interfaceOfAddress(const QString &ipv4);

// Whether this process may change the neighbour cache.
bool mayChangeCache();

// Starts a program with arguments without waiting; true when it started.
using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;

// Flushes the cache of the card that holds cardAddress.
FlushResult flushNeighbourCache(const QString &cardAddress);
// The same with the permission and the way of starting given (for tests).
FlushResult flushNeighbourCache(const QString &cardAddress, bool permitted, const Starter &start);

} // namespace neighbour
