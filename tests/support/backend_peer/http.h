#pragma once

#include <string>
#include <utility>
#include <vector>

namespace moxiwell::peer {

// One request as the peer sees it, independent of the HTTP library.
struct Request {
    std::string method;
    std::string path;                                       // without the query
    std::vector<std::pair<std::string, std::string>> query; // decoded, in the order sent
    std::string target;                                     // path and query as sent
    std::string apikey;
    std::string authorization;
    std::string prefer;
    std::string body;

    // The value of the first query item with that name, or empty.
    [[nodiscard]] std::string param(const std::string& name) const;
};

struct Reply {
    int status = 200;
    std::string body{};
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers{}; // further headers, in order
};

// A reply of the REST interface's error shape: {"code", "details", "hint", "message"}.
Reply restError(int status, const std::string& code, const std::string& message,
                const std::string& details = {}, const std::string& hint = {});
// A reply of the auth interface's error shape: {"code", "error_code", "msg"}.
Reply authError(int status, const std::string& errorCode, const std::string& message);

// Percent-decoding of one query name or value ("+" is a blank, as a form server reads it).
std::string decodeQueryPart(const std::string& text);
// The path and query items of a request target.
void splitTarget(const std::string& target, std::string& path,
                 std::vector<std::pair<std::string, std::string>>& query);

// The token of an "Authorization: Bearer …" header, or empty.
std::string bearerToken(const std::string& authorization);

} // namespace moxiwell::peer
