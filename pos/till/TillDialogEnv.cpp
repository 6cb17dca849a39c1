/*
 * Builds the set of colours and callbacks that the touch dialogs work with. Colours are read from
 * the settings once, during the call, so an environment built earlier keeps its old ones; the
 * callbacks do their work only when a dialog invokes them.
 */
#include "TillDialogEnv.h"

#include "CanYinPublic.h"
#include "CardRoutines.h"
#include "PosSettings.h"
#include "PosSwipe.h"

#include <QColor>

namespace zq::pos {

PosDialogEnv tillDialogEnv(TCanYinPublic &pub)
{
    auto colour = [](int k) {
        // A stored 255 gives red 255, green 0, blue 0, because red sits in the low byte.
        const int v = PosSettings::integer(QStringLiteral("panel%1").arg(k));
        return QColor(ColourValue::red(v), ColourValue::green(v), ColourValue::blue(v));
    };
    PosDialogEnv env;
    env.buttonColor = colour(1);
    env.buttonFontColor = colour(2);
    env.keyColor = colour(9);
    env.keyFontColor = colour(10);
    env.listColor = colour(11);
    env.listFontColor = colour(12);
    env.softKeypadInput = [](QWidget *parent) { return TCanYinPublic::SoftKeypadInput(parent); };
    env.passwordPrompt = askManagerPassword;
    env.readCardText = [](const QString &keyText) { return zq::core::CardRoutines::ReadCardText(keyText); };
    env.showDialogText = [](QWidget *parent, const QString &text) { TCanYinPublic::ShowDialogText(text, false, parent); };
    // Captures pub by reference, so pub must outlive the returned environment and its copies.
    env.swipeMemberCard = [&pub](QWidget *parent, bool known, bool localOnly, bool askPassword) {
        return SwipeMemberCard(parent, pub.db(), pub.CardServerClient.get(), pub.CardServerMode, known, localOnly,
                               askPassword);
    };
    return env;
}

} // namespace zq::pos
