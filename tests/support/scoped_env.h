#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace moxiwell::test {

// Sets an environment variable for the scope of one test; the old value (or its absence)
// comes back on leaving.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name)
    {
        had_ = qEnvironmentVariableIsSet(name);
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    QByteArray old_;
};

} // namespace moxiwell::test
