#pragma once

#include "platform/TextRecognition.h"

namespace platform {

// Text recognition with Tesseract 5: the languages kor+eng in that order, automatic page
// segmentation, one result line per text line in reading order. Lines of very low confidence
// (the noise Tesseract reads into plain backgrounds and icons) and blank lines are dropped.
//
// Thread safety: each thread that calls recognize() gets its own engine, loaded on its first call
// (loading the two languages takes about 0.2 s) and kept while the thread lives.
class TesseractTextRecognition final : public TextRecognitionEngine {
public:
    TesseractTextRecognition();
    std::variant<QStringList, QString> recognize(const QImage& image) override;
};

} // namespace platform
