#include "world/worldmodel.h"

#include <QSizeF>
#include <QVariant>

namespace moxiwell {

WorldModel::WorldModel(Store* store, QObject* parent) : QObject(parent), m_store(store) {}

void WorldModel::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

QObject* WorldModel::webView(bool check, double width, double height)
{
    if (!m_web) {
        m_web = std::make_unique<QObject>();
        m_web->setObjectName(QStringLiteral("worldWebView"));
        m_web->setProperty("check", check);
        m_web->setProperty("size", QSizeF(width, height));
    }
    return m_web.get();
}

void WorldModel::push()
{
    if (!m_ready || !m_web)
        return;
    // The page's data (journal, open tasks, spots, style) arrives with the store bridge.
    evaluate(QStringLiteral("orbel.update({})"));
}

void WorldModel::evaluate(const QString& script)
{
    if (m_web)
        emit scriptRequested(script);
}

} // namespace moxiwell
