#pragma once
#include "Options.h"

#include <QString>

class QWidget;

namespace zq {
class Clock;
}

namespace zq::core {

class TDM;

// The common object of the back office: the logged-in operator, the options and
// the routines every window shares. One instance, golPub, lives from start-up to
// the end of the program. The option fields come from Options (golPub->isLog).
class TCanYinPublic : public Options {
public:
    explicit TCanYinPublic(TDM *dm, const zq::Clock *clock = nullptr);

    // Start-up
    QString AppPath;
    bool NetEdition = false;
    bool CaptionCapture = false;
    bool IsHeadOffice = true, isGoods = true, isStock = true, isCuXiao = true;
    int EditionLevel = 0;
    QString DatabaseName;

    // Logged-in operator
    QString OperatorId;      // U_ID as text
    QString OperatorName;
    QString OperatorNumber;  // UserID typed at login
    bool IsAdmin = false;

    // Open cashier shift of this station
    int ShiftId = 0;

    TDM *dm() const { return m_dm; }
    const zq::Clock &clock() const { return *m_clock; }

    // Options: false with *error on a database error.
    bool LoadOptions(QString *error = nullptr);

    // Numbered messages and caption localisation
    QString GetLanguageText(const QString &section, const QString &key) const;
    bool ShowMessageById(const QString &id, bool withConfirm, QWidget *parent = nullptr) const;
    QString ReadIniValue(const QString &stem, const QString &section, const QString &key) const;
    QString ReadIniWithDefault(const QString &fileName, const QString &section, const QString &key) const;
    void WriteIniIfMissing(const QString &fileName, const QString &section, const QString &value,
                           const QString &key) const;
    void TranslateForm(QWidget *form) const;

    // Network edition: the station's date equals the server's.
    bool CheckServerDate();

private:
    TDM *m_dm;
    const zq::Clock *m_clock;
};

extern TCanYinPublic *golPub;

} // namespace zq::core
