/*
 * Turns one REST request into SQL against the public schema. rest() splits the path, opens a
 * transaction, sets the caller's role and claims, and hands the request to read(), insert(),
 * update() or call(). Those build their statement in an Sql object with the clause helpers and
 * wrap the outcome in a Reply. The helpers report unreadable input by throwing BadRequest from any
 * depth, so they return only usable text; rest() turns that and DatabaseError into error replies.
 */
#include "rest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace moxiwell::peer {

namespace {

// A request the peer cannot read: answered 400 as the REST server answers a bad query.
struct BadRequest {
    std::string message;
    std::string details{};
};

// A statement and its parameters, built piece by piece; values only ever travel as
// parameters and names only as checked, quoted identifiers.
struct Sql {
    std::string text;
    std::vector<Param> params;

    // Stores the value and returns its placeholder: "$1" for the first call, "$2" for the second.
    // Numbers follow the order of the calls, not the place in the text, so a piece may be bound
    // early and used later.
    std::string bind(std::string value)
    {
        params.emplace_back(std::move(value));
        return "$" + std::to_string(params.size());
    }
};

// Checks an identifier and quotes it. 63 bytes is PostgreSQL's default limit, beyond which it
// would cut the name. No quote character passes the check, so nothing needs escaping, and quoting
// keeps upper case: Name stays "Name" instead of folding to name.
std::string name(const std::string& text)
{
    const bool valid = !text.empty() && text.size() <= 63
        && (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')
        && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
           });
    if (!valid)
        throw BadRequest{"\"" + text + "\" is not a column, table or function name"};
    return "\"" + text + "\"";
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// result therefore has at least one element, which orderClause() and rest() count on when they
// take the first.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end = text.find(separator); end != std::string::npos;
         end = text.find(separator, start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Accepts digits only, so signs and spaces are refused. At most 18 digits keeps the std::stoll
// calls in read() from overflowing, as the largest long long has 19.
std::string count(const std::string& text, const char* what)
{
    if (text.empty() || text.size() > 18
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw BadRequest{std::string("\"") + what + "\" must be a whole number"};
    return text;
}

// Keys that whereClause() must not take for columns. Any other key counts as a filter, so a new
// query option has to be added here, and a column with one of these names cannot be filtered on.
bool isReserved(const std::string& key)
{
    static const std::array<std::string, 5> reserved{"select", "order", "limit", "offset",
                                                     "on_conflict"};
    return std::find(reserved.begin(), reserved.end(), key) != reserved.end();
}

// " where …" from the filter items of the query, each column prefixed with `table`.
std::string whereClause(const Request& request, Sql& sql, const std::string& table)
{
    static const std::array<std::pair<std::string, std::string>, 6> comparisons{{
        {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}}};
    std::vector<std::string> conditions;
    for (const auto& [key, value] : request.query) {
        if (isReserved(key))
            continue;
        const std::string column = table + name(key);
        // Only the first dot separates: "eq.1.5" is the operator "eq" with the operand "1.5".
        // Without a dot the whole value becomes the operator and the operand is empty, which each
        // branch below refuses.
        const size_t dot = value.find('.');
        const std::string op = value.substr(0, dot);
        const std::string operand = dot == std::string::npos ? "" : value.substr(dot + 1);
        if (op == "in") {
            std::vector<std::string> values;
            if (!parseInList(operand, values))
                throw BadRequest{"\"" + value + "\" is not a list in.(…)"};
            // "in.()" is a valid filter that matches no row, but SQL has no empty "in ()", so a
            // constant stands in for it.
            if (values.empty()) {
                conditions.emplace_back("false");
                continue;
            }
            // "in.(a,b)" on column c becomes _t."c" in ($1, $2).
            std::string list;
            for (std::string& v : values)
                list += (list.empty() ? "" : ", ") + sql.bind(std::move(v));
            conditions.push_back(column + " in (" + list + ")");
        } else if (op == "is") {
            // The operand goes into the statement as plain text, since "is" takes a keyword and
            // not a parameter. It must therefore be exactly one of these words.
            if (operand != "null" && operand != "true" && operand != "false")
                throw BadRequest{"\"is\" takes null, true or false"};
            conditions.push_back(column + " is " + operand);
        } else {
            const auto* comparison =
                std::find_if(comparisons.begin(), comparisons.end(),
                             [&op](const auto& entry) { return entry.first == op; });
            // The test for the dot catches a bare "eq", which the lookup would find and compare
            // with an empty text.
            if (comparison == comparisons.end() || dot == std::string::npos)
                throw BadRequest{"\"" + value + "\" is not a filter this server knows"};
            conditions.push_back(column + " " + comparison->second + " " + sql.bind(operand));
        }
    }
    std::string out;
    // All filters must hold. Without any the result is empty and the statement covers the whole
    // table, in update() too.
    for (const std::string& condition : conditions)
        out += (out.empty() ? " where " : " and ") + condition;
    return out;
}

// Only plain column names are understood; a rename, a cast or an embedded table fails in name().
// An empty list means all columns.
std::string selectList(const std::string& select)
{
    if (select.empty() || select == "*")
        return "*";
    std::string out;
    for (const std::string& column : split(select, ','))
        out += (out.empty() ? "" : ", ") + name(column);
    return out;
}

// "a.desc.nullslast,b" becomes order by "a" desc nulls last, "b". The words are appended in the
// order given, after the checked column name.
std::string orderClause(const std::string& order)
{
    if (order.empty())
        return {};
    std::string out;
    for (const std::string& item : split(order, ',')) {
        const std::vector<std::string> parts = split(item, '.');
        std::string term = name(parts[0]);
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i] == "asc" || parts[i] == "desc")
                term += " " + parts[i];
            else if (parts[i] == "nullsfirst")
                term += " nulls first";
            else if (parts[i] == "nullslast")
                term += " nulls last";
            else
                throw BadRequest{"\"" + item + "\" is not an ordering"};
        }
        out += (out.empty() ? " order by " : ", ") + term;
    }
    return out;
}

