#pragma once
#include "FrmLinkDB.h"

namespace zq::pos {

// The till's "连接服务器": the suite's connection dialog that only connects
// (the till never makes a database) and opens the touch keyboard for each field.
class TFrmLinkDB : public ::TFrmLinkDB {
    Q_OBJECT
public:
    TFrmLinkDB(zq::Db &db, const QString &databaseName, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

} // namespace zq::pos
