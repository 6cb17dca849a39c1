/*
 * Installs the rec member for the test case and withdraws it while the object still lives.
 */
#include "MessengerTest.h"

namespace zqtest {

void MessengerTest::initTestCase()
{
    zq::core::Messenger::install(&rec);
}

void MessengerTest::cleanupTestCase()
{
    zq::core::Messenger::install(nullptr);
}

void MessengerTest::init()
{
    rec.reset();
}

} // namespace zqtest

#include "moc_MessengerTest.cpp"
