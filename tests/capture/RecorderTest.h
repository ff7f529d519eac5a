#pragma once

#include "CaptureSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace capture {

// A case run once with each recording program, over its own fresh data folder.
class RecorderTest : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        recorder = std::make_unique<Recorder>(GetParam().path, root.path());
    }

    QStringList history() const { return History::texts(recorder->databasePath()); }

    QTemporaryDir root;
    std::unique_ptr<Recorder> recorder;
};

// The program's name as the cases' suffix.
inline std::string programName(const ::testing::TestParamInfo<Program>& info) { return info.param.name; }

using testsupport::spin;

} // namespace capture
