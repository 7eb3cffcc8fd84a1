#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace moxiwell {

// The file a request path names inside the root folder: the path (percent escapes already
// decoded) without its leading "/", appended to the root and cleaned of "." and "..". Only a
// file strictly inside the root counts: the root itself, and every path that climbs out of
// it, give nothing. The root may be a folder or a Qt resource folder (":/world").
[[nodiscard]] std::optional<QString> fileInRoot(const QString& root, const QString& decodedPath);

// The content type of a file by its extension, compared exactly: "text/html",
// "text/javascript", "application/json", else "application/octet-stream"; each followed by
// "; charset=utf-8".
[[nodiscard]] QByteArray contentTypeOf(const QString& path);

// Serves the world page's files for the "orbel" scheme from one folder. Every failure (a
// path outside the folder, a missing or unreadable file, a folder) fails the request with
// UrlNotFound; nothing is logged.
class FileScheme final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    explicit FileScheme(QString root, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    [[nodiscard]] const QString& root() const { return root_; }

private:
    QString root_;
};

// Registers the "orbel" scheme with the web engine (host syntax, secure, its files reachable
// from the page by XMLHttpRequest). Once per process, before the first profile is made.
void registerOrbelScheme();

} // namespace moxiwell
