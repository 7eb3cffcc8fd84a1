#pragma once

#include "database.h"
#include "http.h"
#include "id_token.h"

#include <QJsonArray>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace moxiwell::peer {

// A loopback stand-in for a hosted backend project: its auth interface (/auth/v1/…) and its
// REST interface (/rest/v1/…) over one database, and the test controls (/test/…):
//   POST /test/users     {"email", "name", "provider" (google), "sub"}   → 201, the user
//   POST /test/sessions  {"user_id", "expires_in" (3600)}                → 200, a token reply
//   POST /test/id_token  {"provider" (google), "audience", "issuer", "public_key" (PEM) or
//                         "jwks_url"}: how that provider's identity tokens are checked
//   POST /test/fail      {"method", "path", "status", "body", "times" (1)}: the next matching
//                         requests get that reply and reach nothing
//   POST /test/hold      {"method", "path", "skip" (0)}: matching requests, after the first
//                         `skip` of them, wait until /test/release
//   GET  /test/held      {"held": the number of requests waiting}
//   POST /test/release   lets every waiting request go on and ends every hold
//   GET  /test/requests  the auth and REST requests so far: {"method", "target", "body"}
//                         (bodies of REST requests only: auth bodies carry tokens)
//   DELETE /test/requests  forgets them
// Every auth and REST request needs the publishable key in "apikey"; a target longer than
// 8 KiB is answered 414, as the hosted gateway does. Safe to call from many threads.
//
// The project's settings that the hosted service lets its owner change, with its defaults.
struct PeerSettings {
    int maxRows = 0;            // rows per REST read at most ("max rows"); 0: no cap
    bool manualLinking = false; // linking a further identity ("manual linking"); off
};

class Peer {
public:
    Peer(std::string conninfo, std::string key, PeerSettings settings = {});

    Reply handle(const Request& request);

private:
    struct Failure {
        std::string method;
        std::string path;
        Reply reply;
        int times = 1;
    };

    Reply control(const Request& request);
    Reply serve(const Request& request);
    // Waits while a hold matches; then the armed failure for the request, if any.
    std::optional<Reply> intercept(const Request& request);

    Pool pool_;
    std::string key_;
    PeerSettings settings_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::vector<Failure> failures_;
    struct Hold {
        std::string method;
        std::string path;
        int skip = 0;
    };

    std::vector<Hold> holds_;
    int held_ = 0;
    std::uint64_t releases_ = 0;
    QJsonArray log_;
    std::map<std::string, IdTokenCheck> checks_;
};

} // namespace moxiwell::peer
