/*
 * Installs a Qt message handler for the object's lifetime and keeps the text of those messages
 * whose category name equals the wanted one. The handler is a plain function without an object, so
 * it finds the living capture through static members that the constructor sets and the destructor
 * clears.
 */
#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace moxiwell::test {

// Collects the messages of one logging category while it lives. One at a time.
class LogCapture {
public:
    explicit LogCapture(const char* category = "app.orbel.mac.panel")
    {
        // Both targets are set before the handler goes in, so its first call already finds them.
        s_category = category;
        s_lines = &lines_;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        s_lines = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const QStringList& lines() const { return lines_; }
    [[nodiscard]] qsizetype count(const QString& line) const { return lines_.count(line); }
    void clear() { lines_.clear(); }

private:
    // Messages that do not match are dropped, not passed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (s_lines && context.category && qstrcmp(context.category, s_category) == 0)
            s_lines->append(message);
    }

    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
    static inline QStringList* s_lines = nullptr;
    static inline const char* s_category = nullptr;
};

} // namespace moxiwell::test
