// The workbench's HTTP server: Boost.Beast over Boost.Asio, on the loopback address only, kept
// in this one translation unit (its headers are slow to compile). It moves requests to a
// handler and its answers back, and knows nothing of what they mean.
#pragma once

#include <functional>

#include "serve/workbench_api.h"

namespace oa::serve {

using Handler = std::function<Response(const Request&)>;

// Listens on 127.0.0.1:port (0: a free port the system picks), calls ready(port) once it
// listens, then answers every request with handle() until SIGINT or SIGTERM (Ctrl-C), when it
// closes its sockets and returns. A request the HTTP parser refuses gets one answer, 400
// (malformed), 413 (a body over maxBodyBytes) or 431 (headers over maxHeaderBytes), and its
// connection is closed. Throws InputError when the port cannot be had.
void serveHttp(unsigned short port, const std::function<void(unsigned short)>& ready, const Handler& handle);

}  // namespace oa::serve
