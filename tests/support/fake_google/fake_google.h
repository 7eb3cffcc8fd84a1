#pragma once

#include "calendar/google/google_config.h"

#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace moxiwell::test {

// Google on 127.0.0.1 for tests: the authorisation page (a 302 back to the redirect URI
// with a code and the state), the token endpoint (code exchange with the PKCE verifier
// checked, refresh), revocation, and the Calendar API under "/calendar/v3" behind a bearer
// check. The code exchange's identity token is an RS256 JWT signed with the fake's own key
// (publicKeyPem(), or the key set at "/oauth2/v3/certs"): issuer "https://accounts.google.com",
// audience the client id, the subject and e-mail set here, and the `nonce` of the
// authorisation request when it had one. It runs on its own threads; every method may be
// called from the test's thread. In a process of its own (the program `fake_google`) it is
// steered over HTTP: POST "/test/subject" and "/test/token_nonce" with the value as the body
// (an empty nonce: as asked).
class FakeGoogle {
public:
    using Params = std::multimap<std::string, std::string>;

    struct Request {
        std::string method;
        std::string path;  // decoded
        std::string target; // as sent: path and query, percent-encoded
        Params query;      // decoded query items
        Params form;       // decoded form fields of a form body
        std::map<std::string, std::string> headers;
        std::string body;

        [[nodiscard]] std::string queryValue(const std::string& name) const;
        [[nodiscard]] std::string formValue(const std::string& name) const;
    };

    struct Reply {
        Reply(int status = 200, std::string body = {}, std::string contentType = "application/json",
              std::string location = {})
            : status(status), body(std::move(body)), contentType(std::move(contentType)),
              location(std::move(location))
        {
        }
        int status;
        std::string body;
        std::string contentType;
        std::string location; // a Location header, for redirects
    };
    using Handler = std::function<Reply(const Request&)>;

    static constexpr const char* clientId = "1234-fake.apps.googleusercontent.com";
    static constexpr const char* clientSecret = "fake-client-secret";

    FakeGoogle();
    ~FakeGoogle();
    FakeGoogle(const FakeGoogle&) = delete;
    FakeGoogle& operator=(const FakeGoogle&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] QString base() const;
    // Every base pointing here, with the fake's client id and secret.
    [[nodiscard]] GoogleConfig config() const;

    // --- the account and the consent page
    void setEmail(std::optional<std::string> email); // nothing: an ID token without e-mail
    void setSubject(std::string subject);            // the ID token's `sub` ("1000001")
    // The ID token's `nonce` whatever the authorisation request asked; nothing: as asked.
    void setTokenNonce(std::optional<std::string> nonce);
    // The public half of the key that signs the ID tokens, as PEM.
    [[nodiscard]] std::string publicKeyPem() const;
    static constexpr const char* issuer = "https://accounts.google.com";
    void setRefuseConsent(bool refuse);              // the page answers error=access_denied
    // The expires_in of token answers; nothing leaves it out.
    void setExpiresIn(std::optional<int> seconds);

    // --- failure hooks
    // The next request to that path gets this reply instead (one per call, in order).
    void failNext(const std::string& path, Reply reply);
    // Token answers wait until release() (the request has arrived once tokenRequests() grows).
    void holdTokens();
    void release();
    // Every access token issued so far stops being accepted.
    void expireAccessTokens();
    // Google forgets every grant (the user removed the access): no token issued so far is
    // accepted, and a refresh is answered with invalid_grant.
    void revokeGrants();

    // --- the Calendar API: a handler for a method and a decoded path under "/calendar/v3"
    // (the bearer is checked before it runs). Without one: 404.
    void onApi(const std::string& method, const std::string& path, Handler handler);

    // --- stored calendars: the events of each calendar added here, served under
    // "/calendars/<id>/events" where no onApi handler answers the method and path. The ids
    // are read from the path as sent, segment by segment, each decoded on its own: an id
    // holding "/", "?", "#" or "%" is found only when it arrived encoded.
    //   GET    …/events         the events in stored order, `maxResults` to a page (Google
    //                           would filter by timeMin/timeMax; tests check the query)
    //   POST   …/events         stores the body with a new id ("ev_" and a number) and iCalUID
    //   PUT    …/events/<id>    replaces the event's body; 404 for an unknown id
    //   DELETE …/events/<id>    removes it; 404 for an unknown id, 410 once deleted
    //   DELETE /calendars/<id>  removes the calendar with its events
    void addCalendar(const std::string& id);
    [[nodiscard]] bool hasCalendar(const std::string& id) const;
    // Appends an event as it is given.
    void putEvent(const std::string& calendarId, QJsonObject event);
    [[nodiscard]] std::vector<QJsonObject> events(const std::string& calendarId) const;

    // --- what it saw
    [[nodiscard]] std::vector<Request> requests(const std::string& path = {}) const;
    [[nodiscard]] int tokenRequests() const;
    [[nodiscard]] std::vector<std::string> revoked() const;
    // Every code, verifier and token that crossed the fake, for checks that none leaked.
    [[nodiscard]] std::vector<std::string> secrets() const;
    [[nodiscard]] std::optional<std::string> liveRefreshToken() const;

private:
    Reply dispatch(const Request& request);
    Reply authorize(const Request& request);
    Reply token(const Request& request);
    Reply revoke(const Request& request);
    Reply api(const Request& request, std::unique_lock<std::mutex>& lock);
    Reply storedEvents(const Request& request);
    std::string issueAccess(const std::string& refresh);
    std::string tokenReply(const std::string& access, const std::string* refresh,
                           const std::string* nonce) const;
    std::string signedIdToken(const std::string* nonce) const;
    std::string keySet() const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    std::optional<std::string> email_ = "tester@example.com";
    std::string subject_ = "1000001";
    std::optional<std::string> tokenNonce_;
    bool refuseConsent_ = false;
    std::optional<int> expiresIn_ = 3599;
    struct Grant {
        std::string challenge;
        std::string redirectUri;
        std::optional<std::string> nonce;
    };
    std::map<std::string, Grant> codes_;
    std::set<std::string> refreshTokens_;
    std::map<std::string, std::string> accessTokens_; // access → refresh
    std::vector<std::string> secrets_;
    std::vector<std::string> revoked_;
    std::map<std::string, std::deque<Reply>> overrides_;
    std::map<std::pair<std::string, std::string>, Handler> api_;
    struct StoredCalendar {
        std::vector<QJsonObject> events;
        std::set<std::string> deleted;
    };
    std::map<std::string, StoredCalendar> calendars_;
    std::vector<Request> requests_;
    int tokenRequests_ = 0;
    int serial_ = 0;
};

} // namespace moxiwell::test
