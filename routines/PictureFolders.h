#pragma once
#include <QString>

namespace zq::core {

// The folders of the dish and set-meal pictures, spelt once for every program
// (Picferry fills them): <appPath>/<imgFile>/chupin and <appPath>/<imgFile>/TalCan.
QString dishPictureFolder(const QString &appPath, const QString &imgFile);
QString setMealPictureFolder(const QString &appPath, const QString &imgFile);

} // namespace zq::core
