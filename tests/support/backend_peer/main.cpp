// The loopback backend peer: serves a throwaway copy of the backend schema on 127.0.0.1.
//
//   backend_peer --schema backend/schema.sql [--key KEY] [--port N] [--database NAME]
//                [--max-rows N] [--manual-linking]
// (--database: serve a database a killed peer made, as it is, instead of a new one;
// --max-rows: cut every REST read at N rows, as a project's "max rows" setting does;
// --manual-linking: accept linking a further identity, which a project refuses until its
// owner turns "manual linking" on)
//
// The cluster comes from libpq's environment (PGHOST, PGPORT, PGUSER, PGPASSWORD), as
// pg_virtualenv sets it. Prints "backend peer listening on 127.0.0.1:PORT database NAME"
// once it serves; stops, and drops its database, when its standard input closes or on
// SIGTERM or SIGINT.
#include "database.h"

#include <memory>
#include "peer.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

// The publishable key the peer expects unless told another: the vendor's prefix and 31
// characters, like a real one.
constexpr auto defaultKey = "sb_publishable_moxiwellLoopbackPeerTestKey0001";

moxiwell::peer::Request convert(const httplib::Request& in)
{
    moxiwell::peer::Request out;
    out.method = in.method;
    out.target = in.target;
    moxiwell::peer::splitTarget(in.target, out.path, out.query);
    out.apikey = in.get_header_value("apikey");
    out.authorization = in.get_header_value("Authorization");
    out.prefer = in.get_header_value("Prefer");
    out.body = in.body;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string schema;
    std::string key = defaultKey;
    int port = 0;
    std::string existing;
    moxiwell::peer::PeerSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--manual-linking") {
            settings.manualLinking = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        const std::string value = argv[++i];
        if (option == "--schema")
            schema = value;
        else if (option == "--key")
            key = value;
        else if (option == "--port")
            port = std::stoi(value);
        else if (option == "--database")
            existing = value;
        else if (option == "--max-rows")
            settings.maxRows = std::stoi(value);
    }
    if (schema.empty()) {
        std::cerr << "usage: backend_peer --schema FILE [--key KEY] [--port N] [--max-rows N]"
                     " [--manual-linking]\n";
        return 2;
    }

    // Every thread inherits the blocked set; one thread waits for the stop signals.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        std::unique_ptr<moxiwell::peer::ScratchDatabase> made =
            existing.empty() ? std::make_unique<moxiwell::peer::ScratchDatabase>(schema)
                             : std::make_unique<moxiwell::peer::ScratchDatabase>(
                                   moxiwell::peer::ScratchDatabase::Existing{existing});
        moxiwell::peer::ScratchDatabase& database = *made;
        moxiwell::peer::Peer peer(database.conninfo(), key, settings);
        httplib::Server server;
        server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        const auto handler = [&peer](const httplib::Request& in, httplib::Response& out) {
            const moxiwell::peer::Reply reply = peer.handle(convert(in));
            out.status = reply.status;
            for (const auto& [header, value] : reply.headers)
                out.set_header(header, value);
            if (!reply.body.empty() || !reply.contentType.empty())
                out.set_content(reply.body, reply.contentType.c_str());
        };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Patch(".*", handler);
        server.Delete(".*", handler);

        const int bound = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1)
                                   : server.bind_to_any_port("127.0.0.1");
        if (bound < 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");

        std::thread([] {
            char buffer[256];
            while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            kill(getpid(), SIGUSR1);
        }).detach();
        std::thread stopper([&server, &stops] {
            int signal = 0;
            sigwait(&stops, &signal);
            while (!server.is_running()) // stop() does nothing before the server listens
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            server.stop();
        });

        std::cout << "backend peer listening on 127.0.0.1:" << bound << " database "
                  << database.name() << std::endl;
        server.listen_after_bind();
        stopper.join();
    } catch (const std::exception& error) {
        std::cerr << "backend peer: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
