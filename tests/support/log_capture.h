#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace moxiwell::test {

// Collects the messages of one logging category while it lives. One at a time.
class LogCapture {
public:
    explicit LogCapture(const char* category = "app.orbel.mac.panel")
    {
        s_category = category;
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const QStringList& lines() const { return m_lines; }
    [[nodiscard]] qsizetype count(const QString& line) const { return m_lines.count(line); }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (s_lines && context.category && qstrcmp(context.category, s_category) == 0)
            s_lines->append(message);
    }

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    static inline QStringList* s_lines = nullptr;
    static inline const char* s_category = nullptr;
};

} // namespace moxiwell::test
