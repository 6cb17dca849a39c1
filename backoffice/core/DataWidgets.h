#pragma once
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QWidget;

namespace zq {
class Db;
}

namespace zq::core {

// The widget side of DataRoutines: pick lists in combo boxes and record pictures in labels.
class DataWidgets {
public:
    // Fills a combo box and/or a pick list with those values; with neither given
    // nothing is read. Both are cleared first.
    static bool fillDistinctValues(zq::Db &db, const QString &table, const QString &column,
                                   QComboBox *combo, QStringList *pickList);

    // Loads the picture into the label when its file exists; otherwise the label
    // stays unchanged. True when a picture was loaded.
    static bool loadPicture(const QString &folder, QLabel *image, const QString &name);
    // Copies source to <folder>/<name>.bmp, replacing an existing file, creating
    // the folder first; loads it into the label when one is given.
    static bool storePicture(const QString &source, const QString &folder, QLabel *image,
                             const QString &name);
    // Creates the folder, lets the user choose a bitmap and stores it as above.
    // Cancelling changes nothing.
    static bool pickPicture(const QString &folder, QLabel *image, const QString &name,
                            QWidget *parent = nullptr);
};

} // namespace zq::core
