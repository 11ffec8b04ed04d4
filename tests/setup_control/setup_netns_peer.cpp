// A terminal stand-in for the broadcast tests, run inside a network namespace:
//
//   setup_netns_peer PORT ACTION...
//
// Binds every address on PORT, prints "ready", waits (5 s at most) for one datagram,
// prints "search from ADDRESS CODE" (CODE = characters 23-24 of the frame), then carries
// out the actions in order and exits:
//   bcast:IFNAME:TEXT   TEXT as a broadcast to 255.255.255.255 out of IFNAME
//   ucast:ADDRESS:TEXT  TEXT to ADDRESS
// both to the port the datagram came from.

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool sendTo(int fd, const std::string &text, in_addr to, int port, unsigned ifindex)
{
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(uint16_t(port));
    dst.sin_addr = to;

    iovec iov{const_cast<char *>(text.data()), text.size()};
    msghdr msg{};
    msg.msg_name = &dst;
    msg.msg_namelen = sizeof dst;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;

    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (ifindex != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = int(ifindex);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    return sendmsg(fd, &msg, 0) == ssize_t(text.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const int port = std::atoi(argv[1]);

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        std::perror("bind");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    char buf[2048];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(fd, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    if (n < 0) {
        std::printf("timeout\n");
        return 1;
    }
    buf[n] = 0;
    const std::string request(buf, size_t(n));
    char fromText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, fromText, sizeof fromText);
    std::printf("search from %s %s\n", fromText, request.size() >= 24 ? request.substr(22, 2).c_str() : "");
    std::fflush(stdout);
    const int replyPort = ntohs(from.sin_port);

    for (int i = 2; i < argc; ++i) {
        const std::string action = argv[i];
        const size_t c1 = action.find(':');
        const size_t c2 = action.find(':', c1 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos)
            return 2;
        const std::string kind = action.substr(0, c1);
        const std::string where = action.substr(c1 + 1, c2 - c1 - 1);
        const std::string text = action.substr(c2 + 1);
        bool ok = false;
        if (kind == "bcast") {
            in_addr all{};
            all.s_addr = htonl(INADDR_BROADCAST);
            ok = sendTo(fd, text, all, replyPort, if_nametoindex(where.c_str()));
        } else if (kind == "ucast") {
            in_addr to{};
            ok = inet_pton(AF_INET, where.c_str(), &to) == 1 && sendTo(fd, text, to, replyPort, 0);
        }
        if (!ok) {
            std::perror(action.c_str());
            return 1;
        }
        usleep(20000); // keeps the arrival order of datagrams on different links
    }
    std::printf("done\n");
    std::fflush(stdout);
    close(fd);
    return 0;
}
