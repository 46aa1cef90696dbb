// oa serve: the workbench in the browser. The address printed carries the secret once; the
// page then holds it in a cookie. Ctrl-C stops the server; nothing is written on the way out.

#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "commands/commands.h"
#include "platform_browser.h"
#include "serve/http_server.h"
#include "serve/workbench_api.h"

namespace oa {

int run(const ServeCommand& command, const Libraries& libs) {
    unsigned char bytes[16];  // 128 bits
    platform::randomBytes(bytes, sizeof bytes);
    std::string secret;
    for (unsigned char b : bytes) secret += fmt::format("{:02x}", b);

    std::unique_ptr<serve::Workbench> workbench;
    serve::serveHttp(
        command.port,
        [&](unsigned short port) {
            workbench = std::make_unique<serve::Workbench>(libs, serve::WorkbenchSetup{command.folder, secret, port});
            const std::string address = fmt::format("http://127.0.0.1:{}/?key={}", port, secret);
            std::cout << "oa workbench for the folder " << workbench->folder().string() << "\n"
                      << "open " << address << "\n"
                      << "(the address holds this session's key: keep it to yourself; Ctrl-C stops the workbench)"
                      << std::endl;
            if (!command.noBrowser && !platform::openInBrowser(address))
                std::cerr << "oa: could not start a browser; open the address above in one\n";
        },
        [&](const serve::Request& request) { return workbench->handle(request); });
    std::cout << "workbench stopped" << std::endl;
    return 0;
}

}  // namespace oa
