#pragma once

// Each test executable's own corner of the loopback network, so that tests run side by
// side never reach each other's sockets: no late datagram of one test lands in another,
// and no port one test has just chosen is taken by another.
//
// CTest gives every test a slot number in PELLIX_TEST_SLOT (tests/CMakeLists.txt). Another
// suite run beside this one (a second build tree, a second clone) is given the same numbers,
// so a test leases its slot for its lifetime with a lock file in the temporary folder: when
// another process holds the number it was given, it takes the next free one. Its child
// processes inherit the leased number. Slot n owns the addresses 127.a.b.1 to 127.a.b.254 (a.b: n as two bytes) and kPortsPerSlot
// ports from kFirstPort + n * kPortsPerSlot, below the ports the kernel hands out for
// port 0. Slot 0, the one of a test started by hand, is 127.0.0.1 and 127.0.0.2; CTest
// never gives it out. Two things stay there on purpose: a set-up control binds 127.0.0.1,
// the one address the loopback card has (it holds its port on every address, so nothing
// else reaches it), and the set-up window's test keeps its terminal on 127.0.0.2, as the
// window's matching counts addresses up from the terminal's.

#include <QString>

namespace testnet {

constexpr int kFirstPort = 10000;
constexpr int kPortsPerSlot = 64;
constexpr int kMaxSlot = (32768 - kFirstPort) / kPortsPerSlot - 1;

int slot();

// 127.a.b.host of this test's slot.
QString address(int host);
// Where the controls under test bind.
inline QString controlIp() { return address(1); }
// Where the fake terminal binds.
inline QString terminalIp() { return address(2); }

// The slot's i-th port (0 <= i < kPortsPerSlot).
int port(int i);
// A port of the slot that nothing holds on controlIp() now; each call starts after the
// port the previous call gave, so ports chosen one after another differ until they are
// bound.
int freePort();
// The first port a set-up window tries; it goes downward from there.
inline int setupPort() { return port(kPortsPerSlot - 1); }

} // namespace testnet
