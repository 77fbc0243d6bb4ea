/*
 * Appends call records to one list shared by the whole process.
 */
#include "workbooks/placeholdercalls.h"

QStringList &workbooksPlaceholderCalls()
{
    static QStringList calls;
    return calls;
}

void recordWorkbooksPlaceholderCall(const char *className, const char *operation, const QString &arguments)
{
    QString call = QLatin1String(className) + QStringLiteral("::") + QLatin1String(operation);
    // An empty but non-null string still adds the blank.
    if (!arguments.isNull())
        call += QLatin1Char(' ') + arguments;
    workbooksPlaceholderCalls().append(call);
}
