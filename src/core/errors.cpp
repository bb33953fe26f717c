#include "core/errors.h"

QString AppError::displayText() const
{
    return QStringLiteral("Exception: ") + m_message;
}
