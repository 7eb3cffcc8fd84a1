#pragma once

#include "database.h"
#include "http.h"

namespace moxiwell::peer {

// Who calls the REST interface: the claims of their access token ({"role": "anon"} for the
// publishable key alone). Every statement runs as the claims' role, with the claims set
// where auth.uid() reads them, as the hosted REST server does.
struct Caller {
    std::string role = "anon";
    std::string claims = R"({"role":"anon"})";
};

// The subset of the REST interface that the program uses, over the public schema:
//   GET    /<table>?select=a,b&order=a.asc,b.desc&limit=n&offset=m&<column>=<op>.<value>
//   POST   /<table>?on_conflict=<column>   with Prefer resolution=merge-duplicates
//          (or ignore-duplicates); a JSON array of objects with the same keys, or one object
//   PATCH  /<table>?<filters>               a JSON object of the new values
//   POST   /rpc/<function>                  a JSON object of named arguments
// Filters: eq, neq, gt, gte, lt, lte, is (null, true, false) and in.(…) with values that
// may be double-quoted (a backslash escapes the next character). A read answers at most
// `maxRows` rows when that is above 0, whatever its limit (the project's "max rows"), and
// says which rows it holds in Content-Range ("0-499/*", "1000-1499/*" after an offset, "*/*"
// for none), as the REST server does. Writes answer 201 (POST) or 204 (PATCH) with no body:
// "return=minimal", the only return the peer supports; a function without a result (void)
// answers 204 with no body. `path` is the part after "/rest/v1".
Reply rest(Connection& db, const Caller& caller, const std::string& method,
           const std::string& path, const Request& request, int maxRows = 0);

// The values of an in.(…) list, unquoted; false when the text is not such a list.
bool parseInList(const std::string& text, std::vector<std::string>& values);

} // namespace moxiwell::peer
