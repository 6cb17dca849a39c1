/*
 * Runs the swipe dialog modally and returns the card text it ends with. The flags and callbacks
 * are set before exec; in card-server mode the callback turns the server's answer into the
 * dialog's own outcome.
 */
#include "PosSwipe.h"

#include "CardServer.h"
#include "FrmBaseVIPSK.h"

namespace zq::pos {

QString SwipeMemberCard(QWidget *parent, Db &db, CardServer *server, bool cardServerMode, bool requireKnownCard,
                        bool localLookupOnly, bool askPassword, const std::function<QString(const QString &)> &readCard)
{
    using Holder = dinein::TFrmBaseVIPSK::RemoteHolder;
    dinein::TFrmBaseVIPSK f(db, parent);
    f.RequireKnownCard = requireKnownCard;
    f.LocalLookupOnly = localLookupOnly;
    f.AskPassword = askPassword;
    // Uses the parameter, not the field, so forcing LocalLookupOnly further down does not turn a
    // payment into a look-up: (known, not local) stays a payment without a card server.
    f.PayingCard = requireKnownCard && !localLookupOnly;
    if (readCard)
        f.ReadCard = readCard;
    if (cardServerMode && server) {
        f.RemoteLookup = [server](const QString &text) {
            const CardLookup found = server->FindMember(text);
            Holder h;
            switch (found.outcome) {
            case CardServerOutcome::Ok:
                h.outcome = Holder::Outcome::Found;
                h.storedPassword = found.member.passwordHash;
                h.useState = found.member.useState;
                break;
            case CardServerOutcome::NoMember:
            case CardServerOutcome::SeveralMembers:
                h.outcome = Holder::Outcome::Unknown;
                break;
            // Whatever is neither a hit nor a wrong number of members counts as an unreachable
            // server.
            default:
                h.outcome = Holder::Outcome::Unreachable;
                break;
            }
            return h;
        };
    } else {
        // Without the card server every look-up stays local.
        f.LocalLookupOnly = true;
    }
    f.exec();
    return f.CardText;
}

} // namespace zq::pos
