/*
 * A loopback TCP relay that drops connections on demand. The constructor binds a listener to a
 * kernel-chosen port and starts one thread that runs the relay loop until the destructor sets
 * m_stop and joins it. Each pass, that thread polls the listener and both sockets of every link
 * for up to 20 ms. It forwards bytes both ways and opens a fresh server connection for each
 * accepted client. cutOne, called from another thread, only raises m_pendingCuts. The loop later
 * marks a random link, lets its next client data through, and discards the server's replies until
 * a random 0–60 ms deadline. It then closes both sockets and counts the cut in m_cuts.
 */
#include "fault_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

namespace lumo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Port 0 asks the kernel for any free port; both fields are converted to network byte order.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Loops because send may take fewer bytes than asked. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE.
bool sendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// One relayed connection; both descriptors belong to the link and are always closed together.
struct Link {
    int client = -1;
    int server = -1;
    bool cutAfterRequest = false;
    bool dropping = false; // the request went through: answers are thrown away until the cut
    Clock::time_point cutAt;
};

} // namespace

FaultProxy::FaultProxy(quint16 serverPort)
    : m_serverPort(serverPort)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // getsockname after binding to port 0 reads back the port the kernel actually assigned.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 128) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the fault proxy cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

FaultProxy::~FaultProxy()
{
    // The loop checks m_stop once per pass, so the 20 ms poll timeout bounds how long join waits.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

void FaultProxy::run()
{
    std::vector<Link> links;
    std::mt19937 random(7);
    char buffer[65536];
    const auto close = [&](std::size_t i) {
        ::close(links[i].client);
        ::close(links[i].server);
        links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
    };
    while (!m_stop.load()) {
        // At most one pending cut is used per pass; with no links open it stays pending until a
        // connection arrives.
        if (m_pendingCuts.load() > 0 && !links.empty()) {
            --m_pendingCuts;
            links[std::uniform_int_distribution<std::size_t>(0, links.size() - 1)(random)].cutAfterRequest = true;
        }
        // Layout relied on below: index 0 is the listener, and link i has its client at 1+2i and
        // its server at 2+2i.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (const Link& link : links) {
            fds.push_back({link.client, POLLIN, 0});
            fds.push_back({link.server, POLLIN, 0});
        }
        // A failed poll, such as one interrupted by a signal, simply starts the next pass.
        if (::poll(fds.data(), fds.size(), 20) < 0)
            continue;
        const auto now = Clock::now();
        // Back to front, so that closing a link leaves the indexes of those before it alone.
        for (std::size_t i = links.size(); i-- > 0;) {
            Link& link = links[i];
            if (link.dropping && now >= link.cutAt) {
                ++m_cuts;
                close(i);
                continue;
            }
            const short fromClient = fds[1 + 2 * i].revents;
            const short fromServer = fds[2 + 2 * i].revents;
            bool open = true;
            // Hang-up and error also lead to recv, which then returns 0 or -1 and closes the link.
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(link.client, buffer, sizeof buffer, 0);
                open = got > 0 && sendAll(link.server, buffer, got);
                if (open && link.cutAfterRequest && !link.dropping) {
                    // Long enough for the server to act on it, too short for the answer to matter.
                    link.dropping = true;
                    link.cutAt = now + std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random));
                }
            }
            if (open && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = ::recv(link.server, buffer, sizeof buffer, 0);
                // While dropping, the server's bytes are still read so its socket does not back
                // up, but they are never sent on.
                open = got > 0 && (link.dropping || sendAll(link.client, buffer, got));
            }
            if (!open)
                close(i);
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in address = loopback(m_serverPort);
            if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                // The server is down: the workstation sees its connection close.
                ::close(client);
                if (server >= 0)
                    ::close(server);
                continue;
            }
            // Nagle is turned off on both sides so the relay adds no delay to small requests.
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            Link link;
            link.client = client;
            link.server = server;
            links.push_back(link);
        }
    }
    // Remaining links are closed when the thread stops.
    for (std::size_t i = links.size(); i-- > 0;)
        close(i);
}

} // namespace lumo::bench
