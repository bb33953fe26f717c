/*
 * Builds the text shown for a failure, chosen by the exception's dynamic type.
 */
#include "core/errors.h"

QString AppError::displayText() const
{
    return QStringLiteral("Exception: ") + m_message;
}

QString errorText(const std::exception& error)
{
    // The virtual call lets PlatformError leave out the prefix.
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->displayText();
    return QString::fromUtf8(error.what());
}