// The options of the Prefer header that the peer knows.
struct Preferences {
    std::string resolution;
};

Preferences preferences(const std::string& header)
{
    Preferences out;
    for (std::string item : split(header, ',')) {
        // Trims the blanks after the commas. For an item of blanks only, the first erase removes
        // everything and the second gets npos + 1, which is 0, on an empty string.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        // The prefix "resolution=" has 11 characters. If it comes twice the last one holds, and
        // preferences with other names are ignored.
        if (item.rfind("resolution=", 0) == 0)
            out.resolution = item.substr(11);
        else if (item.rfind("return=", 0) == 0 && item != "return=minimal")
            throw BadRequest{"the test peer answers writes with return=minimal only"};
    }
    return out;
}

// Throws on text that does not parse, so the callers only have to check whether they got an object
// or an array.
QJsonDocument readBody(const std::string& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError)
        throw BadRequest{"Empty or invalid json", error.errorString().toStdString()};
    return document;
}

// The text of a function argument as call() binds it. Strings lose their JSON quotes, while
// objects and arrays stay JSON text. Null falls to the empty default, so call() has to handle it
// before coming here.
std::string jsonText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Double: {
        // QJsonDocument holds only an array or an object, so the number is written as a list of
        // one, "[42]", and the brackets are cut off.
        const QJsonDocument wrapped(QJsonArray{value});
        const QByteArray text = wrapped.toJson(QJsonDocument::Compact);
        return text.mid(1, text.size() - 2).toStdString();
    }
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    case QJsonValue::Array:
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    default:
        return {};
    }
}

