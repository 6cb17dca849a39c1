#pragma once
#include "RecordingMessenger.h"

#include <QObject>

namespace zqtest {

// A test object whose messages go to a recorder: installed for the whole test
// case and emptied before each test function. (A test that needs more in those
// slots keeps a RecordingMessenger of its own instead.)
class MessengerTest : public QObject {
    Q_OBJECT

protected:
    explicit MessengerTest(RecordingMessenger::Questions questions = RecordingMessenger::QuestionsApart)
        : rec(questions)
    {
    }

    RecordingMessenger rec;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
};

} // namespace zqtest
