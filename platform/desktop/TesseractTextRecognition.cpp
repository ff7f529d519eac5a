#include "TesseractTextRecognition.h"

namespace platform {

// (Not written yet.)
std::variant<QStringList, QString> TesseractTextRecognition::recognize(const QImage&)
{
    return QStringLiteral("text recognition is not available");
}

} // namespace platform
