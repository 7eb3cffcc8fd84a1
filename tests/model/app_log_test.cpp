// The text a failure is logged with.
#include "model/app_log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace moxiwell {
namespace {

TEST(FailureText, NamesStandardExceptionsByTheirTextAndOthersByTheFallback)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        // A null string makes the loop call failureText with one argument, so the row checks the
        // default fallback; otherwise the value goes in as the second argument.
        QString unknown;
        QString expected;
    };
    // An exception_ptr can hold a value of any copyable type, and the int 42 carries no text, so
    // its rows can only yield a fallback. The logic_error row shows that a given fallback does not
    // displace the exception's own text.
    const Case cases[] = {
        {"runtime error in UTF-8",
         std::make_exception_ptr(std::runtime_error("календар недоступний")), {},
         QStringLiteral("календар недоступний")},
        {"logic error, fallback given", std::make_exception_ptr(std::logic_error("bad")),
         QStringLiteral("unknown failure"), QStringLiteral("bad")},
        {"no standard exception", std::make_exception_ptr(42), {},
         QStringLiteral("unknown error")},
        {"no standard exception, fallback given", std::make_exception_ptr(42),
         QStringLiteral("unknown failure"), QStringLiteral("unknown failure")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text =
            c.unknown.isNull() ? failureText(c.error) : failureText(c.error, c.unknown);
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
} // namespace moxiwell
