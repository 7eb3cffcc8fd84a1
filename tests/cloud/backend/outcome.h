#pragma once

#include "cloud/backend/supabase.h"
#include "support/run_task.h"

namespace moxiwell::test {

// What one backend request ended in.
struct Outcome {
    bool ok = false;
    std::optional<QJsonValue> value{};
    bool failure = false; // a Supabase::Failure, with these:
    int status = -1;
    QString body{};
    QString description{}; // of a failure or another error
};

// Sends one request and waits for its end.
inline Outcome attempt(const Supabase& supabase, const QString& method, const QString& path,
                       const Supabase::Query& query = {},
                       const std::optional<QJsonValue>& body = {},
                       const std::optional<QString>& token = {},
                       const std::optional<QString>& prefer = {})
{
    Outcome out;
    try {
        out.value = runTask(supabase.request(method, path, query, body, token, prefer));
        out.ok = true;
    } catch (const Supabase::Failure& failure) {
        out.failure = true;
        out.status = failure.status();
        out.body = failure.body();
        out.description = failure.description();
    } catch (const Supabase::Error& error) {
        out.description = error.description();
    }
    return out;
}

} // namespace moxiwell::test