// The HTTP status the REST server gives a database error.
int statusFor(const std::string& sqlstate, bool authenticated)
{
    // Insufficient privilege: 401 tells an anonymous caller to sign in, 403 tells a known one that
    // signing in will not help.
    if (sqlstate == "42501")
        return authenticated ? 403 : 401;
    // Unique and foreign key violations. This has to come before the class test below, which would
    // answer 400 for everything in class 23.
    if (sqlstate == "23505" || sqlstate == "23503")
        return 409;
    // An undefined table or function, likewise taken out of class 42 before the general test.
    if (sqlstate == "42P01" || sqlstate == "42883")
        return 404;
    const std::string group = sqlstate.substr(0, 2);
    // Connection failures and exhausted resources, which say nothing about the request itself.
    if (group == "08" || group == "53")
        return 503;
    // Bad data, other constraint violations such as a null in a not-null column, syntax or naming
    // errors, and errors raised in PL/pgSQL.
    if (group == "22" || group == "23" || group == "42" || group == "P0")
        return 400;
    return 500;
}

Reply read(Connection& db, const std::string& table, const Request& request, int maxRows)
{
    Sql sql;
    const std::string where = whereClause(request, sql, "_t.");
    // The inner select filters, sorts and limits; the outer one folds its rows into a single JSON
    // text and counts them. json_agg gives null over no rows, hence the coalesce to an empty list.
    // The alias _t is what the conditions from whereClause() refer to.
    std::string text = "select coalesce(json_agg(_r), '[]')::text, count(*) from (select "
        + selectList(request.param("select")) + " from public." + name(table) + " _t" + where
        + orderClause(request.param("order"));
    std::optional<long long> limit;
    if (const std::string asked = request.param("limit"); !asked.empty())
        limit = std::stoll(count(asked, "limit"));
    // The smaller of the two wins: with maxRows 500, limit=1000 and no limit both give 500, and
    // limit=5 stays 5.
    if (maxRows > 0)
        limit = std::min<long long>(limit.value_or(maxRows), maxRows);
    if (limit)
        text += " limit " + std::to_string(*limit);
    long long first = 0;
    if (const std::string offset = request.param("offset"); !offset.empty()) {
        first = std::stoll(count(offset, "offset"));
        text += " offset " + std::to_string(first);
    }
    sql.text = text + ") _r";
    const Result result = db.exec(sql.text, sql.params);
    const long long rows = std::stoll(result.text(0, 1));
    const std::string range = rows > 0
        ? std::to_string(first) + "-" + std::to_string(first + rows - 1) + "/*"
        : std::string("*/*");
    Reply reply{200, result.text(0, 0)};
    reply.headers.emplace_back("Content-Range", range);
    return reply;
}

Reply insert(Connection& db, const std::string& table, const Request& request)
{
    const Preferences prefer = preferences(request.prefer);
    const QJsonDocument document = readBody(request.body);
    QJsonArray rows;
    if (document.isObject())
        rows.append(document.object());
    else if (document.isArray())
        rows = document.array();
    else
        throw BadRequest{"Empty or invalid json"};
    // Nothing to insert, and no column list to build a statement from, so the database is not
    // asked.
    if (rows.isEmpty())
        return {201, {}, {}};
    QStringList keys;
    // Every row must have the keys of the first, because one column list serves them all.
    // QJsonObject sorts its keys, so their order in the body does not matter.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].isObject())
            throw BadRequest{"Empty or invalid json", "every row must be an object"};
        if (i == 0)
            keys = rows[i].toObject().keys();
        else if (rows[i].toObject().keys() != keys)
            throw BadRequest{"All object keys must match"};
    }
    std::string columns;
    std::string updates;
    for (const QString& key : keys) {
        const std::string column = name(key.toStdString());
        columns += (columns.empty() ? "" : ", ") + column;
        // "excluded" is the row that was proposed for insertion, so a merge overwrites each sent
        // column and leaves the others as stored.
        updates += (updates.empty() ? "" : ", ") + column + " = excluded." + column;
    }
    Sql sql;
    // The body as sent (one object becomes a list of one), so numbers reach PostgreSQL as
    // written.
    const std::string json = document.isArray() ? request.body : "[" + request.body + "]";
    // For {"a":1} into t: insert into public."t" ("a") select "a" from
    // json_populate_recordset(null::public."t", $1::json). The typed null gives the JSON fields
    // the column types of the table. Naming just the sent columns lets the others take their
    // defaults instead of null.
    sql.text = "insert into public." + name(table) + " (" + columns + ") select " + columns
        + " from json_populate_recordset(null::public." + name(table) + ", " + sql.bind(json)
        + "::json)";
    const std::string conflict = request.param("on_conflict");
    // A resolution needs the columns that decide what a duplicate is. With on_conflict alone the
    // names are only checked, and a duplicate fails as a unique violation, answered 409.
    if (!prefer.resolution.empty() && conflict.empty())
        throw BadRequest{"the test peer needs on_conflict with a resolution"};
    std::string target;
    if (!conflict.empty()) {
        for (const std::string& column : split(conflict, ','))
            target += (target.empty() ? "" : ", ") + name(column);
    }
    if (prefer.resolution == "merge-duplicates")
        sql.text += " on conflict (" + target + ") do update set " + updates;
    else if (prefer.resolution == "ignore-duplicates")
        sql.text += " on conflict (" + target + ") do nothing";
    else if (!prefer.resolution.empty())
        throw BadRequest{"unknown resolution " + prefer.resolution};
    db.exec(sql.text, sql.params);
    return {201, {}, {}};
}

