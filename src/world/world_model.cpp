#include "world/world_model.h"

#include <QSizeF>
#include <QVariant>

namespace moxiwell {

WorldModel::WorldModel(Store* store, QObject* parent) : QObject(parent), store_(store) {}

void WorldModel::setReady(bool ready)
{
    if (ready_ == ready)
        return;
    ready_ = ready;
    emit readyChanged();
}

QObject* WorldModel::webView(bool check, double width, double height)
{
    if (!web_) {
        web_ = std::make_unique<QObject>();
        web_->setObjectName(QStringLiteral("worldWebView"));
        web_->setProperty("check", check);
        web_->setProperty("size", QSizeF(width, height));
    }
    return web_.get();
}

void WorldModel::push()
{
    if (!ready_ || !web_)
        return;
    // The page's data (journal, open tasks, spots, style) arrives with the store bridge.
    evaluate(QStringLiteral("orbel.update({})"));
}

void WorldModel::evaluate(const QString& script)
{
    if (web_)
        emit scriptRequested(script);
}

} // namespace moxiwell
