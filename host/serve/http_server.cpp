// The workbench's HTTP server over Boost.Beast: one thread, one io_context, each connection a
// chain of asynchronous reads and writes, so the handler is never called twice at once.

#include "serve/http_server.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "input_error.h"

namespace oa::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr auto idleLimit = std::chrono::seconds(30);

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const Handler& handle) : stream_(std::move(socket)), handle_(handle) {}

    void start() { read(); }

private:
    void read() {
        parser_.emplace();
        parser_->body_limit(maxBodyBytes);
        parser_->header_limit(maxHeaderBytes);
        stream_.expires_after(idleLimit);
        http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset || ec == asio::error::eof) {
            close();
            return;
        }
        if (ec) {
            // What the parser refuses is answered once, then the connection is closed.
            Response r{400, "text/plain; charset=utf-8", securityHeaders(),
                       fmt::format("oa: the request is not valid HTTP ({}); use the workbench's page\n", ec.message())};
            if (ec == http::error::body_limit) {
                r.status = 413;
                r.body = fmt::format("oa: the request body is larger than {} bytes; send a smaller one\n", maxBodyBytes);
            } else if (ec == http::error::header_limit) {
                r.status = 431;
                r.body = fmt::format("oa: the request's line and headers are larger than {} bytes; send shorter ones "
                                     "(the workbench's page sends a few hundred bytes)\n",
                                     maxHeaderBytes);
            }
            send(r, 11, false);
            return;
        }
        http::request<http::string_body> req = parser_->release();
        Request r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        for (const auto& field : req) r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        r.body = std::move(req.body());
        send(handle_(r), req.version(), req.keep_alive());
    }

    void send(const Response& r, unsigned version, bool keepAlive) {
        res_ = {};
        res_.version(version);
        res_.result(static_cast<unsigned>(r.status));
        if (!r.contentType.empty()) res_.set(http::field::content_type, r.contentType);
        for (const auto& [k, v] : r.headers) res_.insert(k, v);
        res_.body() = r.body;
        res_.keep_alive(keepAlive);
        res_.prepare_payload();
        stream_.expires_after(idleLimit);
        http::async_write(stream_, res_, beast::bind_front_handler(&Session::onWrite, shared_from_this(), keepAlive));
    }

    void onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
        if (ec || !keepAlive) {
            close();
            return;
        }
        read();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> res_;
    const Handler& handle_;
};

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& io, tcp::acceptor& acceptor, const Handler& handle)
        : io_(io), acceptor_(acceptor), handle_(handle) {}

    void accept() {
        acceptor_.async_accept(asio::make_strand(io_), beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
    }

private:
    void onAccept(beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (!ec) std::make_shared<Session>(std::move(socket), handle_)->start();
        accept();
    }

    asio::io_context& io_;
    tcp::acceptor& acceptor_;
    const Handler& handle_;
};

}  // namespace

void serveHttp(unsigned short port, const std::function<void(unsigned short)>& ready, const Handler& handle) {
    asio::io_context io(1);
    tcp::acceptor acceptor(io);
    const tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code ec;
    acceptor.open(at.protocol(), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw InputError(Location::input(fmt::format("127.0.0.1:{}", port)), fmt::format("cannot listen there ({}); give another --port, or 0 for any free one",
                                     ec.message()));
    // Ctrl-C is taken from here on: the address is printed only once it stops the server cleanly.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) {
        beast::error_code ignored;
        acceptor.close(ignored);
        io.stop();
    });
    ready(acceptor.local_endpoint().port());
    std::make_shared<Listener>(io, acceptor, handle)->accept();
    io.run();
}

}  // namespace oa::serve
