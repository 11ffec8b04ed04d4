// Compiled into every test that uses the fake terminal (an interface source of
// pellix_fake_terminal).
//
// Binding a socket asks the system's proxy configuration, which starts a resolver thread
// inside the network library. Under load that thread can still be exiting when the leak
// check runs at the end of the process, which then reports its thread data as leaked. The
// tests talk on loopback only: they never need a proxy.

#include <QNetworkProxyFactory>

namespace {

const bool noSystemProxy = [] {
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    return true;
}();

} // namespace
