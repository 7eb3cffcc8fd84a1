#include "world/web/file_scheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace moxiwell {

std::optional<QString> fileInRoot(const QString& root, const QString& decodedPath)
{
    const QString base = QDir::cleanPath(root);
    const QString file = QDir::cleanPath(base + QLatin1Char('/') + decodedPath.mid(1));
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!file.startsWith(prefix) || file.size() == prefix.size())
        return std::nullopt;
    return file;
}

QByteArray contentTypeOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    QByteArray type = "application/octet-stream";
    if (suffix == QLatin1String("html"))
        type = "text/html";
    else if (suffix == QLatin1String("js"))
        type = "text/javascript";
    else if (suffix == QLatin1String("json"))
        type = "application/json";
    return type + "; charset=utf-8";
}

FileScheme::FileScheme(QString root, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), root_(std::move(root))
{
}

// The whole file is answered at once. The engine takes no header but the content type from
// here (Qt 6.4); it counts the length itself.
void FileScheme::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.isValid() ? url.path(QUrl::FullyDecoded) : QStringLiteral("/");
    const std::optional<QString> file = fileInRoot(root_, path);
    QFile in(file.value_or(QString()));
    if (!file || QFileInfo(in).isDir() || !in.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* body = new QBuffer(job);
    body->setData(in.readAll());
    body->open(QIODevice::ReadOnly);
    job->reply(contentTypeOf(*file), body);
}

void registerOrbelScheme()
{
    static const bool registered = [] {
        QWebEngineUrlScheme scheme("orbel");
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // Secure, so that the page is a secure context; CORS-enabled, so that the page reads
        // its JSON files with XMLHttpRequest (fetch() on such schemes needs Qt 6.6).
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    (void)registered;
}

} // namespace moxiwell
