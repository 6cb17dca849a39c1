#pragma once
#include "FrmBase.h"
#include "Pickers.h"

#include <QList>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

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
