#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace zq {
class Db;
}

namespace zq::pos {

class CardServer;

// SwipeMemberCard of the till: the swipe dialog on the till's database; in
// card-server mode, unless localLookupOnly, cards are looked up on the card
// server (a card naming nobody or several members is no valid card; a server
// that cannot be reached fails the swipe with "无法连接储值卡服务器").
// readCard reads the Mifare card without reader messages.
QString SwipeMemberCard(QWidget *parent, zq::Db &db, CardServer *server, bool cardServerMode,
                        bool requireKnownCard, bool localLookupOnly, bool askPassword,
                        const std::function<QString(const QString &keyText)> &readCard = {});

} // namespace zq::pos
