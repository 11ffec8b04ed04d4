#pragma once

// One ICMP echo ("is anybody at this address?") for the network set-up window's address
// matching. The unprivileged ICMP datagram socket is used where the system allows it
// (net.ipv4.ping_group_range), else a raw socket (root or CAP_NET_RAW). Where neither can
// be opened the probe answers Unavailable: it never claims an address is free when it
// could not ask.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace icmp {

enum class EchoResult {
    Answered,    // an echo reply came from the address in time
    NoAnswer,    // the request went out (or the text is no address) and no reply came
    Unavailable, // no ICMP socket could be opened: nothing was sent
};

enum class SocketKind { None, Datagram, Raw };

// Sends one echo request without data to the dotted IPv4 address and waits at most
// timeoutMs for its reply. Text that is not a dotted address of four numbers, and the
// limited broadcast address, give NoAnswer without sending. Blocks the caller.
EchoResult echo(const QString &address, int timeoutMs = 500);

// The kind of ICMP socket this process can open now.
SocketKind availableSocketKind();

// --- Packet helpers (exposed for tests) ---------------------------------------------

// The Internet checksum (one's complement sum of 16-bit words).
quint16 checksum(const QByteArray &bytes);

// An echo request: type 8, code 0, checksum, identifier and sequence number (network
// order), no data.
QByteArray echoRequest(quint16 id, quint16 seq);

// Whether a received packet is the reply to our request (the caller compares its sender
// with the address asked). A raw socket delivers the IP header first (withIpHeader) and
// every ICMP message of the host, so the identifier must match as well; a datagram
// socket delivers the ICMP message alone, its identifier set by the kernel, so only the
// sequence number is compared.
bool isEchoReply(const QByteArray &packet, bool withIpHeader, quint16 id, quint16 seq);

} // namespace icmp
