#pragma once
#include "FrmBase.h"

#include <QList>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zq {
class Db;
}

namespace zq::dinein {

struct Surname {
    qint64 autId = 0;
    QString X;
    QString PY;
};

// The surname list B_XSName.
class Surnames {
public:
    // All surnames, highest uTime first; false with *error on a database error.
    static bool load(Db &db, QList<Surname> &out, QString *error = nullptr);
    // The rows whose initials equal typed (letter case ignored); all for an empty text.
    static QList<Surname> filter(const QList<Surname> &all, const QString &typed);
    // Sets every row's PY to the initials of its surname, saving row by row;
    // between rows calls between (when given). Returns the number of rows saved,
    // -1 on a database error.
    static int rebuildInitials(Db &db, const std::function<void()> &between = {}, QString *error = nullptr);
};

} // namespace zq::dinein

// "选择姓氏": picks a surname and a title for a guest's name.
class TFrmBaseSelSName : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSelSName(QWidget *parent = nullptr);

    static constexpr int Columns = 9;
    static constexpr int VisibleRows = 6;

    // Results.
    bool Confirmed = false;
    QString Title;                 // "先生" or "女士"

    QLabel *lblPY;                 // " 简拼"
    QLineEdit *edtPY;
    QTableWidget *grdNames;        // tiles, one surname each
    QFrame *pnlBottom;             // bottom bar; a double click rebuilds the initials
    QPushButton *btnClose;         // 关闭
    QPushButton *btnMr;            // 确定（先生）
    QPushButton *btnMs;            // 确定（女士）
    QPushButton *btnHelp;          // 帮助(&F1)

    // The surname of the current tile (empty when none).
    QString chosenSurname() const;
    // The surnames shown, in tile order.
    QStringList shownSurnames() const;

public slots:
    void filterChanged(const QString &text);
    void choose(const QString &title);
    void rebuildInitials();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fillTiles();

    QList<zq::dinein::Surname> m_all;
    QList<zq::dinein::Surname> m_shown;
};
