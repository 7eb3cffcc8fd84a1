#include "fake_filemanager.h"

namespace moxiwell::test {

namespace {
const QString kConnection = QStringLiteral("fake-file-manager");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
} // namespace

class FakeFileManagerAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FakeFileManagerAdaptor(FakeFileManager& owner) : owner_(owner) {}

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        owner_.record({.uris = uris, .startupId = startupId});
    }
    void ShowFolders(const QStringList&, const QString&) {}
    void ShowItemProperties(const QStringList&, const QString&) {}

private:
    FakeFileManager& owner_;
};

FakeFileManager::FakeFileManager()
    : service_(kConnection, kPath, kService, new FakeFileManagerAdaptor(*this))
{
}

FakeFileManager::~FakeFileManager() = default;

void FakeFileManager::record(ShowItemsCall call)
{
    std::lock_guard lock(mutex_);
    calls_ << std::move(call);
}

QList<ShowItemsCall> FakeFileManager::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

} // namespace moxiwell::test

#include "fake_filemanager.moc"
