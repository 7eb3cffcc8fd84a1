/*
 * Wraps libpq so that results and connections free themselves and failed statements become
 * DatabaseError. Statements go through Connection::exec or script, and both pass the outcome to
 * check before they use it. Pool lends connections to threads and takes them back when a Lease
 * ends. ScratchDatabase creates a database under a random name, loads the auth and schema scripts
 * and drops it at the end, so its object must outlive the work done on that database.
 */
#include "database.h"

#include <libpq-fe.h>

#include <fstream>
#include <random>
#include <sstream>

namespace moxiwell::peer {

namespace {

// libpq returns null for a part the error does not have, such as a hint; that becomes an empty
// string.
std::string field(const PGresult* result, int code)
{
    const char* value = PQresultErrorField(result, code);
    return value ? value : "";
}

// Throws the error of a failed statement; frees the result.
void check(PGresult* result, PGconn* conn)
{
    // A null result counts as a fatal error in PQresultStatus. It carries no fields, so the error
    // then takes SQLSTATE 08006 and the connection's own message. On success the caller keeps the
    // result and must free it.
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    DatabaseError error = result
        ? DatabaseError(field(result, PG_DIAG_SQLSTATE), field(result, PG_DIAG_MESSAGE_PRIMARY),
                        field(result, PG_DIAG_MESSAGE_DETAIL), field(result, PG_DIAG_MESSAGE_HINT))
        : DatabaseError("08006", PQerrorMessage(conn));
    // The error has copied its texts by now; they belong to the result and go with it.
    PQclear(result);
    throw error;
}

// The roles of the hosted backend exist once per cluster; tests running side by side may
// create them at the same moment, so a duplicate is not an error.
constexpr auto createRoles = R"(
do $$
declare
  r text;
begin
  foreach r in array array['anon', 'authenticated', 'service_role'] loop
    begin
      execute format('create role %I nologin noinherit', r);
    exception when duplicate_object or unique_violation then
      null;
    end;
  end loop;
end;
$$;
)";

// Lower-case hex keeps the name valid in SQL without quotes, and the random part keeps peers in
// one cluster apart.
std::string uniqueName()
{
    std::random_device device;
    std::mt19937_64 random(device());
    std::ostringstream name;
    name << "moxiwell_peer_" << std::hex << random();
    return name.str();
}

} // namespace

// The base class copies message_ first, since bases are initialised before members; only then is
// it moved from.
DatabaseError::DatabaseError(std::string sqlstate_, std::string message_, std::string detail_,
                             std::string hint_)
    : std::runtime_error(message_)
    , sqlstate(std::move(sqlstate_))
    , message(std::move(message_))
    , detail(std::move(detail_))
    , hint(std::move(hint_))
{
}

Result::Result(pg_result* result)
    : result_(result)
{
}

Result::~Result()
{
    // PQclear accepts null, which is what a moved-from Result holds.
    PQclear(result_);
}

Result::Result(Result&& other) noexcept
    : result_(other.result_)
{
    other.result_ = nullptr;
}

int Result::rows() const
{
    return PQntuples(result_);
}

bool Result::isNull(int row, int column) const
{
    return PQgetisnull(result_, row, column) != 0;
}

// NULL reads as an empty string here; isNull tells the two apart.
std::string Result::text(int row, int column) const
{
    return std::string(PQgetvalue(result_, row, column),
                       size_t(PQgetlength(result_, row, column)));
}

Connection::Connection(const std::string& conninfo)
    : conn_(PQconnectdb(conninfo.c_str()))
{
    // A constructor that throws gets no destructor call, so the connection is closed here, after
    // its message has been copied.
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        throw DatabaseError("08006",
                            "no PostgreSQL: " + message
                                + "The backend tests need a throwaway cluster: run them through "
                                  "scripts/test or scripts/with-postgres.");
    }
    // Times in replies read as the hosted backend writes them: UTC, "+00:00".
    script("set timezone = 'UTC'; set client_min_messages = warning");
}

Connection::~Connection()
{
    PQfinish(conn_);
}

Result Connection::exec(const std::string& sql, const std::vector<Param>& params)
{
    std::vector<const char*> values;
    // Holds pointers into the strings of `params`, which live until the call is over; nullptr
    // stands for SQL NULL.
    values.reserve(params.size());
    for (const Param& p : params)
        values.push_back(p ? p->c_str() : nullptr);
    PGresult* result = PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    check(result, conn_);
    return Result(result);
}

void Connection::script(const std::string& sql)
{
    // PostgreSQL runs the statements of one call as a single transaction unless they control it
    // themselves, and an error skips the rest.
    PGresult* result = PQexec(conn_, sql.c_str());
    check(result, conn_);
    PQclear(result);
}

Pool::Pool(std::string conninfo)
    : conninfo_(std::move(conninfo))
{
}

Pool::Lease::Lease(Pool& pool, std::unique_ptr<Connection> connection)
    : pool_(pool)
    , connection_(std::move(connection))
{
}

// Reports what libpq last noticed and does not ask the server, so a lost connection shows only
// after a statement on it has failed.
bool Connection::broken() const
{
    return PQstatus(conn_) == CONNECTION_BAD;
}

Pool::Lease::~Lease()
{
    // A broken connection is dropped: the next request connects anew.
    if (connection_->broken())
        return;
    // The Lease refers to its pool, so the pool must live longer. Session settings changed through
    // the lease stay on the connection for its next user.
    const std::lock_guard lock(pool_.mutex_);
    pool_.idle_.push_back(std::move(connection_));
}

// Takes the connection returned last, or opens a new one; there is no upper limit and no waiting.
// The lock is released before connecting, so a slow connect does not hold up other threads.
Pool::Lease Pool::acquire()
{
    {
        const std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    return Lease(*this, std::make_unique<Connection>(conninfo_));
}

// Closes idle connections only; one that is out on lease comes back to the pool later.
void Pool::clear()
{
    const std::lock_guard lock(mutex_);
    idle_.clear();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ScratchDatabase::ScratchDatabase(const std::string& schemaFile)
    : name_(uniqueName())
    , conninfo_("dbname=" + name_)
{
    // Both files are read before anything is created, so an unreadable file leaves no database
    // behind.
    const std::string auth = readFile(MOXIWELL_PEER_AUTH_SQL);
    const std::string schema = readFile(schemaFile);
    {
        Connection cluster("");
        cluster.script(createRoles);
        // Needs a call of its own, because PostgreSQL refuses to create a database inside a
        // transaction, also the implicit one of a longer script.
        cluster.script("create database " + name_ + " strategy = file_copy");
    }
    // The destructor does not run when this constructor throws, so a failed script has to drop the
    // database here.
    try {
        Connection db(conninfo_);
        db.script(auth);
        db.script(schema);
    } catch (...) {
        Connection cluster("");
        cluster.script("drop database if exists " + name_ + " with (force)");
        throw;
    }
}

ScratchDatabase::ScratchDatabase(Existing existing)
    : name_(std::move(existing.name))
    , conninfo_("dbname=" + name_)
{
    Connection db(conninfo_); // throws when there is no such database
}

ScratchDatabase::~ScratchDatabase()
{
    try {
        Connection cluster("");
        // Runs from another database, since PostgreSQL cannot drop the one in use; force ends
        // connections that are still open to it.
        cluster.script("drop database if exists " + name_ + " with (force)");
    } catch (const std::exception&) {
        // The cluster is thrown away after the tests anyway.
    }
}

} // namespace moxiwell::peer