Reply update(Connection& db, const std::string& table, const Request& request)
{
    // Called for its check alone: it throws when the header asks for the changed rows back.
    preferences(request.prefer);
    const QJsonDocument document = readBody(request.body);
    if (!document.isObject())
        throw BadRequest{"Empty or invalid json", "the new values must be one object"};
    const QStringList keys = document.object().keys();
    // An update with nothing to set is not valid SQL, so an empty object succeeds without a
    // statement.
    if (keys.isEmpty())
        return {204, {}, {}};
    Sql sql;
    // The body is bound first and becomes $1; the filter values follow from $2.
    const std::string values = sql.bind(request.body);
    std::string assignments;
    for (const QString& key : keys) {
        const std::string column = name(key.toStdString());
        // Only keys that were sent are assigned. The other columns of _j are null and would wipe
        // stored values, while a null sent on purpose does clear its column.
        assignments += (assignments.empty() ? "" : ", ") + column + " = _j." + column;
    }
    // The prefix is needed here because _t and _j have the same columns, and a bare name would be
    // ambiguous.
    const std::string where = whereClause(request, sql, "_t.");
    sql.text = "update public." + name(table) + " as _t set " + assignments
        + " from json_populate_record(null::public." + name(table) + ", " + values + "::json) _j"
        + where;
    db.exec(sql.text, sql.params);
    return {204, {}, {}};
}

Reply call(Connection& db, const std::string& function, const Request& request)
{
    const std::string fn = name(function);
    QJsonObject arguments;
    // An empty body is a call without arguments, not bad JSON.
    if (!request.body.empty()) {
        const QJsonDocument document = readBody(request.body);
        if (!document.isObject())
            throw BadRequest{"Empty or invalid json", "the arguments must be one object"};
        arguments = document.object();
    }
    // Whether the function returns void decides both the form of the call and the status, so the
    // catalog is asked before calling.
    const Result kind = db.exec(
        "select p.prorettype = 'void'::regtype from pg_proc p join pg_namespace n "
        "on n.oid = p.pronamespace where n.nspname = 'public' and p.proname = $1 limit 1",
        {function});
    if (kind.rows() == 0)
        return restError(404, "PGRST202", "Could not find the function public." + function);
    Sql sql;
    std::string list;
    // {"a":1,"b":null} becomes "a" := $1, "b" := null. Null is written literally because a bound
    // value is a string, which would arrive as an empty text. Arguments go by name, so their order
    // is free.
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const std::string placeholder = it.value().isNull() ? std::string("null")
                                                             : sql.bind(jsonText(it.value()));
        list += (list.empty() ? "" : ", ") + name(it.key().toStdString()) + " := " + placeholder;
    }
    // PostgreSQL writes a true boolean as "t" in text form.
    if (kind.text(0, 0) == "t") {
        db.exec("select public." + fn + "(" + list + ")", sql.params);
        return {204, {}, {}}; // a function without a result answers no content
    }
    // to_json makes a valid JSON body of a scalar as well as of a row. It passes an SQL null
    // through as null, which is spelled out as JSON below.
    const Result result =
        db.exec("select to_json(public." + fn + "(" + list + "))::text", sql.params);
    return {200, result.isNull(0, 0) ? "null" : result.text(0, 0)};
}

} // namespace

