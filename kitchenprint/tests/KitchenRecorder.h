#pragma once
// Keeps what the print server's windows would show, so nothing modal blocks a test.
#include "Messenger.h"

#include <QStringList>

namespace kitchentest {

struct Recorder : zq::core::Messenger {
    QStringList texts;
    void error(const QString &t, const QString &) override { texts << t; }
    void info(const QString &t, const QString &) override { texts << t; }
    bool confirm(const QString &t, const QString &) override
    {
        texts << t;
        return true;
    }
};

} // namespace kitchentest
