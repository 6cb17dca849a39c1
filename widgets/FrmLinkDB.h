#pragma once
#include "FrmBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zq {
class Db;
}

// Connection dialog of the network edition ("连接服务器"): server, user and
// password of the database server; stores them when a connection was made.
class TFrmLinkDB : public TFrmBase {
    Q_OBJECT
public:
    // db: the connection to open (DM->DBCon).
    explicit TFrmLinkDB(zq::Db &db, QWidget *parent = nullptr);

    bool Linked = false;
    // Off for programs that never make a database: they only connect to one.
    bool CreateDatabase = true;
    // The database to connect to; empty: stationDatabaseName().
    QString DatabaseName;

    QLineEdit *bsSkinEdit1;           // server
    QLineEdit *bsSkinEdit2;           // user
    QLineEdit *bsSkinPasswordEdit1;   // password
    QPushButton *bsSkinSpeedButton1;  // 确定
    QPushButton *bsSkinSpeedButton2;  // 关闭

    // The database this station works on: VaskDBSample with the marker "sample".
    static QString stationDatabaseName();

public slots:
    void bsSkinSpeedButton1Click();
    void bsSkinSpeedButton2Click();

protected:
    void FormShow() override;

private:
    zq::Db &m_db;
};
