#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace moxiwell {

// The error the Google client throws: an English message for the log, and the OAuth
// `error` code when Google's token endpoint gave one (for example "invalid_grant").
// Transport failures (no connection, time-out) arrive as this type too, without a code.
// No message ever holds a token, a code, a verifier or an Authorization header.
class GoogleFailure : public std::exception {
public:
    explicit GoogleFailure(QString message, std::optional<QString> code = std::nullopt)
        : message_(std::move(message)), code_(std::move(code)), what_(message_.toUtf8())
    {
    }

    [[nodiscard]] const QString& message() const { return message_; }
    [[nodiscard]] const std::optional<QString>& code() const { return code_; }
    [[nodiscard]] const char* what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    std::optional<QString> code_;
    QByteArray what_;
};

} // namespace moxiwell