// Reads one value per turn between the parentheses, with `end` on the closing one. Quotes protect
// commas and parentheses: ("a,b",c) gives a,b and c. On false, `values` may hold what was read so
// far.
bool parseInList(const std::string& text, std::vector<std::string>& values)
{
    values.clear();
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return false;
    const size_t end = text.size() - 1;
    size_t i = 1;
    // "()" is a list without values, not an error.
    if (i == end)
        return true;
    for (;;) {
        std::string value;
        if (text[i] == '"') {
            for (++i; i < end && text[i] != '"'; ++i) {
                // The escaped character is taken as it is, even a quote. The bound keeps the skip
                // from reaching the closing parenthesis.
                if (text[i] == '\\' && i + 1 < end)
                    ++i;
                value += text[i];
            }
            if (i >= end)
                return false; // no closing quote
            ++i;
        } else {
            // An unquoted value runs to the next comma and may be empty: (a,,b) has an empty one
            // in the middle.
            for (; i < end && text[i] != ','; ++i)
                value += text[i];
        }
        values.push_back(std::move(value));
        if (i == end)
            return true;
        // Only a quoted value can stop elsewhere than at a comma or the end, as in ("a"b).
        if (text[i] != ',')
            return false;
        ++i;
        if (i == end)
            return false; // a trailing comma
    }
}

Reply rest(Connection& db, const Caller& caller, const std::string& method,
           const std::string& path, const Request& request, int maxRows)
{
    // Drops the leading slash, so "/rpc/f" gives "rpc" and "f", and "/t" gives "t". The guard is
    // for an empty path, where substr(1) would throw outside the try block.
    const std::vector<std::string> parts = split(path.substr(path.empty() ? 0 : 1), '/');
    const bool rpc = parts.size() == 2 && parts[0] == "rpc";
    if (parts.size() != 1 && !rpc)
        return restError(404, "PGRST125", "Invalid path specified in request URL");
    try {
        return db.transaction([&] {
            // The last argument, true, limits both settings to this transaction, so the role and
            // claims do not carry over to the next request on the connection. It has to run before
            // the request's own statements, which would otherwise run with the connection's role.
            db.exec("select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
                    {caller.role, caller.claims});
            // Function paths are settled before tables, so that a GET on one is refused rather
            // than read as a table.
            if (rpc && method == "POST")
                return call(db, parts[1], request);
            if (rpc)
                return restError(405, "PGRST101", "the test peer calls functions with POST only");
            if (method == "GET")
                return read(db, parts[0], request, maxRows);
            if (method == "POST")
                return insert(db, parts[0], request);
            if (method == "PATCH")
                return update(db, parts[0], request);
            return restError(405, "PGRST117", "Unsupported HTTP method: " + method);
        });
    } catch (const BadRequest& error) {
        return restError(400, "PGRST100", error.message, error.details);
    } catch (const DatabaseError& error) {
        // Every role but "anon" counts as signed in, which matters only for the choice between 401
        // and 403.
        return restError(statusFor(error.sqlstate, caller.role != "anon"), error.sqlstate,
                         error.message, error.detail, error.hint);
    }
}

} // namespace moxiwell::peer
