#include "CanYinPublic.h"
#include "AppPaths.h"
#include "Clock.h"
#include "DM.h"
#include "Dates.h"
#include "FrmBase.h"
#include "Messages.h"
#include "TranslateForm.h"

namespace zq::core {

TCanYinPublic *golPub = nullptr;

TCanYinPublic::TCanYinPublic(TDM *dm, const zq::Clock *clock)
    : m_dm(dm), m_clock(clock ? clock : &zq::Clock::system())
{
    AppPath = zq::appDir();
}

bool TCanYinPublic::LoadOptions(QString *error)
{
    Options o;
    if (!OptionsLoader::load(m_dm->DBCon, *m_clock, zq::hasMarker(QStringLiteral("sample")), o, error))
        return false;
    static_cast<Options &>(*this) = o;
    return true;
}

QString TCanYinPublic::GetLanguageText(const QString &section, const QString &key) const
{
    return Messages::getLanguageText(section, key);
}

bool TCanYinPublic::ShowMessageById(const QString &id, bool withConfirm, QWidget *parent) const
{
    return Messages::showMessageById(id, withConfirm, parent);
}

QString TCanYinPublic::ReadIniValue(const QString &stem, const QString &section, const QString &key) const
{
    return Messages::readIniValue(stem, section, key);
}

QString TCanYinPublic::ReadIniWithDefault(const QString &fileName, const QString &section, const QString &key) const
{
    return Messages::readIniWithDefault(fileName, section, key);
}

void TCanYinPublic::WriteIniIfMissing(const QString &fileName, const QString &section, const QString &value,
                                      const QString &key) const
{
    Messages::writeIniIfMissing(fileName, section, value, key);
}

void TCanYinPublic::TranslateForm(QWidget *form) const
{
    translateForm(form, CaptionCapture);
}

bool TCanYinPublic::CheckServerDate()
{
    auto v = m_dm->DBCon.scalar(QStringLiteral("SELECT %1").arg(m_dm->DBCon.dialect().currentDate()));
    if (!v)
        return false;
    return dates::dateFromDb(*v) == m_clock->today();
}

} // namespace zq::core
