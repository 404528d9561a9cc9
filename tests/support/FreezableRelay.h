#pragma once
// A TCP relay to the PostgreSQL test server that can stand for a server that stops answering.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "PgTestServer.h"

namespace sba::test {

// A TCP relay to the test server on a port of its own. Frozen, it passes nothing in either
// direction and leaves new connections unanswered: a server that stopped.
class TFreezableRelay {
public:
    TFreezableRelay() {
        // No program the test starts may hold the relay's sockets open.
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~TFreezableRelay() {
        stop_ = true;
        acceptor_.join();
        for (auto& t : pumps_) t.join();
        ::close(listen_);
    }
    int Port() const { return port_; }
    void Freeze() { frozen_ = true; }
    // Passes data again; connections left unanswered meanwhile stay so.
    void Thaw() {
        freezeAfter_ = INT64_MAX;
        textArmed_ = false;
        frozen_ = false;
    }
    // Freezes once this many bytes went from the client to the server after the call.
    void FreezeAfter(int64_t bytes) { freezeAfter_ = sent_.load() + bytes; }
    // Freezes once a client sent the text (the data that holds it still reaches the server). Set
    // before the first connection.
    void FreezeAtText(const std::string& text) {
        freezeText_ = text;
        textArmed_ = true;
    }
    // Closes every connection it relays: a server that went away.
    void Drop() { dropped_ = true; }
    bool Frozen() const { return frozen_.load(); }
    // The connections it took.
    int Accepted() const { return accepted_.load(); }

private:
    void Accept() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(std::stoi(PgEnv("PGPORT", "5432"))));
            ::inet_pton(AF_INET, PgEnv("PGHOST", "127.0.0.1").c_str(), &a.sin_addr);
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            pumps_.emplace_back([this, client, server] { Pump(client, server); });
            ++accepted_;
        }
    }
    void Pump(int a, int b) {
        char buf[65536];
        bool open = true;
        std::string seen;  // the client's last bytes, for a text that spans two reads
        while (!stop_ && open) {
            if (frozen_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            if (dropped_) break;
            for (int i = 0; i < 2 && open && !frozen_; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n <= 0 || ::write(p[1 - i].fd, buf, static_cast<size_t>(n)) != n) open = false;
                if (i == 0 && n > 0 && (sent_ += n) >= freezeAfter_.load()) frozen_ = true;
                if (i == 0 && n > 0 && textArmed_) {
                    seen.append(buf, static_cast<size_t>(n));
                    if (seen.find(freezeText_) != std::string::npos) frozen_ = true;
                    if (seen.size() >= freezeText_.size()) seen.erase(0, seen.size() - freezeText_.size() + 1);
                }
            }
        }
        ::close(a);
        ::close(b);
    }
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false}, frozen_{false}, dropped_{false}, textArmed_{false};
    std::atomic<int64_t> sent_{0}, freezeAfter_{INT64_MAX};
    std::string freezeText_;
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::vector<std::thread> pumps_;  // touched by the acceptor only, joined after it
};

}  // namespace sba::test
