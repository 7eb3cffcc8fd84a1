#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

struct pg_conn;
struct pg_result;

namespace moxiwell::peer {

// An error reported by PostgreSQL, with its SQLSTATE and the parts the REST server shows.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(std::string sqlstate, std::string message, std::string detail = {},
                  std::string hint = {});
    std::string sqlstate;
    std::string message;
    std::string detail;
    std::string hint;
};

using Param = std::optional<std::string>; // absent: SQL NULL

// The rows of one statement, every value as text.
class Result {
public:
    explicit Result(pg_result* result);
    ~Result();
    Result(Result&& other) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;

    [[nodiscard]] int rows() const;
    [[nodiscard]] bool isNull(int row, int column) const;
    [[nodiscard]] std::string text(int row, int column) const;

private:
    pg_result* result_;
};

// One connection to PostgreSQL (libpq). The connection text may be empty: libpq then reads
// PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE, as pg_virtualenv sets them.
class Connection {
public:
    explicit Connection(const std::string& conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One statement with text parameters ($1, $2, … of unknown type, so PostgreSQL reads
    // each as the type its place needs). Throws DatabaseError.
    Result exec(const std::string& sql, const std::vector<Param>& params = {});
    // Several statements without parameters (a script). Throws DatabaseError.
    void script(const std::string& sql);

    // Runs `body` in a transaction: committed when it returns, rolled back when it throws.
    template <typename F> auto transaction(F&& body)
    {
        script("begin");
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                script("commit");
            } else {
                auto result = body();
                script("commit");
                return result;
            }
        } catch (...) {
            script("rollback");
            throw;
        }
    }

    // The server went away under this connection (a restart, a crash).
    [[nodiscard]] bool broken() const;

private:
    pg_conn* conn_;
};

// A few connections to one database, shared by the server's threads.
class Pool {
public:
    explicit Pool(std::string conninfo);

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> connection);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }

    private:
        Pool& pool_;
        std::unique_ptr<Connection> connection_;
    };

    Lease acquire();
    void clear();

private:
    std::string conninfo_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// A throwaway database in the cluster that the environment names, made for one peer: the
// roles of the hosted backend (anon, authenticated, service_role), its auth schema and the
// default privileges of its public schema, then the backend's own schema file as a user
// would apply it. Dropped again when the object goes.
class ScratchDatabase {
public:
    ScratchDatabase(const std::string& schemaFile);
    // Takes over a database made earlier by another peer (one that was killed): serves it as
    // it is, and drops it at the end.
    struct Existing {
        std::string name;
    };
    explicit ScratchDatabase(Existing existing);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    [[nodiscard]] const std::string& conninfo() const { return conninfo_; }
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    std::string name_;
    std::string conninfo_;
};

// The text of a file; throws std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);

} // namespace moxiwell::peer
